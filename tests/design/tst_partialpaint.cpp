// Drawing only what changed: passage prose growing at its end repaints its
// last lines, not its paragraph; growing taller it paints what it gained; a
// new width draws it all again. The page behind a screen paints any piece of
// itself exactly as it paints the whole, and a rounded shape drawn a few
// rows at a time is the shape drawn at once. A label told the words it
// shows already draws nothing.

#include "bipolarslider.h"
#include "fonts.h"
#include "kit.h"
#include "pagebackground.h"
#include "paintlog.h"
#include "proseview.h"
#include "smallcontrols.h"
#include "theme.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <functional>

using testsupport::PaintLog;

namespace {

QString words(int count)
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all.append(QStringLiteral("lantern%1").arg(i));
    return all.join(u' ');
}

// A window with the prose at the top of a column, as tall as its text.
struct Shown {
    QWidget window;
    ProseView* prose = new ProseView(18, Ink::prose);
    explicit Shown(const QString& text)
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(prose);
        column->addStretch(1);
        prose->setPlainText(text);
        window.resize(420, 900);
        window.show();
    }
    int lineHeight() const { return QFontMetrics(prose->document()->defaultFont()).lineSpacing(); }
};

} // namespace

class TestPartialPaint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    // A word put in at the end repaints the lines it lands on (and the one
    // above, which may give up a word); one put in at the start repaints from
    // the top.
    void anEditRepaintsFromItsLine_data()
    {
        QTest::addColumn<bool>("atEnd");
        QTest::newRow("at the end") << true;
        QTest::newRow("at the start") << false;
    }
    void anEditRepaintsFromItsLine()
    {
        QFETCH(bool, atEnd);
        Shown shown(words(60));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        QTRY_VERIFY(shown.prose->height() > 6 * shown.lineHeight());
        QTest::qWait(0);
        PaintLog log(shown.prose->viewport());
        QTextCursor cursor(shown.prose->document());
        cursor.movePosition(atEnd ? QTextCursor::End : QTextCursor::Start);
        cursor.insertText(atEnd ? QStringLiteral(" more") : QStringLiteral("more "));
        QTRY_VERIFY(log.paints > 0);
        QVERIFY(log.paintsPending());
        const QRect first(0, 0, shown.prose->viewport()->width(), shown.lineHeight());
        QCOMPARE(log.painted.intersects(first), !atEnd);
        if (atEnd) {
            const int lastLines = shown.prose->viewport()->height() - 3 * shown.lineHeight();
            QVERIFY2(log.painted.boundingRect().top() >= lastLines,
                     qPrintable(QStringLiteral("repainted from %1").arg(log.painted.boundingRect().top())));
        }
    }

    // Growing by a line paints the new line (and the one above), not all of it;
    // a new width draws it all again.
    void growingPaintsWhatItGains()
    {
        Shown shown(words(60));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        QTRY_VERIFY(shown.prose->height() > 6 * shown.lineHeight());
        const int before = shown.prose->height();
        QTest::qWait(0);
        PaintLog log(shown.prose->viewport());
        QTextCursor cursor(shown.prose->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" ") + words(12));
        QTRY_VERIFY(shown.prose->height() > before);
        QTRY_VERIFY(log.paints > 0);
        QVERIFY(log.paintsPending());
        QVERIFY(!log.painted.intersects(QRect(0, 0, shown.prose->width(), 3 * shown.lineHeight())));

        log.painted = QRegion();
        log.paints = 0;
        shown.window.resize(360, 900);
        QTRY_VERIFY(log.paints > 0);
        QTRY_VERIFY(log.painted.contains(QRect(0, 0, shown.prose->viewport()->width(), shown.lineHeight())));
    }

    // Painted a piece at a time, the page is the page painted whole.
    void thePagePaintsAnyPieceAsTheWhole()
    {
        PageBackground page;
        page.resize(300, 420);
        QImage whole(page.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        page.render(&whole);
        QImage pieces(page.size(), QImage::Format_ARGB32_Premultiplied);
        pieces.fill(Qt::transparent);
        // Pieces across a tile's edge, in and below the glow, and a region of two rectangles.
        for (const QRegion& region : {QRegion(120, 10, 20, 30), QRegion(0, 0, 300, 200), QRegion(5, 330, 200, 90),
                                      QRegion(250, 200, 50, 140) + QRegion(0, 200, 40, 100)})
            page.render(&pieces, region.boundingRect().topLeft(), region);
        const QRegion covered = QRegion(120, 10, 20, 30) + QRegion(0, 0, 300, 200) + QRegion(5, 330, 200, 90) +
                                QRegion(250, 200, 50, 140) + QRegion(0, 200, 40, 100);
        for (const QRect& r : covered)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    QCOMPARE(pieces.pixel(x, y), whole.pixel(x, y));
    }

    // A tall translucent rounded fill or outline (a scroll bar's thumb, a
    // notice, a field's edge) is drawn a few rows at a time, each piece on the
    // painting thread: pixel for pixel it is the shape drawn at once, at any
    // scale of the device and within any clip.
    void aRoundedShapeInRowsIsTheShapeAtOnce_data()
    {
        QTest::addColumn<QRectF>("shape");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("line"); // the outline's width; none: filled
        QTest::addColumn<QRegion>("clip");
        const QColor ground(214, 196, 170);
        const QColor tinted(214, 196, 170, 23);
        const QRegion none;
        QTest::newRow("a thumb, faded") << QRectF(287, 5, 6, 412) << 3.0 << ground << 0.55 << 1.0 << 0.0 << none;
        QTest::newRow("a thumb off the pixels")
            << QRectF(287.3, 5.6, 6.2, 412.7) << 3.1 << ground << 0.55 << 1.0 << 0.0 << none;
        QTest::newRow("a notice, tinted") << QRectF(10.5, 20.25, 260, 380) << 8.0 << tinted << 1.0 << 1.0 << 0.0 << none;
        QTest::newRow("wide corners") << QRectF(12, 3, 250, 400) << 40.0 << tinted << 0.8 << 1.0 << 0.0 << none;
        QTest::newRow("at twice the pixels") << QRectF(130, 5, 6, 200) << 3.0 << ground << 0.55 << 2.0 << 0.0 << none;
        QTest::newRow("at a quarter more") << QRectF(10.5, 20.25, 200, 300) << 8.0 << tinted << 0.7 << 1.25 << 0.0 << none;
        QTest::newRow("at half again") << QRectF(187.3, 5.6, 6.2, 250.7) << 3.1 << ground << 0.55 << 1.5 << 0.0 << none;
        QTest::newRow("opaque") << QRectF(10.5, 20.25, 260, 380) << 8.0 << ground << 1.0 << 1.0 << 0.0 << none;
        QTest::newRow("painting a piece") << QRectF(10.5, 20.25, 260, 380) << 8.0 << tinted << 1.0 << 1.0 << 0.0
                                          << (QRegion(20, 30, 150, 90) + QRegion(100, 200, 200, 160));
        QTest::newRow("an outline, hairline") << QRectF(10, 20, 260, 380) << 8.0 << tinted << 1.0 << 1.0 << 1.0 << none;
        QTest::newRow("an outline at twice the pixels")
            << QRectF(10, 20, 130, 190) << 8.0 << tinted << 1.0 << 2.0 << 1.0 << none;
        QTest::newRow("a wide outline") << QRectF(10.5, 20.25, 260, 380) << 12.0 << tinted << 0.6 << 1.0 << 2.5 << none;
        QTest::newRow("a wide outline, a piece") << QRectF(10.5, 20.25, 260, 380) << 12.0 << tinted << 0.6 << 1.25 << 1.5
                                                 << (QRegion(0, 0, 120, 60) + QRegion(200, 300, 100, 130));
    }
    void aRoundedShapeInRowsIsTheShapeAtOnce()
    {
        QFETCH(QRectF, shape);
        QFETCH(qreal, radius);
        QFETCH(QColor, color);
        QFETCH(qreal, opacity);
        QFETCH(qreal, scale);
        QFETCH(qreal, line);
        QFETCH(QRegion, clip);
        const auto draw = [&](bool kit) {
            QImage image(int(300 * scale), int(430 * scale), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(24, 28, 33));
            QPainter painter(&image);
            painter.scale(scale, scale);
            painter.setOpacity(opacity);
            if (!clip.isEmpty())
                painter.setClipRegion(clip);
            if (kit && line > 0) {
                Kit::strokeRounded(painter, shape, radius, color, line);
            } else if (kit) {
                Kit::fillRounded(painter, shape, radius, color);
            } else if (line > 0) {
                painter.setRenderHint(QPainter::Antialiasing);
                QPen pen(color, line, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
                pen.setMiterLimit(10);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(Kit::rounded(shape.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius));
            } else {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.fillPath(Kit::rounded(shape, radius), color);
            }
            return image;
        };
        QCOMPARE(draw(true), draw(false));
    }

    // A label told the words it shows already is neither laid out nor drawn
    // again: the library's header hears its count on every change of the
    // connection, and each telling drew it again in a frame of its own.
    void theSameWordsAgainDrawNothing_data()
    {
        QTest::addColumn<bool>("pill");
        QTest::newRow("section label") << false;
        QTest::newRow("status pill") << true;
    }
    void theSameWordsAgainDrawNothing()
    {
        QFETCH(bool, pill);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        QWidget* label = nullptr;
        std::function<void(const QString&)> say;
        if (pill) {
            auto* p = new StatusPill(QStringLiteral("Ready"), Ink::muted, false);
            say = [p](const QString& text) { p->setText(text); };
            label = p;
        } else {
            auto* l = new SectionLabel(QStringLiteral("12 stories"));
            say = [l](const QString& text) { l->setText(text); };
            label = l;
        }
        column->addWidget(label);
        column->addStretch(1);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintLog log(label);
        QVERIFY(log.paintsPending());

        log.clear();
        say(pill ? QStringLiteral("Ready") : QStringLiteral("12 stories"));
        QVERIFY(log.paintsPending());
        QCOMPARE(log.painted, QRegion(log.marker()));

        log.clear();
        say(QStringLiteral("13 stories"));
        QTRY_VERIFY(log.painted.contains(label->rect()));
    }

    // A control's paint asks for its type each time: it is given the one
    // font made for that type, which holds its face between paints (a font
    // made afresh holds nothing, and a face Qt's cache has let go meanwhile
    // is looked up again through fontconfig).
    void aTypeIsOneFontHeldBetweenPaints_data()
    {
        QTest::addColumn<QFont>("first");
        QTest::addColumn<QFont>("again");
        QTest::addColumn<QFont>("other");
        QTest::newRow("interface") << Fonts::ui(TypeScale::body) << Fonts::ui(TypeScale::body)
                                   << Fonts::ui(TypeScale::body, Fonts::Weight::semibold);
        QTest::newRow("interface, semibold")
            << Fonts::ui(TypeScale::body, Fonts::Weight::semibold)
            << Fonts::ui(TypeScale::body, Fonts::Weight::semibold) << Fonts::ui(TypeScale::caption, Fonts::Weight::semibold);
        QTest::newRow("prose") << Fonts::prose(TypeScale::reading) << Fonts::prose(TypeScale::reading)
                               << Fonts::ui(TypeScale::reading);
        QTest::newRow("mono") << Fonts::mono(10.5) << Fonts::mono(10.5) << Fonts::mono(10.5, Fonts::Weight::bold);
        QTest::newRow("tracked") << Fonts::tracked(Fonts::ui(9.5, Fonts::Weight::semibold), 1.3)
                                 << Fonts::tracked(Fonts::ui(9.5, Fonts::Weight::semibold), 1.3)
                                 << Fonts::tracked(Fonts::ui(9.5, Fonts::Weight::semibold), 1.2);
        // The fonts Qt makes for a laid out text's styled runs, each time afresh.
        QTextCharFormat emphasis;
        emphasis.setFontItalic(true);
        QTextCharFormat strong;
        strong.setFontWeight(QFont::Bold);
        QTest::newRow("a run's font") << Fonts::held(emphasis.font().resolve(Fonts::ui(TypeScale::note)))
                                      << Fonts::held(emphasis.font().resolve(Fonts::ui(TypeScale::note)))
                                      << Fonts::held(strong.font().resolve(Fonts::ui(TypeScale::note)));
        QTest::newRow("tracked, another type") << Fonts::tracked(Fonts::prose(34, Fonts::Weight::medium), 4)
                                               << Fonts::tracked(Fonts::prose(34, Fonts::Weight::medium), 4)
                                               << Fonts::tracked(Fonts::ui(34, Fonts::Weight::medium), 4);
    }
    void aTypeIsOneFontHeldBetweenPaints()
    {
        QFETCH(QFont, first);
        QFETCH(QFont, again);
        QFETCH(QFont, other);
        QVERIFY(again.isCopyOf(first));
        QCOMPARE(again, first);
        QVERIFY(!other.isCopyOf(first));
        QVERIFY(other != first);
    }
};

QTEST_MAIN(TestPartialPaint)
#include "tst_partialpaint.moc"
