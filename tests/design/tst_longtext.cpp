// Long outside text on screen: the kit's LongText shows it as plain text, as
// tall as its lines up to a dozen and scrolling within beyond; a height is
// measured once per width, never for a text too long to fit, and once a
// window holding it has settled nothing is measured or laid out again. A
// paragraph too long for Qt to lay out quickly is held as several blocks, in
// the question, the passage and the composer's field alike, and is read,
// copied and edited as the one paragraph it is.

#include "fonts.h"
#include "inkfield.h"
#include "longtext.h"
#include "paintlog.h"
#include "prose.h"
#include "proseview.h"
#include "scrollpane.h"
#include "softbreaks.h"
#include "theme.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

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

// A megabyte in one paragraph: words parted by spaces, now and then by a tab.
QString oneParagraph()
{
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += QStringLiteral("word%1").arg(i) + (i % 97 == 96 ? u'\t' : u' ');
    return text;
}

// The longest block of a document.
int longestBlock(const QTextDocument* document)
{
    int longest = 0;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        longest = qMax(longest, b.length() - 1);
    return longest;
}

// What `edit` copies of its text from `from` to `to` (all for -1).
template <class Edit> QString copied(Edit* edit, int from = 0, int to = -1)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(from);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (to >= 0)
        cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    QGuiApplication::clipboard()->clear();
    edit->copy();
    return QGuiApplication::clipboard()->text();
}

// The composer's field on screen holding `text`, focused.
struct ShownField {
    GrowingTextEdit edit{{1, 6}, 3};
    explicit ShownField(const QString& text)
    {
        edit.resize(520, 120);
        edit.show();
        edit.setText(text);
        edit.setFocus();
    }
};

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

// Whether half a second passes without a layout request reaching `shown`
// or a widget holding it. Once a window has settled (however long a loaded
// machine takes) one does; a layout that asks again for ever never gives one.
bool quietHalfSecond(QWidget* shown)
{
    LayoutRequests requests;
    for (QWidget* w = shown; w; w = w->parentWidget())
        w->installEventFilter(&requests);
    QTest::qWait(500);
    for (QWidget* w = shown; w; w = w->parentWidget())
        w->removeEventFilter(&requests);
    return requests.seen == 0;
}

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
    void aLongParagraphIsShownAsItWas_data();
    void aLongParagraphIsShownAsItWas();
    void aLongParagraphIsEditedAsOne();
    void aParagraphTypedPastTheLimitIsBrokenBehindTheReader();
    void aLongPassageIsEstimatedThenMeasured_data();
    void aLongPassageIsEstimatedThenMeasured();
    void aMeasuredPassageAboveTheViewMovesNothingInView();
    void aLongTextPutIntoAShownPassageIsLaidOutInSlices_data();
    void aLongTextPutIntoAShownPassageIsLaidOutInSlices();
    void proseIsReadByItsTextUnlessNamed_data();
    void proseIsReadByItsTextUnlessNamed();
    void proseKeepsItsGlyphsBetweenLayoutAndDrawing_data();
    void proseKeepsItsGlyphsBetweenLayoutAndDrawing();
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
    QTRY_VERIFY(quietHalfSecond(text));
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

void TestLongText::aLongParagraphIsShownAsItWas_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("question") << QStringLiteral("question");
    QTest::newRow("passage") << QStringLiteral("passage");
    QTest::newRow("field") << QStringLiteral("field");
}

