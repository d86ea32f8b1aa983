// The stacked layout of a plain-text document puts every paragraph and line,
// sizes the document, answers every point and draws every pixel (text, a
// selection, a whole-line mark, the caret) exactly as Qt's own document
// layout does for the same document: laid out whole, and after edits of
// every kind (typing that adds or takes a line, new paragraphs, paragraphs
// joined, a paste, a change of format, undo), in every line spacing,
// with margins, indents, alignment and either direction. A keystroke that
// leaves a paragraph's height as it was moves nothing below it.

#include "fonts.h"
#include "inkfield.h"
#include "stackedtextlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <memory>

namespace {

// Gives the same words for the same arguments, so a failure can be repeated. Word i is pool[(7i +
// 3 * seed) % 10]: seed 1 picks 3, 0, 7, 4 and so begins "keys lamp say Mara". As 7 and 10 share
// no factor, any ten words in a row use the whole pool, including the long one that forces uneven
// line breaks. A count of 0 gives an empty string.
QString spokenWords(int count, int seed)
{
    static const QStringList pool{QStringLiteral("lamp"), QStringLiteral("the"), QStringLiteral("ninth"),
                                  QStringLiteral("keys"), QStringLiteral("Mara"), QStringLiteral("will"),
                                  QStringLiteral("not"), QStringLiteral("say"), QStringLiteral("noon"),
                                  QStringLiteral("extraordinarily")};
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += u' ';
        text += pool[(i * 7 + seed * 3) % pool.size()];
    }
    return text;
}

// Paragraphs of several lengths with blank lines between some.
QString someParagraphs(const QString& kind)
{
    if (kind == QStringLiteral("right to left")) {
        const QString hebrew = QStringLiteral("שלום עולם המפתחות אצל מרה ");
        // Three blocks, with a left to right paragraph between two Hebrew ones, so both directions
        // meet in one document.
        return hebrew.repeated(12) + u'\n' + spokenWords(30, 1) + u'\n' + hebrew.repeated(3);
    }
    // Eight blocks, numbered from 0: 60 words, a blank, 5 words, 140 words, two blanks, a single
    // word, 80 words. The tests pick blocks by these numbers; block 3 is the long paragraph and
    // block 1 is blank.
    return spokenWords(60, 1) + QStringLiteral("\n\n") + spokenWords(5, 2) + u'\n' + spokenWords(140, 3) + QStringLiteral("\n\n\n") +
           spokenWords(1, 4) + u'\n' + spokenWords(80, 5);
}

// Merging sets only the properties that the given format holds and leaves the others of each block
// as they were. The selection spans the document, so blank blocks are included.
void spaceEveryBlock(QTextDocument* document, const QTextBlockFormat& format)
{
    QTextCursor c(document);
    c.select(QTextCursor::Document);
    c.mergeBlockFormat(format);
}

// Qt's layout of a document as it now stands: the same someParagraphs in the
// same formats and font, at the same width.
std::unique_ptr<QTextDocument> laidOutByQt(const QTextDocument& document)
{
    // No layout is set on the copy, so it gets Qt's own. What affects the layout is carried over
    // by hand: font, text option, frame, block formats, text and page size.
    auto copy = std::make_unique<QTextDocument>();
    copy->setDefaultFont(document.defaultFont());
    copy->setDefaultTextOption(document.defaultTextOption());
    // The document margin is kept in the root frame's format; without this line the copy would
    // have the default margin.
    copy->rootFrame()->setFrameFormat(document.rootFrame()->frameFormat());
    QTextCursor c(copy.get());
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // A new document already has one empty block. The first paragraph goes into that one, as
        // inserting a block for it would leave an extra blank line on top.
        if (b != document.begin())
            c.insertBlock(b.blockFormat(), b.charFormat());
        else
            c.setBlockFormat(b.blockFormat());
        c.insertText(b.text());
    }
    copy->setPageSize(document.pageSize());
    // Qt may put off laying out the end of a document; asking for the size makes it finish, so
    // later reads of lines and positions are complete.
    copy->documentLayout()->documentSize(); // laid out whole
    return copy;
}

// One document laid out by the stacked layout, the same words given to Qt's.
struct LaidOutPair {
    QTextDocument stacked;

