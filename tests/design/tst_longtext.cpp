// Long outside text on screen: the kit's LongText shows it as plain text, as
// tall as its lines up to a dozen and scrolling within beyond; a height is
// measured once per width, never for a text too long to fit, and once a
// window holding it has settled nothing is measured or laid out again.

#include "fonts.h"
#include "longtext.h"
#include "prose.h"
#include "proseview.h"
#include "scrollpane.h"
#include "theme.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

QString lines(int count, int wordsEach = 6)
{
    QStringList all;
    for (int i = 0; i < count; ++i) {
        QStringList words;
        for (int w = 0; w < wordsEach; ++w)
            words.append(QStringLiteral("w%1").arg(w));
        all.append(words.join(u' '));
    }
    return all.join(u'\n');
}

QString megabyte()
{
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += QStringLiteral("word%1 ").arg(i) + (i % 50 == 49 ? QStringLiteral("\n") : QString());
    return text;
}

// Counts the layout requests a widget receives.
class LayoutRequests : public QObject
{
public:
    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++seen;
        return false;
    }
};

} // namespace

class TestLongText : public QObject
{
    Q_OBJECT
private slots:
    void showsPlainText();
    void measuresOncePerWidth();
    void aLongTextIsNeverMeasured();
    void tallAsItsLinesUpToADozen_data();
    void tallAsItsLinesUpToADozen();
    void aSettledWindowStaysIdle();
    void proseAskedAtAnotherWidthKeepsItsOwn();
};

void TestLongText::showsPlainText()
{
    const QString markup = QStringLiteral("<b>bold?</b> <img src=\"/etc/passwd\"> &amp;\nsecond line");
    LongText text(markup, Fonts::ui(14), Ink::proseDim);
    QCOMPARE(text.text(), markup);
    QCOMPARE(text.toPlainText(), markup);
    QVERIFY(text.isReadOnly());
    QVERIFY(text.textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(text.palette().color(QPalette::Text), Ink::proseDim.resolve());
    text.setText(QStringLiteral("other"));
    QCOMPARE(text.toPlainText(), QStringLiteral("other"));
}

void TestLongText::measuresOncePerWidth()
{
    LongText text(lines(3), Fonts::ui(14), Ink::proseDim);
    const int narrow = text.heightForWidth(60);
    const int wide = text.heightForWidth(600);
    QCOMPARE(text.measures(), 2);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(text.heightForWidth(60), narrow);
        QCOMPARE(text.heightForWidth(600), wide);
    }
    QCOMPARE(text.measures(), 2);
    QVERIFY(narrow > wide);
    text.setText(lines(4));
    QVERIFY(text.heightForWidth(600) > wide);
    QCOMPARE(text.measures(), 3);
}

void TestLongText::aLongTextIsNeverMeasured()
{
    LongText text(megabyte(), Fonts::ui(14), Ink::proseDim);
    const int full = text.heightForWidth(420);
    QCOMPARE(text.heightForWidth(900), full);
    QCOMPARE(text.measures(), 0);
    // As tall as a dozen lines.
    QCOMPARE(full, LongText(lines(LongText::shownLines), Fonts::ui(14), Ink::proseDim).heightForWidth(420));
}

void TestLongText::tallAsItsLinesUpToADozen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("one line") << lines(1) << false;
    QTest::newRow("eleven lines") << lines(11) << false;
    QTest::newRow("twelve lines") << lines(12) << false;
    QTest::newRow("thirteen lines") << lines(13) << true;
    QTest::newRow("one paragraph wrapping over many lines") << lines(1, 400) << true;
    QTest::newRow("a megabyte") << megabyte() << true;
}

void TestLongText::tallAsItsLinesUpToADozen()
{
    QFETCH(QString, text);
    QFETCH(bool, scrolls);
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* shown = new LongText(text, Fonts::ui(14), Ink::proseDim);
    column->addWidget(shown);
    column->addStretch(1);
    holder.resize(420, 800);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    QCOMPARE(shown->height(), shown->heightForWidth(shown->width()));
    // All of a short text is in view; a longer one scrolls within.
    QCOMPARE(shown->verticalScrollBar()->maximum() > 0, scrolls);
}

void TestLongText::aSettledWindowStaysIdle()
{
    // A megabyte in a scroll pane: once shown and settled, no layout request
    // comes again and nothing is measured.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* text = new LongText(megabyte(), Fonts::ui(14), Ink::proseDim);
    column->addWidget(text);
    ScrollPane pane(content);
    pane.resize(520, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTest::qWait(200);
    LayoutRequests requests;
    for (QWidget* w = text; w; w = w->parentWidget())
        w->installEventFilter(&requests);
    QTest::qWait(500);
    QCOMPARE(requests.seen, 0);
    content->layout()->invalidate();
    content->layout()->activate();
    QCoreApplication::processEvents();
    QCOMPARE(text->measures(), 0);
}

void TestLongText::proseAskedAtAnotherWidthKeepsItsOwn()
{
    // A layout asking a prose view's height at a width it does not give it
    // (a size hint's) gets the height there, while the view goes on drawing
    // at its own width and asks for no new layout: asked each pass, a view
    // that followed the width asked would ask again for good.
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    auto* prose = new ProseView(14, Ink::prose);
    Prose::fill(prose->document(), Prose::attributed(lines(40, 20)));
    column->addWidget(prose);
    holder.resize(480, 2000);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    QTest::qWait(100);
    const qreal shown = prose->document()->textWidth();
    QCOMPARE(shown, qreal(prose->viewport()->width()));
    LayoutRequests requests;
    holder.installEventFilter(&requests);
    const int wide = prose->heightForWidth(int(shown) + 170);
    QVERIFY(wide < prose->heightForWidth(int(shown)));
    QCOMPARE(prose->document()->textWidth(), shown);
    QTest::qWait(200);
    QCOMPARE(requests.seen, 0);
    // A change of the text is measured afresh.
    Prose::fill(prose->document(), Prose::attributed(lines(80, 20)));
    QVERIFY(prose->heightForWidth(int(shown) + 170) > wide);
}

QTEST_MAIN(TestLongText)
#include "tst_longtext.moc"