void TestLongText::aLongParagraphIsShownAsItWas()
{
    // A megabyte without a line break, shown in a scroll pane: held as
    // blocks Qt lays out quickly, read back and copied (whole or across a
    // break) exactly as it was, and the settled window stays idle.
    QFETCH(QString, kind);
    const QString text = oneParagraph();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    LongText* question = nullptr;
    ProseView* passage = nullptr;
    GrowingTextEdit* field = nullptr;
    QTextDocument* document = nullptr;
    if (kind == QStringLiteral("question")) {
        question = new LongText(text, Fonts::ui(14), Ink::proseDim);
        column->addWidget(question);
        document = question->document();
    } else if (kind == QStringLiteral("passage")) {
        passage = new ProseView(14, Ink::prose);
        Prose::fill(passage->document(), Prose::attributed(text));
        column->addWidget(passage);
        document = passage->document();
    } else {
        field = new GrowingTextEdit({1, 6}, 3);
        field->setText(text);
        column->addWidget(field);
        document = field->document();
    }
    ScrollPane pane(content);
    pane.resize(520, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));

    QVERIFY(document->blockCount() > 100);
    // A block runs to the first space past the limit.
    QVERIFY(longestBlock(document) < SoftBreaks::longest + 16);
    QCOMPARE(SoftBreaks::text(document), text);
    if (question)
        QCOMPARE(question->text(), text);
    if (field)
        QCOMPARE(field->text(), text);

    // Copied whole, and from within one block to within another.
    const QTextBlock third = document->findBlockByNumber(3);
    const int from = third.position() - 100;
    const int to = third.next().position() + 50;
    if (question) {
        QCOMPARE(copied(question), text);
        QCOMPARE(copied(question, from, to), text.mid(from, to - from));
    } else if (passage) {
        QCOMPARE(copied(passage), text);
        QCOMPARE(copied(passage, from, to), text.mid(from, to - from));
    } else {
        QCOMPARE(copied(field), text);
        QCOMPARE(copied(field, from, to), text.mid(from, to - from));
    }

    QWidget* shown = question  ? static_cast<QWidget*>(question)
                     : passage ? static_cast<QWidget*>(passage)
                               : static_cast<QWidget*>(field);
    QTRY_VERIFY(quietHalfSecond(shown));
}

void TestLongText::aLongParagraphIsEditedAsOne()
{
    // The composer's field holding a megabyte in one paragraph: typing,
    // deleting a space a break stands for, a new paragraph where a break
    // is, pasting and undoing all leave exactly the text a single paragraph
    // would hold.
    QString text = oneParagraph();
    ShownField shown(text);
    GrowingTextEdit& field = shown.edit;
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QCOMPARE(field.text(), text);

    field.moveCursor(QTextCursor::End);
    QTest::keyClicks(&field, QStringLiteral("end"));
    text += QStringLiteral("end");
    QCOMPARE(field.text(), text);

    // Backspace at the start of a block after a break deletes the space.
    const int soft = field.document()->findBlockByNumber(5).position();
    QVERIFY(SoftBreaks::isSoft(field.document()->findBlockByNumber(5).blockFormat()));
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(soft);
    field.setTextCursor(cursor);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), text.left(soft - 1) + text.mid(soft));
    QTest::keySequence(&field, QKeySequence::Undo);
    QCOMPARE(field.text(), text);

    // Return there, and in the middle of such a block, starts a paragraph.
    const int within = field.document()->findBlockByNumber(7).position() + 10;
    cursor.setPosition(within);
    field.setTextCursor(cursor);
    QTest::keyClick(&field, Qt::Key_Return);
    QString expected = text.left(within) + u'\n' + text.mid(within);
    QCOMPARE(field.text(), expected);
    cursor = field.textCursor();
    cursor.setPosition(soft);
    field.setTextCursor(cursor);
    QTest::keyClick(&field, Qt::Key_Return);
    expected = expected.left(soft) + u'\n' + expected.mid(soft);
    QCOMPARE(field.text(), expected);
    QTest::keySequence(&field, QKeySequence::Undo);
    QTest::keySequence(&field, QKeySequence::Undo);
    QCOMPARE(field.text(), text);

    // A megabyte pasted into the middle goes in as blocks, and out whole.
    const QString pasted = oneParagraph();
    auto* data = new QMimeData;
    data->setText(pasted);
    QGuiApplication::clipboard()->setMimeData(data);
    const int at = field.document()->findBlockByNumber(2).position() + 7;
    cursor.setPosition(at);
    field.setTextCursor(cursor);
    QTest::keySequence(&field, QKeySequence::Paste);
    QCOMPARE(field.text(), text.left(at) + pasted + text.mid(at));
    QCOMPARE(field.textCursor().position(), at + pasted.size());
    QVERIFY(longestBlock(field.document()) < SoftBreaks::longest + 16);
    QTest::keySequence(&field, QKeySequence::Undo);
    QCOMPARE(field.text(), text);
}

