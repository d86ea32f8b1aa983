// Long outside text on screen: the kit's LongText shows it as plain text,
// lays it out once for each width it is given however often a layout asks,
// and once a window holding it has settled, nothing lays it out again.

#include "fonts.h"
#include "longtext.h"
#include "scrollpane.h"
#include "theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

QString longText(qsizetype size)
{
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text +=
            QStringLiteral("word%1 ").arg(i) + (i % 50 == 49 ? QStringLiteral("\n") : QString());
    return text;
}

// Counts the layout requests a widget and its ancestors receive.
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
    void laysOutOncePerWidth();
    void heightIsTheTextsAtThatWidth();
    void aSettledWindowStaysIdle();
};

void TestLongText::showsPlainText()
{
    const QString markup =
        QStringLiteral("<b>bold?</b> <img src=\"/etc/passwd\"> &amp;\nsecond line");
    LongText text(markup, Fonts::ui(14), Ink::proseDim);
    text.resize(300, 100);
    text.show();
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    QCOMPARE(text.text(), markup);
    QCOMPARE(text.toPlainText(), markup);
    QVERIFY(text.isReadOnly());
    QVERIFY(text.textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(text.palette().color(QPalette::Text), Ink::proseDim.resolve());
    text.setText(QStringLiteral("other"));
    QCOMPARE(text.toPlainText(), QStringLiteral("other"));
}

void TestLongText::laysOutOncePerWidth()
{
    LongText text(longText(200'000), Fonts::ui(14), Ink::proseDim);
    QCOMPARE(text.layouts(), 0); // nothing before a width is known
    const int narrow = text.heightForWidth(300);
    const int wide = text.heightForWidth(600);
    QCOMPARE(text.layouts(), 2);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(text.heightForWidth(300), narrow);
        QCOMPARE(text.heightForWidth(600), wide);
    }
    QCOMPARE(text.layouts(), 2);
    QVERIFY(narrow > wide);
    // Shown at the last width asked: laid out no more.
    text.resize(600, wide);
    text.show();
    QCoreApplication::processEvents();
    QCOMPARE(text.layouts(), 2);
}

void TestLongText::heightIsTheTextsAtThatWidth()
{
    const QString words = longText(20'000);
    LongText text(words, Fonts::ui(14), Ink::proseDim);
    QTextDocument reference;
    reference.setDocumentMargin(0);
    reference.setDefaultFont(Fonts::ui(14));
    reference.setPlainText(words);
    for (int width : {240, 480, 900}) {
        reference.setTextWidth(width);
        QCOMPARE(text.heightForWidth(width), int(std::ceil(reference.size().height())));
    }
}

void TestLongText::aSettledWindowStaysIdle()
{
    // A megabyte in a scroll pane: once shown and settled, no layout request
    // comes again and the text is not laid out again.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* text = new LongText(longText(1024 * 1024), Fonts::ui(14), Ink::proseDim);
    column->addWidget(text);
    ScrollPane pane(content);
    pane.resize(520, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTest::qWait(200);
    const int settled = text->layouts();
    LayoutRequests requests;
    for (QWidget* w = text; w; w = w->parentWidget())
        w->installEventFilter(&requests);
    QTest::qWait(500);
    QCOMPARE(requests.seen, 0);
    QCOMPARE(text->layouts(), settled);
    // A layout pass asking again changes nothing either.
    content->layout()->invalidate();
    content->layout()->activate();
    QCoreApplication::processEvents();
    QCOMPARE(text->layouts(), settled);
}

QTEST_MAIN(TestLongText)
#include "tst_longtext.moc"
