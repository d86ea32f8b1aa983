#include "contrast.h"
#include "ink.h"
#include "tint.h"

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
              "a sheet's rim against a dimmed page beneath"})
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
};

QTEST_MAIN(TestTints)
#include "tst_tints.moc"