void TestLongText::aParagraphTypedPastTheLimitIsBrokenBehindTheReader()
{
    // Typing just before a space as the paragraph grows past the limit: the
    // paragraph is broken after the keystroke, at that very space, and the
    // reader's cursor and the next keystroke stay where they were.
    QString text;
    for (int i = 0; text.size() < SoftBreaks::longest - 8; ++i)
        text += QStringLiteral("w%1 ").arg(i % 10);
    text += QStringLiteral("tail end");
    ShownField shown(text);
    GrowingTextEdit& field = shown.edit;
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QCOMPARE(field.document()->blockCount(), 1);
    const int beforeSpace = int(text.lastIndexOf(u' '));
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(beforeSpace);
    field.setTextCursor(cursor);
    QTest::keyClicks(&field, QStringLiteral("abcdefghijklmn"));
    QTRY_COMPARE(field.document()->blockCount(), 2);
    QTest::keyClicks(&field, QStringLiteral("op"));
    const QString expected =
        text.left(beforeSpace) + QStringLiteral("abcdefghijklmnop") + text.mid(beforeSpace);
    QCOMPARE(field.text(), expected);
    QCOMPARE(field.textCursor().position(), beforeSpace + 16);
    while (field.document()->isUndoAvailable())
        field.undo();
    QCOMPARE(field.text(), text);
}

void TestLongText::aLongPassageIsEstimatedThenMeasured_data()
{
    QTest::addColumn<bool>("paragraphs");
    QTest::newRow("in paragraphs") << true;
    QTest::newRow("one paragraph") << false;
}

void TestLongText::aLongPassageIsEstimatedThenMeasured()
{
    // A megabyte of prose is never laid out whole to answer a layout: its
    // height is estimated at once, then laid out in the background at the
    // width shown, and the view takes the exact height; then all is idle.
    QFETCH(bool, paragraphs);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* prose = new ProseView(14, Ink::prose);
    Prose::fill(prose->document(), Prose::attributed(paragraphs ? megabyte() : oneParagraph()));
    column->addWidget(prose);
    QVERIFY(prose->heightForWidth(500) > 0);
    QVERIFY(!prose->isMeasured(500));
    ScrollPane pane(content);
    pane.resize(520, 400);
    QSignalSpy measured(prose, &ProseView::measured);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTRY_VERIFY_WITH_TIMEOUT(measured.count() > 0, 120000);
    const int width = int(prose->document()->textWidth());
    QVERIFY(prose->isMeasured(width));
    const int exact = int(std::ceil(prose->document()->size().height()));
    QCOMPARE(prose->heightForWidth(width), exact);
    QTRY_COMPARE(prose->height(), exact);
    QTRY_VERIFY(quietHalfSecond(prose));
    QCOMPARE(measured.count(), 1);
}

