#include "contrast.h"
#include "ink.h"
#include "selectchip.h"
#include "theme.h"
#include "tint.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// The tint roles and the contrast rule: every text colour of the kit reads on
// every ground the kit draws it on, in both schemes, and the roles that carry a
// meaning never share a colour with another meaning.
class TestTints : public QObject
{
    Q_OBJECT

private slots:
    void ratioFollowsTheFormula_data()
    {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<double>("expected");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
        QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        // The error text the review measured: the dark `blood` token on the dark surface.
        QTest::newRow("blood on surface")
            << Ink::blood.resolve(true) << Ink::surface.resolve(true) << 3.85;
        // Half-transparent white on black lies over the black first.
        QTest::newRow("translucent") << QColor(255, 255, 255, 128) << QColor(Qt::black) << 5.32;
    }
    void ratioFollowsTheFormula()
    {
        QFETCH(QColor, foreground);
        QFETCH(QColor, ground);
        QFETCH(double, expected);
        QVERIFY2(qAbs(Contrast::ratio(foreground, ground) - expected) < 0.01,
                 qPrintable(QString::number(Contrast::ratio(foreground, ground))));
    }

    void everyKitPairMeetsAA_data()
    {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<double>("least");
        for (bool dark : {true, false})
            for (const Contrast::Pair& pair : Contrast::kitPairs(dark))
                QTest::newRow(qPrintable(
                    (dark ? QStringLiteral("dark: ") : QStringLiteral("light: ")) + pair.name))
                    << pair.foreground << pair.ground << pair.least;
    }
    void everyKitPairMeetsAA()
    {
        QFETCH(QColor, foreground);
        QFETCH(QColor, ground);
        QFETCH(double, least);
        const double ratio = Contrast::ratio(foreground, ground);
        QVERIFY2(ratio >= least,
                 qPrintable(QStringLiteral("%1:1, needs %2:1").arg(ratio, 0, 'f', 2).arg(least)));
    }

    void thePairsCoverEveryGroundAndRole()
    {
        const QList<Contrast::Pair> pairs = Contrast::kitPairs(true);
        for (const char* name :
             {"danger on raised", "muted on sunken", "faint on page", "focus ring on surface",
              "proseDim on the info notice", "selected text on a selected tile over raised",
              "selected mark on a selected tile over raised", "selected edge on surface",
              "selected edge against an unselected tile",
              "page on a filled button", "page on a destructive button", "edge on page",
              "edge on surface", "edge on raised", "edge on sunken", "an off switch's knob on its track",
              "a sheet's rim on its own fill", "a sheet's rim against a dimmed surface beneath",
              "a sheet's rim against a dimmed page beneath",
              "a page dimmed beneath a sheet against it undimmed",
              "a surface dimmed beneath a sheet against it undimmed"})
            QVERIFY2(
                std::any_of(pairs.begin(), pairs.end(),
                            [&](const Contrast::Pair& p) { return p.name == QLatin1String(name); }),
                name);
    }

    void rolesKeepTheirMeaning()
    {
        for (bool dark : {true, false}) {
            // Nothing but danger is red or rose.
            for (const AdaptiveColor& role :
                 {Tint::info, Tint::success, Tint::heading, Tint::current, Tint::focus}) {
                QVERIFY(role != Tint::danger);
                QVERIFY(role.resolve(dark) != Ink::arcane.resolve(dark));
                QVERIFY(role.resolve(dark) != Ink::blood.resolve(dark));
            }
            // The focus ring looks like no other role.
            for (const AdaptiveColor& role :
                 {Tint::danger, Tint::info, Tint::success, Tint::heading, Tint::current})
                QVERIFY(Tint::focus.resolve(dark) != role.resolve(dark));
        }
    }

    // A tile that stands for one choice of a list (a chip, a voice of the voice
    // picker) is drawn by one painter: measured on what it paints, the chosen
    // tile's edge stands 3:1 from the ground and from an unchosen tile's fill,
    // its mark 3:1 from its own fill, and hovering another tile firms its edge
    // without reaching the chosen one's.
    void aChosenTileStandsOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void aChosenTileStandsOut()
    {
        QFETCH(bool, dark);
        Theme::instance().setPreferredDark(dark);
        const QColor ground = Ink::surface.resolve(dark);
        QWidget tile;
        auto paint = [&](bool on, bool hovered) {
            QImage image(60, 40, QImage::Format_RGB32);
            image.fill(ground);
            QPainter p(&image);
            SelectChip::paintGround(p, &tile, QRectF(0, 0, 60, 40), on, hovered);
            SelectChip::paintMark(p, &tile, QRectF(10, 13, SelectChip::markSize, SelectChip::markSize),
                                  SelectChip::Mark::radio, on);
            return image;
        };
        const QImage chosen = paint(true, false);
        const QImage other = paint(false, false);
        const QImage hovered = paint(false, true);
        // The edge: the middle of the bottom side; the fill: the middle of the tile, clear of the mark.
        const QColor chosenEdge = chosen.pixelColor(30, 39);
        const QColor chosenFill = chosen.pixelColor(40, 20);
        const QColor otherFill = other.pixelColor(40, 20);
        const QColor chosenMark = chosen.pixelColor(17, 20);
        const auto atLeast = [](const QColor& a, const QColor& b, double least) {
            const double r = Contrast::ratio(a, b);
            return std::pair{r >= least, QStringLiteral("%1:1").arg(r, 0, 'f', 2)};
        };
        for (const auto& [ok, figure] : {atLeast(chosenEdge, ground, Contrast::nonText),
                                          atLeast(chosenEdge, otherFill, Contrast::nonText),
                                          atLeast(chosenMark, chosenFill, Contrast::nonText)})
            QVERIFY2(ok, qPrintable(figure));
        QVERIFY(Contrast::ratio(hovered.pixelColor(30, 39), ground) > Contrast::ratio(other.pixelColor(30, 39), ground));
        QVERIFY(Contrast::ratio(hovered.pixelColor(30, 39), ground) < Contrast::ratio(chosenEdge, ground));
    }
};

QTEST_MAIN(TestTints)
#include "tst_tints.moc"
