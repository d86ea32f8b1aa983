#include "markedtext.h"
#include "fonts.h"
#include "ink.h"
#include "theme.h"
#include "tint.h"

#include <QImage>
#include <QLabel>
#include <QTest>

using Spans = QList<MarkedText::Span>;
Q_DECLARE_METATYPE(Spans)

// Text with the words a search found marked, drawn over plain text.
class TestMarkedText : public QObject {
    Q_OBJECT
private slots:
    void occurrences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<Spans>("found");
        QTest::newRow("none") << "The lantern" << "owl" << Spans{};
        QTest::newRow("empty needle") << "The lantern" << "" << Spans{};
        QTest::newRow("case ignored") << "Lantern and lantern" << "LANTERN" << Spans{{0, 7}, {12, 7}};
        QTest::newRow("never overlapping") << "aaaa" << "aa" << Spans{{0, 2}, {2, 2}};
        QTest::newRow("markup is text") << "a <b>bold</b> move" << "<b>" << Spans{{2, 3}};
    }
    void occurrences()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(Spans, found);
        QCOMPARE(MarkedText::occurrences(text, needle), found);
    }

    // The marks are drawn in the selected tint under the words, and the text,
    // markup and all, shows as it is written: nothing of it becomes a label.
    void marksAreDrawnUnderPlainText()
    {
        Theme::instance().setPreferredDark(true);
        const QString text = QStringLiteral("before <b>lantern</b> after");
        MarkedText marked(text, Fonts::prose(14), Ink::prose);
        marked.setMarks(MarkedText::occurrences(text, QStringLiteral("lantern")));
        QVERIFY(marked.findChildren<QLabel*>().isEmpty());
        QCOMPARE(marked.accessibleName(), text);
        marked.resize(400, marked.heightForWidth(400));
        const QList<QRectF> rects = marked.markRects();
        QCOMPARE(rects.size(), 1);
        // "<b>" stands before the mark: the text was not read as markup.
        const qreal before = QFontMetricsF(Fonts::prose(14)).horizontalAdvance(QStringLiteral("before <b>"));
        QVERIFY(qAbs(rects.first().left() - before) <= 2);
        QImage image(marked.size(), QImage::Format_RGB32);
        image.fill(Ink::surface.resolve(true));
        marked.render(&image, {}, {}, QWidget::RenderFlags());
        const QColor wash = image.pixelColor(QPoint(int(rects.first().left()) - 1, int(rects.first().top()) + 1));
        QVERIFY2(wash != Ink::surface.resolve(true), qPrintable(wash.name()));
        // Narrower: more lines, the mark still found.
        QVERIFY(marked.heightForWidth(60) > marked.heightForWidth(400));
    }
};

QTEST_MAIN(TestMarkedText)
#include "tst_markedtext.moc"