    LaidOutPair(const QString& text, const QTextBlockFormat& format, qreal margin)
    {
        // Set before there is any text, so the stacked layout is told of everything that follows.
        // The document takes ownership of it.
        stacked.setDocumentLayout(new StackedTextLayout(&stacked));
        stacked.setDefaultFont(Fonts::ui(15));
        stacked.setDocumentMargin(margin);
        stacked.setPlainText(text);
        // Comes after the text, since the formats can only be put on blocks that exist.
        spaceEveryBlock(&stacked, format);
        // Lines wrap within a width of 333; the height of -1 means one endless page, without page
        // breaks.
        stacked.setPageSize(QSizeF(333, -1));
    }

    // Builds a new document from the present state on every call. After an edit the stacked
    // layout, updated step by step, is thus compared with one Qt made from nothing.
    std::unique_ptr<QTextDocument> qts() const { return laidOutByQt(stacked); }
};

// Returns an empty string when the two layouts agree, otherwise a description of the first
// difference. The size is compared first, so a wrong line height tends to be reported as a size
// and not by its block.
QString layoutDifference(const QTextDocument& ours, const QTextDocument& theirs)
{
    if (ours.documentLayout()->documentSize() != theirs.documentLayout()->documentSize())
        return QStringLiteral("size %1x%2, Qt's %3x%4")
            .arg(ours.documentLayout()->documentSize().width())
            .arg(ours.documentLayout()->documentSize().height())
            .arg(theirs.documentLayout()->documentSize().width())
            .arg(theirs.documentLayout()->documentSize().height());
    // The walk below tests only a for its end; equal counts are what keep b valid beside it.
    if (ours.blockCount() != theirs.blockCount())
        return QStringLiteral("block count");
    QTextBlock a = ours.begin();
    QTextBlock b = theirs.begin();
    for (; a.isValid(); a = a.next(), b = b.next()) {
        const QString where = QStringLiteral("block %1: ").arg(a.blockNumber());
        if (ours.documentLayout()->blockBoundingRect(a) != theirs.documentLayout()->blockBoundingRect(b))
            return where + QStringLiteral("bounds");
        if (a.layout()->position() != b.layout()->position())
            return where + QStringLiteral("position %1, Qt's %2")
                               .arg(a.layout()->position().y())
                               .arg(b.layout()->position().y());
        if (a.layout()->lineCount() != b.layout()->lineCount())
            return where + QStringLiteral("line count");
        // Safe to index both layouts, as the line counts were just found equal.
        for (int i = 0; i < a.layout()->lineCount(); ++i) {
            const QTextLine x = a.layout()->lineAt(i);
            const QTextLine y = b.layout()->lineAt(i);
            // Line positions are relative to their block, whose own position was compared above.
            // Start and length catch a line that stands in the right place but breaks at another
            // word.
            if (x.position() != y.position() || x.textStart() != y.textStart() ||
                x.textLength() != y.textLength() || x.width() != y.width())
                return where + QStringLiteral("line %1").arg(i);
        }
    }
    return {};
}

// Asks both layouts for the text position under a grid of points and returns the first
// disagreement, or an empty string. The grid takes its extent from Qt's document, so it is meant
// to follow a layoutDifference() that found none.
QString hitDifference(const QTextDocument& ours, const QTextDocument& theirs)
{
    const QSizeF size = theirs.documentLayout()->documentSize();
    // Begins and ends outside the document, to cover points above, below and beside the text. The
    // steps are fractions, so points fall within lines, on the gaps between them and in the
    // margins. A width of 333 gives 15 columns, from -5 to 320.5.
    for (qreal y = -10; y < size.height() + 10; y += 2.5) {
        for (qreal x = -5; x < size.width() + 5; x += 23.25) {
            // A fuzzy hit settles for the nearest position, while an exact one gives -1 where
            // there is no text, so they can fail separately.
            for (const Qt::HitTestAccuracy accuracy : {Qt::FuzzyHit, Qt::ExactHit}) {
                const int mine = ours.documentLayout()->hitTest({x, y}, accuracy);
                const int qt = theirs.documentLayout()->hitTest({x, y}, accuracy);
                if (mine != qt)
                    return QStringLiteral("at %1,%2: %3, Qt's %4").arg(x).arg(y).arg(mine).arg(qt);
            }
        }
    }
    return {};
}