void TestLongText::aMeasuredPassageAboveTheViewMovesNothingInView()
{
    // The reader has scrolled past a long passage while its height was still
    // estimated: when the exact height replaces the estimate, what is in view
    // below it stays where it was. (Were the passage in view, its text would
    // stay in place as it is, and only what follows it would move on.)
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* prose = new ProseView(14, Ink::prose);
    Prose::fill(prose->document(), Prose::attributed(megabyte()));
    column->addWidget(prose);
    auto* marker = new QLabel(QStringLiteral("after the passage"));
    column->addWidget(marker);
    column->addSpacing(3000);
    ScrollPane pane(content);
    pane.resize(520, 400);
    QSignalSpy measured(prose, &ProseView::measured);
    // Shown and laid out without a turn of the event loop: the background
    // layout runs on a timer, so the estimate stands until the reader (the
    // test) has scrolled past the passage.
    pane.show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(prose->height() > 1000);
    const int estimated = prose->height();
    QScrollBar* bar = pane.verticalScrollBar();
    bar->setValue(marker->y() + 1);
    const int shownAt = marker->mapTo(pane.viewport(), QPoint(0, 0)).y();
    QCOMPARE(shownAt, -1);
    QCOMPARE(measured.count(), 0);
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTRY_VERIFY_WITH_TIMEOUT(measured.count() > 0, 120000);
    const int exact = int(std::ceil(prose->document()->size().height()));
    QTRY_COMPARE(prose->height(), exact);
    QVERIFY(exact != estimated);
    QTRY_COMPARE(marker->mapTo(pane.viewport(), QPoint(0, 0)).y(), shownAt);
    QTest::qWait(200);
    QCOMPARE(marker->mapTo(pane.viewport(), QPoint(0, 0)).y(), shownAt);
}

void TestLongText::aLongTextPutIntoAShownPassageIsLaidOutInSlices_data()
{
    QTest::addColumn<bool>("paragraphs");
    QTest::newRow("in paragraphs") << true;
    QTest::newRow("one paragraph") << false;
}

void TestLongText::aLongTextPutIntoAShownPassageIsLaidOutInSlices()
{
    // A passage shown and laid out at its width is given a megabyte in place
    // of its short text (another version of it chosen). Putting the text in
    // lays out no more than its start, and leaves the view's cursor at the
    // start; the reader partway down has it drawn there before the layout
    // has come that far, which lays out nothing more; the slices lay it out
    // and draw what was left undrawn as they reach it.
    QFETCH(bool, paragraphs);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* prose = new ProseView(14, Ink::prose);
    Prose::fill(prose->document(), Prose::attributed(QStringLiteral("The lamp is lit.")));
    column->addWidget(prose);
    ScrollPane pane(content);
    pane.resize(520, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTextDocument* document = prose->document();
    QTRY_VERIFY(document->textWidth() > 0);
    const qreal width = document->textWidth();
    const auto laidOut = [document] {
        int blocks = 0;
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            blocks += b.layout()->lineCount() > 0 ? 1 : 0;
        return blocks;
    };

    Prose::fill(document, Prose::attributed(paragraphs ? megabyte() : oneParagraph()));
    const int blocks = document->blockCount();
    QVERIFY(blocks > 50);
    QCOMPARE(document->textWidth(), width);
    QVERIFY2(laidOut() < blocks / 20, qPrintable(QString::number(laidOut())));
    QCOMPARE(prose->textCursor().position(), 0);
    QVERIFY(!prose->textCursor().hasSelection());

    // Its estimated height taken (posted events only: the slices wait for
    // a timer).
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
    QVERIFY(prose->height() > 10000);
    QScrollBar* bar = pane.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const QRegion shown = prose->viewport()->visibleRegion();
    QVERIFY(!shown.isEmpty());
    testsupport::PaintLog log(prose->viewport());
    prose->viewport()->repaint();
    QCOMPARE(log.paints, 1);
    QVERIFY2(laidOut() < blocks / 20, qPrintable(QString::number(laidOut())));
    log.clear();

    QRegion drawnWhenMeasured;
    connect(prose, &ProseView::measured, this, [&] { drawnWhenMeasured = log.painted; });
    QSignalSpy measured(prose, &ProseView::measured);
    QTRY_VERIFY_WITH_TIMEOUT(measured.count() > 0, 120000);
    QCOMPARE(laidOut(), blocks);
    QCOMPARE(drawnWhenMeasured.intersected(shown), shown);
    QTRY_COMPARE(prose->height(), int(std::ceil(document->size().height())));
}

void TestLongText::proseIsReadByItsTextUnlessNamed_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("heard");
    QTest::newRow("unnamed") << QString() << QStringLiteral("A brass key. Then a second line.");
    QTest::newRow("named by its caller") << QStringLiteral("Passage 3") << QStringLiteral("Passage 3");
}