QImage drawnImage(QTextDocument& document, const QRectF& clip, int cursor, int selectFrom, int selectTo)
{
    // Four pixels more each way, so that paint just past the right or bottom edge is compared too.
    const QSize size = document.documentLayout()->documentSize().toSize() + QSize(4, 4);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; unfilled, two equal drawings could still differ.
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = cursor;
    // Only the layout is told of the clip; the painter itself is not clipped. Whatever a layout
    // draws beyond the rectangle therefore ends up in the image and must match as well. An empty
    // rectangle asks for the whole document.
    context.clip = clip;
    QAbstractTextDocumentLayout::Selection selected;
    selected.cursor = QTextCursor(&document);
    selected.cursor.setPosition(selectFrom);
    selected.cursor.setPosition(selectTo, QTextCursor::KeepAnchor);
    selected.format.setBackground(Qt::darkBlue);
    selected.format.setForeground(Qt::white);
    QAbstractTextDocumentLayout::Selection line;
    line.cursor = QTextCursor(&document);
    // This cursor selects nothing. FullWidthSelection makes the format cover the whole line that
    // holds the caret.
    line.cursor.setPosition(cursor);
    line.format.setBackground(QColor(255, 240, 200));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    context.selections = {line, selected};
    document.documentLayout()->draw(&painter, context);
    return image;
}

} // namespace

class TestStackedText : public QObject {
    Q_OBJECT

private slots:
    // The rows shared by both layout tests, each of which has its own _data slot that calls this
    // one. Qt Test does not run slots ending in _data as tests. An empty kind means the default
    // text.
    void formats_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QTextBlockFormat>("format");
        QTest::addColumn<qreal>("margin");
        QTextBlockFormat field;
        // Adds 3 pixels of distance to each line's natural height. The later formats copied from
        // this one keep it.
        field.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        QTest::newRow("the field's spacing") << QString() << field << qreal(0);
        QTest::newRow("plain, with a document margin") << QString() << QTextBlockFormat() << qreal(4);
        QTextBlockFormat proportional;
        proportional.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        QTest::newRow("proportional") << QString() << proportional << qreal(0);
        QTextBlockFormat fixed;
        // A fractional height adds up over the lines, so a layout that rounds at another point
        // than Qt drifts away from it.
        fixed.setLineHeight(17.5, QTextBlockFormat::FixedHeight);
        QTest::newRow("fixed") << QString() << fixed << qreal(0);
        QTextBlockFormat minimum;
        // Raises only the lines that are lower than 26 and leaves taller ones alone.
        minimum.setLineHeight(26, QTextBlockFormat::MinimumHeight);
        QTest::newRow("minimum") << QString() << minimum << qreal(0);
        // The left and right margins differ, so sides that are swapped show up, above all in the
        // right to left row. The text indent moves only a paragraph's first line, while indent 1
        // moves the whole block by one step of the document's indent width.
        QTextBlockFormat spaced = field;
        spaced.setTopMargin(5);
        spaced.setBottomMargin(7.3);
        spaced.setLeftMargin(11);
        spaced.setRightMargin(6);
        spaced.setTextIndent(20);
        spaced.setIndent(1);
        QTest::newRow("margins and indents") << QString() << spaced << qreal(2);
        QTextBlockFormat right = field;
        right.setAlignment(Qt::AlignRight);
        QTest::newRow("aligned right") << QString() << right << qreal(0);
        QTextBlockFormat justified = field;
        justified.setAlignment(Qt::AlignJustify);
        QTest::newRow("justified") << QString() << justified << qreal(0);
        QTest::newRow("right to left") << QStringLiteral("right to left") << spaced << qreal(0);
    }

    void laidOutWholeAsQtLaysItOut_data() { formats_data(); }

    void laidOutWholeAsQtLaysItOut()
    {
        QFETCH(QString, kind);
        QFETCH(QTextBlockFormat, format);
        QFETCH(qreal, margin);
        LaidOutPair pair(someParagraphs(kind), format, margin);
        const auto qts = pair.qts();
        const QString difference = layoutDifference(pair.stacked, *qts);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        const QString hits = hitDifference(pair.stacked, *qts);
        QVERIFY2(hits.isEmpty(), qPrintable(hits));
    }

    void laidOutAfterEditsAsQtLaysItOut_data() { formats_data(); }

    void laidOutAfterEditsAsQtLaysItOut()
    {
        QFETCH(QString, kind);
        QFETCH(QTextBlockFormat, format);
        QFETCH(qreal, margin);
        LaidOutPair pair(someParagraphs(kind), format, margin);
        QTextDocument& document = pair.stacked;
        // Forces a finished layout before the first edit, so the edits below update an existing
        // layout and do not merely lead to a first one.
        document.documentLayout()->documentSize();
        // Returns text instead of checking by itself: QVERIFY2 leaves the function it stands in,
        // so it has to be in the test's body to stop the test. The step's name goes in front of
        // the difference.
        const auto differs = [&](const char* step) {
            const QString difference = layoutDifference(document, *pair.qts());
            return difference.isEmpty() ? QString() : QString::fromLatin1(step) + QStringLiteral(": ") + difference;
        };
        QString d;
        QTextCursor c(&document);
        // Letters typed one by one in the middle of a long paragraph, until
        // it takes another line.
        c.setPosition(document.findBlockByNumber(3).position() + 40);
        for (int i = 0; i < 60; ++i) {
            c.insertText(QStringLiteral("w"));
            d = differs("typing");
            QVERIFY2(d.isEmpty(), qPrintable(d));
        }
        // Taken back one by one, until it gives the line back.
        for (int i = 0; i < 60; ++i) {
            c.deletePreviousChar();
            d = differs("backspace");
            QVERIFY2(d.isEmpty(), qPrintable(d));
        }
        // Splits the paragraph at the caret, which the backspaces have brought back to where the
        // typing began; the next deletion removes the split again.
        c.insertBlock();
        d = differs("a new paragraph");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        c.deletePreviousChar();
        d = differs("someParagraphs joined");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        c.movePosition(QTextCursor::Start);
        // The first part becomes a new first block, and the last three words run straight into the
        // old first paragraph. Every block after it moves down and gets a number higher by one.
        c.insertText(spokenWords(50, 9) + u'\n' + spokenWords(3, 1));
        d = differs("a paste at the start");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        c.setPosition(document.lastBlock().position() + 5);
        // The anchor is in the last block and the caret goes back to block 1, so this is a
        // backward selection. Removing it joins its two ends and leaves two blocks.
        c.setPosition(document.findBlockByNumber(1).position() + 2, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        d = differs("a selection across someParagraphs taken out");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        // Only the bottom margin differs from what the blocks already have. No text changes, so
        // the layout has to respond to a format alone.
        QTextBlockFormat wider = format;
        wider.setBottomMargin(12);
        c.setPosition(document.findBlockByNumber(2).position());
        c.mergeBlockFormat(wider);
        d = differs("a paragraph's format");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        document.undo();
        d = differs("undone");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("\n") + spokenWords(20, 2));
        d = differs("a paragraph at the end");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        // Takes back the last insertion, so the layout has to drop a block at its end and shrink.
        document.undo();
        d = differs("undone at the end");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        // A narrower page changes where lines break throughout, not just around an edit.
        document.setPageSize(QSizeF(251, -1));
        d = differs("a new width");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        const QString hits = hitDifference(document, *pair.qts());
        QVERIFY2(hits.isEmpty(), qPrintable(hits));
    }

    void drawnAsQtDrawsIt_data()
    {
        QTest::addColumn<bool>("clipped");
        QTest::newRow("whole") << false;
        QTest::newRow("clipped") << true;
    }

    void drawnAsQtDrawsIt()
    {
        QFETCH(bool, clipped);
        QTextBlockFormat field;
        field.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        LaidOutPair pair(someParagraphs(QString()), field, 0);
        const auto qts = pair.qts();
        // The selection runs from the 30th character of block 0 through the blank block 1 and
        // block 2 to the 9th of block 3. The caret stands 8 characters further on, so it is drawn
        // outside the selection.
        const int cursor = pair.stacked.findBlockByNumber(3).position() + 17;
        const int from = pair.stacked.findBlockByNumber(0).position() + 30;
        const int to = pair.stacked.findBlockByNumber(3).position() + 9;
        // Starts at half a pixel and lies inside the document, so there is text both above and
        // below it to be left out.
        const QRectF clip = clipped ? QRectF(10, 57.5, 200, 90) : QRectF();
        const QImage mine = drawnImage(pair.stacked, clip, cursor, from, to);
        const QImage theirs = drawnImage(*qts, clip, cursor, from, to);
        QCOMPARE(mine.size(), theirs.size());
        QVERIFY(mine == theirs);
    }

    void theFieldIsLaidOutAsQtLaysItOutWhateverTheKeys()
    {
        // The field edits its own paragraphs' formats while an edit is told
        // (spacing, the marks of long paragraphs' breaks): after each key,
        // every line stands where Qt's layout puts it.
        GrowingTextEdit field({1, 6}, 3);
        field.resize(360, 200);
        field.show();
        field.setFocus();
        field.setText(spokenWords(2600, 4) + QStringLiteral("\n\n") + spokenWords(30, 2) + u'\n' + spokenWords(1200, 6));
        QTextDocument* document = field.document();
        // The text has four paragraphs, counting the blank one, so more than four blocks proves
        // that a long one was divided.
        QVERIFY(document->blockCount() > 4); // the long paragraph held as several blocks
        QTextCursor c(document);
        // Reads the field's document as it stands, including the block formats the field has set
        // by itself, so both layouts work from the same formats.
        const auto differs = [&](const char* step) {
            const QString difference = layoutDifference(*document, *laidOutByQt(*document));
            return difference.isEmpty() ? QString() : QString::fromLatin1(step) + QStringLiteral(": ") + difference;
        };
        QString d;
        // Keys at the end of the first block, where a break follows.
        c.setPosition(document->firstBlock().next().position() - 1);
        field.setTextCursor(c);
        // setTextCursor() above was needed because c is a separate cursor, and keys act on the
        // field's own. The caret begins at the last position of block 0. The keys then type,
        // split, take back and join around that boundary, each one starting from the state the
        // last one left.
        for (const auto& [key, text] : std::initializer_list<std::pair<Qt::Key, QString>>{
                 {Qt::Key_A, QStringLiteral("a")},
                 {Qt::Key_Return, QStringLiteral("\r")},
                 {Qt::Key_B, QStringLiteral("b")},
                 {Qt::Key_Backspace, QString()},
                 {Qt::Key_Backspace, QString()},
                 {Qt::Key_Delete, QString()},
                 {Qt::Key_Return, QStringLiteral("\r")},
                 {Qt::Key_Return, QStringLiteral("\r")}}) {
            QTest::keyClick(&field, key, Qt::NoModifier);
            d = differs(qPrintable(QStringLiteral("key %1").arg(key)));
            QVERIFY2(d.isEmpty(), qPrintable(d));
        }
        QTest::keySequence(&field, QKeySequence::Undo);
        d = differs("undone");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        // Goes in at the field's own caret, wherever the keys and the undo have left it.
        field.insertPlainText(spokenWords(900, 1) + QStringLiteral("\n") + spokenWords(4, 1));
        d = differs("a paste");
        QVERIFY2(d.isEmpty(), qPrintable(d));
        // The comparison copies the document's page size each time, so Qt's layout follows the
        // field to its new width.
        field.resize(300, 200);
        d = differs("narrower");
        QVERIFY2(d.isEmpty(), qPrintable(d));
    }

    void aKeyThatKeepsTheHeightMovesNothingBelow()
    {
        QTextBlockFormat field;
        field.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        LaidOutPair pair(someParagraphs(QString()), field, 0);
        QTextDocument& document = pair.stacked;
        // Finishes the first layout before the spies exist, so that its signals are not counted as
        // answers to the key.
        const QSizeF size = document.documentLayout()->documentSize();
        QSignalSpy sized(document.documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        QTextBlock below = document.lastBlock();
        // A copy of the position, kept from before the key; the block handle itself still refers
        // to the same paragraph afterwards.
        const QPointF at = below.layout()->position();
        QSignalSpy updated(document.documentLayout(), &QAbstractTextDocumentLayout::update);
        QTextCursor c(&document);
        c.setPosition(document.findBlockByNumber(0).position() + 3);
        // The test needs this letter to fit without adding a line to block 0; otherwise the height
        // would rightly change.
        c.insertText(QStringLiteral("x"));
        QCOMPARE(document.documentLayout()->documentSize(), size);
        QCOMPARE(below.layout()->position(), at);
        QCOMPARE(updated.size(), 1);
        // Only the paragraph typed into is drawn again.
        const QRectF area = updated.first().first().toRectF();
        // The one update carries the rectangle to be drawn again as its first argument.
        const QRectF typedInto = document.documentLayout()->blockBoundingRect(document.firstBlock());
        QVERIFY(area.top() <= typedInto.top());
        QVERIFY(area.bottom() >= typedInto.bottom());
        // Compared with block 2 and not block 1, so the area may reach into the blank line under
        // the paragraph but not as far as the next text.
        QVERIFY(area.bottom() < document.documentLayout()->blockBoundingRect(document.findBlockByNumber(2)).top());
        // Nothing is told later either: a turn of the event loop after the key.
        QTimer barrier;
        barrier.setSingleShot(true);
        QSignalSpy passed(&barrier, &QTimer::timeout);
        // A timer of 0 fires only when control is back in the event loop, which QTRY_COMPARE runs
        // while it waits. A size change that was put off until then would have been seen by the
        // spy.
        barrier.start(0);
        QTRY_COMPARE(passed.size(), 1);
        QVERIFY(sized.isEmpty());
    }
};

QTEST_MAIN(TestStackedText)
#include "tst_stackedtext.moc"