void TestLongText::proseIsReadByItsTextUnlessNamed()
{
    QFETCH(QString, given);
    QFETCH(QString, heard);
    ProseView prose(14, Ink::prose);
    prose.setAccessibleName(given);
    Prose::fill(prose.document(), Prose::attributed(QStringLiteral("A *brass* key.")));
    QTRY_COMPARE(prose.accessibleName(), given.isEmpty() ? QStringLiteral("A brass key.") : given);
    // The name follows the text as it changes, and a name given later holds.
    Prose::fill(prose.document(), Prose::attributed(QStringLiteral("A brass key. Then a second line.")));
    QTRY_COMPARE(prose.accessibleName(), heard);
    prose.setAccessibleName(QStringLiteral("Keepsake"));
    Prose::fill(prose.document(), Prose::attributed(QStringLiteral("Another text.")));
    // The view names itself a turn after the change: a zero timer started
    // after the fill fires after the view's own.
    bool turned = false;
    QTimer::singleShot(0, &prose, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    QCOMPARE(prose.accessibleName(), QStringLiteral("Keepsake"));
}

QTEST_MAIN(TestLongText)
void TestLongText::proseKeepsItsGlyphsBetweenLayoutAndDrawing_data()
{
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("keeps");
    QTest::newRow("a passage filled at once") << lines(40, 20) << QString() << true;
    QTest::newRow("a passage written word by word") << QString() << lines(12, 30) << true;
    QTest::newRow("a passage written on after it was filled") << lines(6, 20) << lines(6, 30) << true;
    QTest::newRow("a text laid out in slices") << megabyte() << QString() << false;
    QTest::newRow("a passage grown long enough for slices") << lines(6, 20) << megabyte() << false;
}

void TestLongText::proseKeepsItsGlyphsBetweenLayoutAndDrawing()
{
    // Each paragraph of prose laid out whole keeps what its layout worked
    // out (its script runs and glyphs) to be drawn from, however often it is
    // drawn, until its text changes; Qt's default lets them go, and each
    // paint would shape every line in view again. A text long enough to be
    // laid out in slices lets them go, as Qt does.
    QFETCH(QString, filled);
    QFETCH(QString, written);
    QFETCH(bool, keeps);
    ProseView prose(14, Ink::prose);
    prose.resize(480, 600);
    prose.show();
    QVERIFY(QTest::qWaitForWindowExposed(&prose));
    if (!filled.isEmpty())
        Prose::fill(prose.document(), Prose::attributed(filled));
    // Written as a passage streams in: words at the end, a new paragraph now
    // and then (past a dozen paragraphs, a paragraph at a time).
    QTextCursor end(prose.document());
    end.movePosition(QTextCursor::End);
    int paragraphs = 0;
    for (const QString& line : written.split(u'\n', Qt::SkipEmptyParts)) {
        if (!prose.document()->isEmpty())
            end.insertBlock();
        if (++paragraphs > 12) {
            end.insertText(line);
            continue;
        }
        for (const QString& word : line.split(u' '))
            end.insertText(word + u' ');
    }
    prose.viewport()->repaint();
    QVERIFY(prose.document()->blockCount() > 1);
    for (QTextBlock block = prose.document()->begin(); block.isValid(); block = block.next()) {
        QVERIFY(block.layout());
        QCOMPARE(block.layout()->cacheEnabled(), keeps);
    }
}

#include "tst_longtext.moc"
