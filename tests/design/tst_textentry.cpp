// Text entries keep exactly what the reader types, at any length and in any
// script: blank lines typed with Return stay; a long paragraph held as several
// blocks reads back, whatever the edits at and around its breaks, as the same
// edits made to a plain string would leave it (a seeded random walk of typing,
// Return, Backspace, Delete, pastes, drops from another program, cuts, text
// composed over a selection and committed or given up, input methods'
// commits and arrows,
// over words and over runs without spaces of every kind of cluster, then
// undone and redone whole); a run without spaces is held in short blocks
// (a token, with nowhere to end a line, in shorter ones still), broken
// between clusters (flags paired from where their run begins) and read back
// exactly, and an edit that joins two clusters across a break takes it out; the multi-line field lays a
// very long text out unshaped and reads it back exactly across that length
// both ways, undo and redo included; the read-only long text measures again in a new font and names
// itself briefly; the wrapping label honours line breaks and its margins and
// measures a width once; the one-line entry takes every paste through the
// guarded path.

#include "clusters.h"
#include "fonts.h"
#include "inkfield.h"
#include "longtext.h"
#include "pastedtext.h"
#include "prose.h"
#include "softbreaks.h"
#include "theme.h"
#include "wraplabel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace {

// One of the kit's multi-line editors, used the same way whatever its kind;
// "bare field" and "bare plain" are Qt's own editors beside them, for tests
// that show a fault of Qt's that the kit's editors mend.
class Editor {
public:
    explicit Editor(const QString& kind)
    {
        if (kind == QStringLiteral("field")) {
            m_field = new GrowingTextEdit({1, 6}, 3);
            m_rich = m_field;
        } else if (kind == QStringLiteral("plain")) {
            m_plain = new PlainTextEditor;
            m_bare = m_plain;
        } else if (kind == QStringLiteral("bare field")) {
            m_rich = new QTextEdit;
        } else {
            m_bare = new QPlainTextEdit;
        }
        m_widget.reset(m_rich ? static_cast<QWidget*>(m_rich) : m_bare);
        m_widget->resize(480, 160);
    }

    QWidget* widget() const { return m_widget.get(); }
    QTextDocument* document() const { return m_rich ? m_rich->document() : m_bare->document(); }
    QString text() const
    {
        return m_field ? m_field->text() : m_plain ? m_plain->text() : m_rich ? m_rich->toPlainText() : m_bare->toPlainText();
    }
    void setText(const QString& text)
    {
        if (m_field)
            m_field->setText(text);
        else if (m_plain)
            m_plain->setText(text);
        else
            m_rich ? m_rich->setPlainText(text) : m_bare->setPlainText(text);
    }
    QTextCursor cursor() const { return m_rich ? m_rich->textCursor() : m_bare->textCursor(); }
    void setCursor(const QTextCursor& cursor)
    {
        m_rich ? m_rich->setTextCursor(cursor) : m_bare->setTextCursor(cursor);
    }
    void undo() { m_rich ? m_rich->undo() : m_bare->undo(); }
    void redo() { m_rich ? m_rich->redo() : m_bare->redo(); }
    QWidget* viewport() const { return m_rich ? m_rich->viewport() : m_bare->viewport(); }
    QRect cursorRect(const QTextCursor& cursor) const
    {
        return m_rich ? m_rich->cursorRect(cursor) : m_bare->cursorRect(cursor);
    }
    QTextCursor cursorForPosition(const QPoint& point) const
    {
        return m_rich ? m_rich->cursorForPosition(point) : m_bare->cursorForPosition(point);
    }

private:
    std::unique_ptr<QWidget> m_widget;
    QTextEdit* m_rich = nullptr;
    QPlainTextEdit* m_bare = nullptr;
    GrowingTextEdit* m_field = nullptr;
    PlainTextEditor* m_plain = nullptr;
};

// Types `text` as a keyboard would, one character a key.
void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Drags `text` in from another program and drops it where document position
// `at` is drawn (brought into view first), with the events a drag brings;
// returns the text position the editor took the drop at (read before the
// drop changes the document).
int dropText(Editor& editor, int at, const QString& text)
{
    QTextCursor place(editor.document());
    place.setPosition(at);
    editor.setCursor(place);
    const QPoint point = editor.cursorRect(place).center();
    QMimeData data;
    data.setText(text);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &enter);
    QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &move);
    // Where the point is once the drag has shown its caret (which may have
    // scrolled the view), at the start of the cluster it falls in.
    const QTextCursor hit = editor.cursorForPosition(point);
    const QString block = hit.block().text();
    const int inBlock = hit.positionInBlock();
    const int taken = SoftBreaks::textPosition(
        editor.document(),
        hit.block().position() + int(Clusters::isBoundary(block, inBlock) ? inBlock : Clusters::previous(block, inBlock)));
    QDropEvent drop(QPointF(point), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &drop);
    return taken;
}

void setClipboard(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

// Every paragraph break, of whatever kind, reads back as '\n'.
QString asRead(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar c : {QChar(u'\r'), QChar(QChar::ParagraphSeparator), QChar(0xfdd0), QChar(0xfdd1)})
        text.replace(c, u'\n');
    return text;
}

// The limits most tests run at: a block of 64, a run's pieces of 24 (12 for
// a token) up to 32.
SoftBreaks::Limits smallLimits()
{
    SoftBreaks::Limits limits;
    limits.longest = 64;
    limits.longestRun = 32;
    limits.shortRun = 24;
    limits.tokenRun = 12;
    limits.window = 4;
    return limits;
}

// The app's own limits while it lives: for the tests of the layout and cost
// of long texts, which hold pieces of the real sizes.
class RealLimits {
public:
    RealLimits() : m_was(SoftBreaks::setLimits({})) {}
    ~RealLimits() { SoftBreaks::setLimits(m_was); }
    RealLimits(const RealLimits&) = delete;
    RealLimits& operator=(const RealLimits&) = delete;

private:
    SoftBreaks::Limits m_was;
};

// `length` characters at the real limits, as many as the limits in force
// make of it: a text that reaches the same breaks.
int scaled(int length)
{
    return qMax(qMin(length, 8), int(qint64(length) * SoftBreaks::limits().longest / SoftBreaks::longest));
}

QString words(int length, int seed)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("w%1").arg((i * 7 + seed) % 1000) + (i % 41 == 40 ? u'\t' : i % 53 == 52 ? QChar(0x3000) : u' ');
    return text.left(length);
}

// Ideographs without a space.
QString ideographs(int length)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QChar(0x4e00 + (i * 37) % 5000);
    return text;
}

QString token(int length)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

// A run without spaces of clusters of every kind: letters under one and two
// marks, emoji joined into one (a family, a flag, a skin tone), ideographs
// beyond the first plane (surrogate pairs), Japanese with its commas.
QString clusters(int length)
{
    const QStringList kinds{QStringLiteral("e\u0301"), QStringLiteral("a\u0323\u0302"),
                            QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467"),
                            QStringLiteral("\U0001F1EF\U0001F1F5"), QStringLiteral("\U0001F44D\U0001F3FD"),
                            QStringLiteral("\U00020000"), QStringLiteral("\u65e5\u672c"), QStringLiteral("\u3001"),
                            QStringLiteral("\U0001F600")};
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += kinds[(i * 7) % kinds.size()];
    return text;
}

// Words of Devanagari, Thai, Khmer, Myanmar and Tibetan, each now and then
// with an emoji after it, a flag after an emoji, a skin tone; parted by
// spaces, or run together (Thai and Khmer write no space between words).
QString scripts(int length, bool spaced = true)
{
    const QStringList words{QStringLiteral("\u0928\u092e\u0938\u094d\u0924\u0947"),
                            QStringLiteral("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35"),
                            QStringLiteral("\u179f\u17bd\u179f\u17d2\u178f\u17b8"),
                            QStringLiteral("\u1019\u1004\u103a\u1039\u1002\u101c\u102c"),
                            QStringLiteral("\u0f56\u0f40\u0fb2\u0f0b\u0f64\u0f72\u0f66\u0f0b"),
                            QStringLiteral("\u0915\u094d\u0937\u093f")};
    const QStringList after{QStringLiteral("\U0001F44D"), QString(), QStringLiteral("\U0001F600\U0001F1EB\U0001F1F7"),
                            QStringLiteral("\U0001F44D\U0001F3FD"), QString(), QStringLiteral("\U0001F1EF\U0001F1F5")};
    QString text;
    for (int i = 0; text.size() < length; ++i) {
        text += words[(i * 5) % words.size()] + after[(i * 7) % after.size()];
        if (spaced)
            text += u' ';
    }
    text.truncate(length);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.back() = u'.';
    return text;
}

// Where the cluster before and after a place end, by Unicode's rules as ICU
// applies them (the yardstick: Qt's own finder splits an emoji in some
// scripts).
int clusterBefore(const QString& text, int at)
{
    return int(Clusters::previous(text, at));
}
int clusterAfter(const QString& text, int at)
{
    return int(Clusters::next(text, at));
}

// The text as the plain string the edits are also made to.
struct Model {
    QString text;
    int anchor = 0;
    int position = 0;

    int start() const { return qMin(anchor, position); }
    int end() const { return qMax(anchor, position); }
    void replace(const QString& with)
    {
        text = text.left(start()) + with + text.mid(end());
        position = anchor = start() + int(with.size());
    }
};

// Where the first difference is, for a failure to show.
QString firstDifference(const QString& got, const QString& wanted)
{
    qsizetype at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
        ++at;
    const auto show = [](const QString& s, qsizetype at) {
        QString part = s.mid(qMax<qsizetype>(0, at - 8), 20);
        return QString::fromLatin1(part.toUtf8().toPercentEncoding(" "));
    };
    return QStringLiteral("at %1 of %2/%3: got \"%4\" wanted \"%5\"")
        .arg(at)
        .arg(got.size())
        .arg(wanted.size())
        .arg(show(got, at), show(wanted, at));
}

// The document positions where a block begins after a soft break.
QList<int> breaksOf(const QTextDocument* document)
{
    QList<int> starts;
    for (QTextBlock b = document->firstBlock().next(); b.isValid(); b = b.next())
        if (SoftBreaks::isSoft(b.blockFormat()))
            starts.append(b.position());
    return starts;
}

int longestBlock(const QTextDocument* document)
{
    int longest = 0;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        longest = qMax(longest, b.length() - 1);
    return longest;
}

// One paragraph longer than a block holds, English then Hebrew (or the
// reverse): its piece after the first soft break starts in the other script.
QString inTwoScripts(bool hebrewFirst)
{
    QString hebrew;
    while (hebrew.size() < SoftBreaks::limits().longest)
        hebrew += QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd ");
    hebrew.truncate(SoftBreaks::limits().longest);
    hebrew.back() = QChar(0x05d0);
    QString english = words(SoftBreaks::limits().longest, 3);
    english.back() = u'w';
    const QString first = hebrewFirst ? hebrew : english;
    const QString second = hebrewFirst ? english.left(400) : hebrew.left(400);
    return first + u' ' + second;
}

// Rows of one long paragraph held in pieces, in each multi-line editor: words,
// and ideographs with nowhere to end a line.
void paragraphsHeldInPieces()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
        QTest::addRow("%s, words", qPrintable(kind)) << kind << words(SoftBreaks::limits().longest + scaled(400), 5);
        QTest::addRow("%s, ideographs", qPrintable(kind)) << kind << ideographs(3 * SoftBreaks::limits().longestRun);
    }
}

} // namespace

class TestTextEntry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Theme::instance().setPreferredDark(true);
        // Every break reached with texts of tens of characters; one test
        // keeps the real sizes.
        SoftBreaks::setLimits(smallLimits());
    }
    void cleanupTestCase()
    {
        SoftBreaks::setLimits({});
    }

    void piecesAreCutWhereTheLimitsSay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("lengths"); // of the blocks
        QTest::addColumn<QString>("stands");     // what each break stands for
        // Words parted by spaces: a break in place of the first space at or
        // past the longest from the block's start.
        QTest::newRow("words") << QStringLiteral("abcd ").repeated(40) << QList<int>{64, 64, 64, 5} << QStringLiteral(" ");
        // A run with a place to end a line between any two characters: a
        // run's piece each, the last no longer than the longest run.
        QTest::newRow("ideographs") << ideographs(100) << QList<int>{24, 24, 24, 28} << QString();
        // A token, with nowhere to end a line: shorter pieces.
        QTest::newRow("a token") << token(100) << QList<int>{12, 12, 12, 12, 12, 12, 28} << QString();
        QTest::newRow("no longer than a run") << ideographs(32) << QList<int>{32} << QString();
        QTest::newRow("words no longer than the longest") << QStringLiteral("abcd ").repeated(13).left(64) << QList<int>{64}
                                                          << QString();
    }
    void piecesAreCutWhereTheLimitsSay()
    {
        // The text layer's pieces, read directly: where the breaks are, what
        // each stands for, in the layer and in an editor alike.
        QFETCH(QString, text);
        QFETCH(QList<int>, lengths);
        QFETCH(QString, stands);
        const SoftBreaks::Broken broken = SoftBreaks::broken(text, SoftBreaks::Within::anywhere);
        QList<int> cut;
        for (const QString& piece : broken.text.split(u'\n'))
            cut.append(int(piece.size()));
        QCOMPARE(cut, lengths);
        for (const auto& [at, replaced] : broken.soft)
            QCOMPARE(replaced, stands);
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            Editor editor(kind);
            editor.setText(text);
            QCOMPARE(editor.text(), text);
            QList<int> held;
            for (QTextBlock b = editor.document()->begin(); b.isValid(); b = b.next()) {
                held.append(b.length() - 1);
                if (b.position() > 0) {
                    QVERIFY(SoftBreaks::isSoft(b.blockFormat()));
                    QCOMPARE(SoftBreaks::replaced(b.blockFormat()), stands);
                }
            }
            QCOMPARE(held, lengths);
        }
    }

    void runsOfEveryScriptAreCutBetweenClusters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Indic and Thai words with emoji") << scripts(400);
        QTest::newRow("Thai and Khmer run together, emoji and flags") << scripts(400, false);
        QTest::newRow("flags after an emoji") << QStringLiteral("\U0001F600") + QStringLiteral("\U0001F1EB\U0001F1F7").repeated(60);
        QTest::newRow("clusters of every kind") << clusters(400);
    }
    void runsOfEveryScriptAreCutBetweenClusters()
    {
        QFETCH(QString, text);
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            Editor editor(kind);
            editor.setText(text);
            QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
            QTextDocument* document = editor.document();
            QVERIFY(document->blockCount() > 2);
            QVERIFY(longestBlock(document) <= SoftBreaks::limits().longest + 16); // a space past it
            for (QTextBlock b = document->firstBlock().next(); b.isValid(); b = b.next()) {
                const int at = SoftBreaks::textPosition(document, b.position());
                QVERIFY2(Clusters::isBoundary(text, at), qPrintable(QStringLiteral("a break inside a cluster at %1").arg(at)));
            }
        }
    }

    void theLimitsHoldAtTheirRealSizes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("field") << QStringLiteral("field");
        QTest::newRow("plain") << QStringLiteral("plain");
    }
    void theLimitsHoldAtTheirRealSizes()
    {
        // The app's own sizes: words, a run of ideographs, a token and a run
        // of every kind of cluster held in pieces no longer than they allow,
        // each break between clusters; typing and Backspace at a break,
        // undone and redone, read back exactly.
        const RealLimits sizes;
        QFETCH(QString, kind);
        const SoftBreaks::Limits real;
        const QString text = words(real.longest + 400, 3) + ideographs(3 * real.longestRun) + u' ' +
                             token(real.longest + 1500) + u'\n' + clusters(2 * real.longestRun) + scripts(real.longestRun, false);
        Editor editor(kind);
        editor.widget()->show();
        editor.widget()->setFocus();
        editor.setText(text);
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
        QTextDocument* document = editor.document();
        QVERIFY(document->blockCount() > 8);
        QVERIFY(longestBlock(document) <= real.longest + 16); // a space past it
        int soft = 0;
        for (QTextBlock b = document->firstBlock().next(); b.isValid(); b = b.next()) {
            const int at = SoftBreaks::textPosition(document, b.position());
            QVERIFY2(Clusters::isBoundary(text, at), qPrintable(QStringLiteral("a break inside a cluster at %1").arg(at)));
            if (!SoftBreaks::isSoft(b.blockFormat()))
                continue;
            ++soft;
            const QString stands = SoftBreaks::replaced(b.blockFormat());
            if (!stands.isEmpty()) // in place of the first space past the longest
                QVERIFY(b.previous().length() - 1 >= real.longest);
        }
        QCOMPARE(soft, document->blockCount() - 2);
        const int start = breaksOf(document).value(0);
        QTextCursor cursor(document);
        cursor.setPosition(start - 1);
        editor.setCursor(cursor);
        const int at = SoftBreaks::textPosition(document, start - 1);
        type(editor.widget(), QStringLiteral("xy"));
        QTest::keyClick(editor.widget(), Qt::Key_Right);
        QTest::keyClick(editor.widget(), Qt::Key_Backspace);
        const QString edited = text.left(at) + QStringLiteral("xy") + text.mid(at + 1);
        QVERIFY2(editor.text() == edited, qPrintable(firstDifference(editor.text(), edited)));
        QCoreApplication::processEvents();
        while (document->isUndoAvailable())
            editor.undo();
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
        while (document->isRedoAvailable())
            editor.redo();
        QVERIFY2(editor.text() == edited, qPrintable(firstDifference(editor.text(), edited)));
    }

    void blankLinesAreKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("kit field") << QStringLiteral("ink field");
        QTest::newRow("composer's field") << QStringLiteral("field");
        QTest::newRow("plain-text editor") << QStringLiteral("plain");
    }
    void blankLinesAreKept()
    {
        // Each Return starts a paragraph, an empty one included: the field
        // formats its paragraphs, and Qt would answer Return in an empty one
        // with a changed format and no paragraph.
        QFETCH(QString, kind);
        std::unique_ptr<InkField> ink;
        std::unique_ptr<Editor> editor;
        QWidget* entry = nullptr;
        std::function<QString()> text;
        if (kind == QStringLiteral("ink field")) {
            ink = std::make_unique<InkField>(QStringLiteral("Notes"), QStringLiteral("Write"), LineRange{2, 6});
            ink->show();
            entry = ink->entry();
            text = [&] { return ink->text(); };
        } else {
            editor = std::make_unique<Editor>(kind);
            editor->widget()->show();
            entry = editor->widget();
            text = [&] { return editor->text(); };
        }
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_A);
        QTest::keyClick(entry, Qt::Key_Return);
        QTest::keyClick(entry, Qt::Key_Return);
        QTest::keyClick(entry, Qt::Key_B);
        QCOMPARE(text(), QStringLiteral("a\n\nb"));
        QTest::keyClick(entry, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(entry, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(text(), QStringLiteral("a\n\nb\n\n"));
        QTest::keySequence(entry, QKeySequence::SelectAll);
        QTest::keyClick(entry, Qt::Key_Delete);
        QCOMPARE(text(), QString());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(text(), QStringLiteral("\n\n\n"));
        QTest::keySequence(entry, QKeySequence::Undo);
        QVERIFY(text().size() < 3);
    }

    void editsAtABreakReadAsAPlainString_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("offset"); // from the start of the block after a break
        const QList<std::pair<QString, QList<int>>> sequences{
            {QStringLiteral("Return, Backspace"), {Qt::Key_Return, Qt::Key_Backspace}},
            {QStringLiteral("Return, Return, Backspace, Backspace"),
             {Qt::Key_Return, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Backspace}},
            {QStringLiteral("Return, Left, Delete"), {Qt::Key_Return, Qt::Key_Left, Qt::Key_Delete}},
            {QStringLiteral("Backspace, Return"), {Qt::Key_Backspace, Qt::Key_Return}},
            {QStringLiteral("Left, Delete, Return, Backspace"),
             {Qt::Key_Left, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Backspace}},
            {QStringLiteral("Delete, Return, Backspace"), {Qt::Key_Delete, Qt::Key_Return, Qt::Key_Backspace}},
        };
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")})
            for (const auto& [name, keys] : sequences)
                for (const int offset : {0, -1, 1})
                    QTest::addRow("%s: %s at %d", qPrintable(kind), qPrintable(name), offset) << kind << keys << offset;
    }
    void editsAtABreakReadAsAPlainString()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, keys);
        QFETCH(int, offset);
        const QString text = words(SoftBreaks::limits().longest + scaled(400), 3) + ideographs(SoftBreaks::limits().longest + scaled(400)) +
                             token(SoftBreaks::limits().longest + scaled(1500));
        Editor editor(kind);
        editor.setText(text);
        QCOMPARE(editor.text(), text);
        const QList<int> all = breaksOf(editor.document());
        QVERIFY(all.size() >= 3);
        // In place of a space, in the ideographs, in the token.
        const QList<int> breaks{all.first(), all[1], all.last()};
        for (const int at : breaks) {
            editor.setText(text);
            QTextCursor cursor(editor.document());
            cursor.setPosition(at + offset);
            editor.setCursor(cursor);
            Model model{text};
            model.anchor = model.position = SoftBreaks::textPosition(editor.document(), at + offset);
            for (const int key : keys) {
                QTest::keyClick(editor.widget(), Qt::Key(key));
                const int p = model.position;
                if (key == Qt::Key_Return) {
                    model.replace(QStringLiteral("\n"));
                } else if (key == Qt::Key_Backspace && p > 0) {
                    model.text.remove(p - 1, 1);
                    model.anchor = model.position = p - 1;
                } else if (key == Qt::Key_Delete) {
                    model.text.remove(p, 1);
                } else if (key == Qt::Key_Left) {
                    model.anchor = model.position = qMax(0, p - 1);
                }
                QVERIFY2(editor.text() == model.text, qPrintable(firstDifference(editor.text(), model.text)));
                QCOMPARE(SoftBreaks::textPosition(editor.document(), editor.cursor().position()), model.position);
            }
        }
    }

    void breakCharactersPastedAfterABreakReadAsLineBreaks()
    {
        // U+FDD0 and U+FDD1 start a block in Qt as a line break does, and
        // read back as one, never as the space a break stands for.
        const QString text = words(SoftBreaks::limits().longest + scaled(400), 1);
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            Editor editor(kind);
            editor.setText(text);
            const int at = breaksOf(editor.document()).value(0);
            QVERIFY(at > 0);
            for (const QString& pasted : {QStringLiteral("\ufdd0"), QStringLiteral("\ufdd1"), QStringLiteral("x\u2029y")}) {
                editor.setText(text);
                QTextCursor cursor(editor.document());
                cursor.setPosition(at);
                editor.setCursor(cursor);
                setClipboard(pasted);
                QTest::keySequence(editor.widget(), QKeySequence::Paste);
                QCOMPARE(editor.text(), text.left(at) + asRead(pasted) + text.mid(at));
            }
            // What the reader types stays as typed: a no-break space and a
            // line separator are not read as a space and a line break.
            editor.setText(QStringLiteral("a\u00a0b\u2028c"));
            QCOMPARE(editor.text(), QStringLiteral("a\u00a0b\u2028c"));
        }
    }

    void anInputMethodsCommitKeepsTheBreaks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("field") << QStringLiteral("field");
        QTest::newRow("plain") << QStringLiteral("plain");
    }
    void anInputMethodsCommitKeepsTheBreaks()
    {
        // Qt marks the whole paragraph changed with a commit, the break at
        // its end included: that break read back as a line break.
        QFETCH(QString, kind);
        const QString text = words(SoftBreaks::limits().longest + scaled(400), 7) + ideographs(3 * SoftBreaks::limits().longestRun);
        Editor editor(kind);
        editor.widget()->show();
        editor.widget()->setFocus();
        editor.setText(text);
        QVERIFY(breaksOf(editor.document()).size() >= 3);
        QTextCursor cursor(editor.document());
        cursor.setPosition(20);
        editor.setCursor(cursor);
        // Composed, then committed, as an input method does.
        QInputMethodEvent composing(QStringLiteral("\u306b\u307b"), {});
        QApplication::sendEvent(editor.widget(), &composing);
        QCOMPARE(editor.text(), text);
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("\u65e5\u672c"));
        QApplication::sendEvent(editor.widget(), &committed);
        QString expected = text.left(20) + QStringLiteral("\u65e5\u672c") + text.mid(20);
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
        QCOMPARE(SoftBreaks::textPosition(editor.document(), editor.cursor().position()), 22);
        // One that replaces the two characters before the cursor.
        QInputMethodEvent replacing;
        replacing.setCommitString(QStringLiteral("\u8a9e"), -2, 2);
        QApplication::sendEvent(editor.widget(), &replacing);
        expected = text.left(20) + QStringLiteral("\u8a9e") + text.mid(20);
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
        QTest::keySequence(editor.widget(), QKeySequence::Undo);
        QTest::keySequence(editor.widget(), QKeySequence::Undo);
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
    }

    void returnOverABreakBetweenCharactersStartsAParagraph_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::newRow("field, Return") << QStringLiteral("field") << int(Qt::Key_Return);
        QTest::newRow("field, a letter") << QStringLiteral("field") << int(Qt::Key_X);
        QTest::newRow("plain, Return") << QStringLiteral("plain") << int(Qt::Key_Return);
        QTest::newRow("plain, a letter") << QStringLiteral("plain") << int(Qt::Key_X);
    }
    void returnOverABreakBetweenCharactersStartsAParagraph()
    {
        // The random walk's find: a selection of only a break between two
        // ideographs (nothing of the text), replaced by Return, was told as
        // one character changed in place, and the new paragraph took the
        // break's mark: it read back as nothing.
        QFETCH(QString, kind);
        QFETCH(int, key);
        const QString text = ideographs(3 * SoftBreaks::limits().longestRun);
        Editor editor(kind);
        editor.setText(text);
        const int start = breaksOf(editor.document()).value(0);
        QVERIFY(start > 0);
        QVERIFY(SoftBreaks::replaced(editor.document()->findBlock(start).blockFormat()).isEmpty());
        const int at = SoftBreaks::textPosition(editor.document(), start);
        QTextCursor cursor(editor.document());
        cursor.setPosition(start - 1);
        cursor.setPosition(start, QTextCursor::KeepAnchor);
        editor.setCursor(cursor);
        QTest::keyClick(editor.widget(), Qt::Key(key));
        const QString expected = text.left(at) + (key == Qt::Key_Return ? u'\n' : u'x') + text.mid(at);
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
        QCOMPARE(SoftBreaks::textPosition(editor.document(), editor.cursor().position()), at + 1);
        QTest::keySequence(editor.widget(), QKeySequence::Undo);
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
    }

    void anEditJoiningClustersAcrossABreakTakesItOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("edit");
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            QTest::addRow("%s, the end of a family selected and taken back before a break", qPrintable(kind))
                << kind << QStringLiteral("backspace");
            for (const QString& edit : {QStringLiteral("type"), QStringLiteral("paste"), QStringLiteral("compose")})
                QTest::addRow("%s, a mark put after a break (%s)", qPrintable(kind), qPrintable(edit)) << kind << edit;
        }
    }
    void anEditJoiningClustersAcrossABreakTakesItOut()
    {
        // The random walk's find: Backspace over a family's last emoji
        // selected (Backspace alone takes the whole family) leaves its
        // joiner before the break, which joins it to the next family; a
        // mark typed, pasted or composed after a break belongs to
        // the emoji before it. Either way the break would show one cluster
        // in two pieces.
        QFETCH(QString, kind);
        QFETCH(QString, edit);
        const bool backspace = edit == QStringLiteral("backspace");
        QString families;
        while (families.size() < 3 * SoftBreaks::limits().longestRun)
            families += QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
        Editor editor(kind);
        editor.widget()->show();
        editor.widget()->setFocus();
        editor.setText(families);
        QTextDocument* document = editor.document();
        const int start = breaksOf(document).value(0);
        QVERIFY(start > 0);
        QVERIFY(SoftBreaks::replaced(document->findBlock(start).blockFormat()).isEmpty());
        const int at = SoftBreaks::textPosition(document, start);
        QTextCursor cursor(document);
        if (backspace) {
            cursor.setPosition(start - 3);
            cursor.setPosition(start - 1, QTextCursor::KeepAnchor);
        } else {
            cursor.setPosition(start);
        }
        editor.setCursor(cursor);
        QString expected;
        if (backspace) {
            QTest::keyClick(editor.widget(), Qt::Key_Backspace);
            expected = families.left(at - 2) + families.mid(at);
        } else {
            const QString mark = QStringLiteral("\u0301");
            if (edit == QStringLiteral("type")) {
                type(editor.widget(), mark);
            } else if (edit == QStringLiteral("paste")) {
                setClipboard(mark);
                QTest::keySequence(editor.widget(), QKeySequence::Paste);
            } else {
                QInputMethodEvent committed;
                committed.setCommitString(mark);
                QApplication::sendEvent(editor.widget(), &committed);
            }
            expected = families.left(at) + mark + families.mid(at);
        }
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
        QCoreApplication::processEvents(); // the keeper's pass after an edit
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
        for (const int b : breaksOf(document))
            QVERIFY2(Clusters::isBoundary(expected, SoftBreaks::textPosition(document, b)),
                     qPrintable(QStringLiteral("a break inside a cluster at %1").arg(b)));
        QVERIFY(longestBlock(document) <= SoftBreaks::limits().longestRun);
        // One Undo takes back the edit with the break it took out.
        QTest::keySequence(editor.widget(), QKeySequence::Undo);
        QVERIFY2(editor.text() == families, qPrintable(firstDifference(editor.text(), families)));
        QCOMPARE(breaksOf(document).value(0), start);
    }

    void aKeyThatMakesABlockTooLongIsUndoneInOneStep_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            QTest::addRow("%s, a token", qPrintable(kind)) << kind << token(SoftBreaks::limits().longestRun) << QStringLiteral("x");
            QTest::addRow("%s, ideographs", qPrintable(kind))
                << kind << ideographs(SoftBreaks::limits().longestRun) << QStringLiteral("x");
            // Words are broken at a space past the longest.
            QString longest = words(SoftBreaks::limits().longest, 3);
            longest.back() = u'w';
            QTest::addRow("%s, words", qPrintable(kind)) << kind << longest << QStringLiteral(" ");
        }
    }
    void aKeyThatMakesABlockTooLongIsUndoneInOneStep()
    {
        // The key lands in a block as long as one may be held: the block is
        // broken with it, and one Undo takes back both. (The breaking was a
        // step of its own after the key: the first Undo took back only the
        // breaking, and nothing changed to see.)
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, key);
        Editor editor(kind);
        editor.widget()->show();
        editor.widget()->setFocus();
        editor.setText(text);
        QTextDocument* document = editor.document();
        QCOMPARE(document->blockCount(), 1);
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        editor.setCursor(end);
        type(editor.widget(), key);
        QCoreApplication::processEvents(); // any pass of the keeper's after an edit
        const QString typed = text + key;
        QVERIFY2(editor.text() == typed, qPrintable(firstDifference(editor.text(), typed)));
        QVERIFY(document->blockCount() > 1);
        QCOMPARE(SoftBreaks::textPosition(document, editor.cursor().position()), typed.size());
        QTest::keySequence(editor.widget(), QKeySequence::Undo);
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
        QCOMPARE(document->blockCount(), 1);
        // One Redo brings back the key with its breaking.
        QTest::keySequence(editor.widget(), QKeySequence::Redo);
        QVERIFY2(editor.text() == typed, qPrintable(firstDifference(editor.text(), typed)));
        QVERIFY(document->blockCount() > 1);
    }

    void eachDeleteIsAStepOfItsOwn_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain"), QStringLiteral("bare field"),
                                    QStringLiteral("bare plain")})
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void eachDeleteIsAStepOfItsOwn()
    {
        // An accent typed after a letter lies apart from it in Qt's store of
        // text. Qt joins a Delete's removal to the last Delete's step when
        // the two lie side by side there: the letter joined the step before
        // and the accent made one of its own, so one Undo brought back only
        // the accent, the letter lost with the earlier key's step. In the
        // kit's editors each key is one step, undone whole, the caret where
        // the key left it.
        QFETCH(QString, kind);
        Editor editor(kind);
        QWidget* widget = editor.widget();
        widget->show();
        widget->setFocus();
        editor.setText(QStringLiteral("xe!"));
        QTextCursor cursor(editor.document());
        cursor.setPosition(2);
        editor.setCursor(cursor);
        type(widget, QStringLiteral("\u0301"));
        const QString accented = QStringLiteral("xe\u0301!");
        QCOMPARE(editor.text(), accented);
        QTest::keyClick(widget, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(widget, Qt::Key_Delete);
        QTest::keyClick(widget, Qt::Key_Delete);
        QCOMPARE(editor.text(), QStringLiteral("!"));
        if (kind.startsWith(QStringLiteral("bare")))
            QEXPECT_FAIL("", "Qt 6.4 joins part of the second Delete's removal to the first's step", Abort);
        editor.undo();
        // The caret after what came back, as after any Undo of Qt's.
        QCOMPARE(editor.text(), QStringLiteral("e\u0301!"));
        QCOMPARE(editor.cursor().position(), 2);
        editor.undo();
        QCOMPARE(editor.text(), accented);
        QCOMPARE(editor.cursor().position(), 1);
        editor.redo();
        editor.redo();
        QCOMPARE(editor.text(), QStringLiteral("!"));
    }

    void backspaceAndDeleteTakeWholeClusters_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cluster");
        QTest::addColumn<bool>("forward");
        const QList<std::pair<const char*, QString>> clusters{
            {"flags", QStringLiteral("\U0001F1EF\U0001F1F5")},
            {"a thumb with a skin tone", QStringLiteral("\U0001F44D\U0001F3FD")},
            {"a family", QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467")},
            {"a letter with two marks", QStringLiteral("a\u0323\u0302")},
            {"an ideograph beyond the first plane", QStringLiteral("\U00020000")}};
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            for (const auto& [name, cluster] : clusters) {
                QTest::addRow("%s, %s, Backspace", qPrintable(kind), name) << kind << cluster << false;
                QTest::addRow("%s, %s, Delete", qPrintable(kind), name) << kind << cluster << true;
            }
        }
    }
    void backspaceAndDeleteTakeWholeClusters()
    {
        // Twice in a run of one kind of cluster, from its middle: two whole
        // clusters go, never a part of one (half a flag, a lone surrogate, a
        // letter without its marks); each comes back with an Undo.
        QFETCH(QString, kind);
        QFETCH(QString, cluster);
        QFETCH(bool, forward);
        Editor editor(kind);
        QWidget* widget = editor.widget();
        widget->show();
        widget->setFocus();
        const QString text = u'a' + cluster.repeated(4) + u'b';
        editor.setText(text);
        QTextCursor cursor(editor.document());
        cursor.setPosition(1 + 2 * int(cluster.size()));
        editor.setCursor(cursor);
        QTest::keyClick(widget, forward ? Qt::Key_Delete : Qt::Key_Backspace);
        const QString once = u'a' + cluster.repeated(3) + u'b';
        QVERIFY2(editor.text() == once, qPrintable(firstDifference(editor.text(), once)));
        QTest::keyClick(widget, forward ? Qt::Key_Delete : Qt::Key_Backspace);
        const QString twice = u'a' + cluster.repeated(2) + u'b';
        QVERIFY2(editor.text() == twice, qPrintable(firstDifference(editor.text(), twice)));
        QCOMPARE(SoftBreaks::textPosition(editor.document(), editor.cursor().position()),
                 forward ? 1 + 2 * int(cluster.size()) : 1);
        editor.undo();
        QVERIFY2(editor.text() == once, qPrintable(firstDifference(editor.text(), once)));
        editor.undo();
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
    }

    void keysBesideAnEmojiTakeWholeCharacters_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        const QList<std::pair<const char*, QString>> texts{
            {"Hindi", QStringLiteral("\u0928\u092e\u0938\u094d\u0924\u0947 \U0001F44D")},
            {"Thai", QStringLiteral("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35 \U0001F44D")},
            {"Khmer", QStringLiteral("\u179f\u17bd\u179f\u17d2\u178f\u17b8 \U0001F600")},
            {"Myanmar", QStringLiteral("\u1019\u1004\u103a\u1039\u1002\u101c\u102c\u1015\u102b \U0001F44D\U0001F3FD")},
            {"Tibetan", QStringLiteral("\u0f56\u0f40\u0fb2\u0f0b\u0f64\u0f72\u0f66\u0f0b \U0001F600")},
            {"Thai, an emoji with no space", QStringLiteral("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\U0001F600")},
            {"Hindi, a family", QStringLiteral("\u0928\u092e\u0938\u094d\u0924\u0947 \U0001F469\u200D\U0001F469\u200D\U0001F467")},
            {"a flag after an emoji", QStringLiteral("I love \U0001F600\U0001F1EB\U0001F1F7")},
            {"Thai, a flag after an emoji", QStringLiteral("\u0e2a\u0e27\u0e31\u0e2a\U0001F600\U0001F1EB\U0001F1F7")}};
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")})
            for (const auto& [name, text] : texts)
                QTest::addRow("%s, %s", qPrintable(kind), name) << kind << text;
    }
    void keysBesideAnEmojiTakeWholeCharacters()
    {
        // Qt's finder of clusters split an emoji after Devanagari, Thai,
        // Khmer, Myanmar or Tibetan text, and a flag after an emoji: End,
        // Backspace left half of it, sent as a "?". Each key takes or passes
        // one whole cluster as Unicode's rules find it.
        QFETCH(QString, kind);
        QFETCH(QString, text);
        Editor editor(kind);
        QWidget* widget = editor.widget();
        widget->show();
        widget->setFocus();
        editor.setText(text);
        const int end = int(text.size());
        const int last = clusterBefore(text, end);
        QVERIFY(last < end - 1);

        // End, then Left and Right, pass the last cluster whole.
        QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(widget, Qt::Key_Left);
        QCOMPARE(editor.cursor().position(), last);
        QTest::keyClick(widget, Qt::Key_Right);
        QCOMPARE(editor.cursor().position(), end);

        // Backspace takes it, and what is typed next follows the rest.
        QTest::keyClick(widget, Qt::Key_Backspace);
        QVERIFY2(editor.text() == text.left(last), qPrintable(firstDifference(editor.text(), text.left(last))));
        type(widget, QStringLiteral("ok"));
        const QString typed = text.left(last) + QStringLiteral("ok");
        QVERIFY2(editor.text() == typed, qPrintable(firstDifference(editor.text(), typed)));
        QVERIFY(!Clusters::hasLoneSurrogate(editor.text()));
        while (editor.document()->isUndoAvailable())
            editor.undo();
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));

        // Delete before it takes it whole too.
        QTextCursor cursor(editor.document());
        cursor.setPosition(last);
        editor.setCursor(cursor);
        QTest::keyClick(widget, Qt::Key_Delete);
        QVERIFY2(editor.text() == text.left(last), qPrintable(firstDifference(editor.text(), text.left(last))));
        editor.undo();
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
    }

    void halfACharacterIsNeverReadOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("field") << QStringLiteral("field");
        QTest::newRow("plain") << QStringLiteral("plain");
    }
    void halfACharacterIsNeverReadOut()
    {
        // However half of a character got into the editor (an input method
        // replacing part of one, a program's accessible edit), the text the
        // editor gives out to be kept, sent or copied has whole characters.
        QFETCH(QString, kind);
        Editor editor(kind);
        editor.widget()->show();
        editor.setText(QStringLiteral("ab\U0001F44D"));
        QTextCursor cursor(editor.document());
        cursor.setPosition(1);
        cursor.insertText(QString(QChar(0xd83d)));
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(cursor.position() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QCOMPARE(editor.document()->toPlainText().size(), 4);
        QCOMPARE(editor.text(), QStringLiteral("ab"));
        cursor.select(QTextCursor::Document);
        editor.setCursor(cursor);
        QTest::keySequence(editor.widget(), QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab"));
        QCOMPARE(Clusters::withoutLoneSurrogates(u"\xdc00x\xd800"), QStringLiteral("x"));
        QCOMPARE(Clusters::withoutLoneSurrogates(u"\U0001F600"), QStringLiteral("\U0001F600"));
    }

    void typingOverASelectionAcrossABreakIsRedoneWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            const QList<std::pair<const char*, QString>> texts{
                {"words", words(2 * SoftBreaks::limits().longest + 20, 5)},
                {"ideographs", ideographs(3 * SoftBreaks::limits().longestRun)},
                {"Thai run together", scripts(3 * SoftBreaks::limits().longestRun, false)}};
            for (const auto& [name, text] : texts) {
                QTest::addRow("%s, %s, keys", qPrintable(kind), name) << kind << text << QStringLiteral("keys")
                                                                     << QStringLiteral("xy");
                QTest::addRow("%s, %s, commits", qPrintable(kind), name) << kind << text << QStringLiteral("commits")
                                                                        << QStringLiteral("xy");
                QTest::addRow("%s, %s, a letter and a mark", qPrintable(kind), name)
                    << kind << text << QStringLiteral("keys") << QStringLiteral("e\u0301");
                // Each letter composed, then committed before the event loop
                // turns, and undone and redone with the keys.
                QTest::addRow("%s, %s, composed", qPrintable(kind), name) << kind << text << QStringLiteral("composed")
                                                                         << QStringLiteral("xy");
            }
        }
    }
    void typingOverASelectionAcrossABreakIsRedoneWhole()
    {
        // Letters typed over a selection across a soft break, undone whole
        // and redone whole: every letter comes back (only the first did).
        // Composed by an input method, each letter goes in by two events
        // that may come in one turn of the event loop (none came back).
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, how);
        QFETCH(QString, typed);
        Editor editor(kind);
        QWidget* widget = editor.widget();
        widget->show();
        widget->setFocus();
        // Selections across the break, or up to it from either side.
        for (const auto& [from, to] : QList<std::pair<int, int>>{{-3, 3}, {-3, 0}, {0, 3}, {3, -3}}) {
        editor.setText(text);
        QTextDocument* document = editor.document();
        const int start = breaksOf(document).value(0);
        QVERIFY(start > 3);
        QTextCursor cursor(document);
        cursor.setPosition(start + from);
        cursor.setPosition(start + to, QTextCursor::KeepAnchor);
        editor.setCursor(cursor);
        Model model{text};
        model.anchor = SoftBreaks::textPosition(document, start + from);
        model.position = SoftBreaks::textPosition(document, start + to);
        for (const QChar c : typed) {
            if (how == QStringLiteral("keys")) {
                type(widget, QString(c));
            } else {
                if (how == QStringLiteral("composed")) {
                    QInputMethodEvent composing(QString(c), {});
                    QApplication::sendEvent(widget, &composing);
                }
                QInputMethodEvent committed;
                committed.setCommitString(QString(c));
                QApplication::sendEvent(widget, &committed);
            }
            model.replace(QString(c));
            QCoreApplication::processEvents(); // the keeper's pass after an edit, as between two keys
        }
        QVERIFY2(editor.text() == model.text, qPrintable(firstDifference(editor.text(), model.text)));
        const bool byKeys = how == QStringLiteral("composed");
        while (document->isUndoAvailable())
            byKeys ? QTest::keySequence(widget, QKeySequence::Undo) : editor.undo();
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
        while (document->isRedoAvailable())
            byKeys ? QTest::keySequence(widget, QKeySequence::Redo) : editor.redo();
        QVERIFY2(editor.text() == model.text,
                 qPrintable(QStringLiteral("%1 to %2: ").arg(from).arg(to) + firstDifference(editor.text(), model.text)));
        }
    }

    void lettersTypedAtABreakAreUndoneTogether_data()
    {
        paragraphsHeldInPieces();
    }
    void lettersTypedAtABreakAreUndoneTogether()
    {
        // Typing just before a soft break goes in through the keeper, a key
        // at a time: one Undo takes the word back, as Qt joins typing.
        QFETCH(QString, kind);
        QFETCH(QString, text);
        Editor editor(kind);
        QWidget* widget = editor.widget();
        widget->show();
        widget->setFocus();
        editor.setText(text);
        QTextDocument* document = editor.document();
        const int start = breaksOf(document).value(0);
        QVERIFY(start > 0);
        QTextCursor cursor(document);
        cursor.setPosition(start - 1);
        editor.setCursor(cursor);
        const int at = SoftBreaks::textPosition(document, start - 1);
        type(widget, QStringLiteral("word"));
        const QString typed = text.left(at) + QStringLiteral("word") + text.mid(at);
        QVERIFY2(editor.text() == typed, qPrintable(firstDifference(editor.text(), typed)));
        QTest::keySequence(widget, QKeySequence::Undo);
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
        QCOMPARE(SoftBreaks::textPosition(document, editor.cursor().position()), at);
        QTest::keySequence(widget, QKeySequence::Redo);
        QVERIFY2(editor.text() == typed, qPrintable(firstDifference(editor.text(), typed)));
    }

    void aParagraphKeepsItsDirectionAcrossBreaks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hebrewFirst");
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            QTest::addRow("%s, English then Hebrew", qPrintable(kind)) << kind << false;
            QTest::addRow("%s, Hebrew then English", qPrintable(kind)) << kind << true;
        }
    }
    void aParagraphKeepsItsDirectionAcrossBreaks()
    {
        // The piece after a soft break starts in the other script: it is
        // drawn in the direction of its paragraph, not of its own first word.
        QFETCH(QString, kind);
        QFETCH(bool, hebrewFirst);
        const QString text = inTwoScripts(hebrewFirst);
        const Qt::LayoutDirection wanted = hebrewFirst ? Qt::RightToLeft : Qt::LeftToRight;
        Editor editor(kind);
        editor.widget()->show();
        editor.widget()->setFocus();
        const auto check = [&](const QString& what) {
            QTextDocument* document = editor.document();
            QVERIFY2(document->blockCount() >= 2, qPrintable(what));
            for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
                QVERIFY2(b.textDirection() == wanted,
                         qPrintable(QStringLiteral("%1: block at %2").arg(what).arg(b.position())));
        };
        editor.setText(text);
        QCOMPARE(editor.text(), text);
        check(QStringLiteral("set"));
        editor.setText(QString());
        setClipboard(text);
        QTest::keySequence(editor.widget(), QKeySequence::Paste);
        QCOMPARE(editor.text(), text);
        QCoreApplication::processEvents();
        check(QStringLiteral("pasted"));
    }

    void aShownParagraphKeepsItsDirectionAcrossBreaks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hebrewFirst");
        for (const QString& kind :
             {QStringLiteral("long text"), QStringLiteral("prose"), QStringLiteral("emphasised prose")}) {
            QTest::addRow("%s, English then Hebrew", qPrintable(kind)) << kind << false;
            QTest::addRow("%s, Hebrew then English", qPrintable(kind)) << kind << true;
        }
    }
    void aShownParagraphKeepsItsDirectionAcrossBreaks()
    {
        // Read-only long text and passage prose hold a long paragraph in
        // pieces too: each piece is drawn in its paragraph's direction, also
        // where emphasis makes a paragraph of many styled runs.
        QFETCH(QString, kind);
        QFETCH(bool, hebrewFirst);
        QString text = inTwoScripts(hebrewFirst) + QStringLiteral("\n") + inTwoScripts(!hebrewFirst);
        if (kind == QStringLiteral("emphasised prose")) {
            QStringList tokens = text.split(u' ');
            for (qsizetype i = 5; i < tokens.size(); i += 40)
                if (!tokens[i].isEmpty() && !tokens[i].contains(u'\n'))
                    tokens[i] = u'*' + tokens[i] + u'*';
            text = tokens.join(u' ');
        }
        std::unique_ptr<QWidget> widget;
        QTextDocument* document = nullptr;
        if (kind == QStringLiteral("long text")) {
            auto* shown = new LongText(text, Fonts::ui(14), Ink::proseDim);
            widget.reset(shown);
            document = shown->document();
        } else {
            auto* shown = new QTextEdit;
            shown->setReadOnly(true);
            widget.reset(shown);
            document = shown->document();
            Prose::fill(document, Prose::attributed(text));
        }
        widget->resize(480, 300);
        widget->show();
        QVERIFY(document->blockCount() >= 4);
        Qt::LayoutDirection wanted = hebrewFirst ? Qt::RightToLeft : Qt::LeftToRight;
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
            if (b.position() > 0 && !SoftBreaks::isSoft(b.blockFormat()))
                wanted = wanted == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft; // the second paragraph
            QVERIFY2(b.textDirection() == wanted, qPrintable(QStringLiteral("block at %1").arg(b.position())));
        }
    }

    void aLetterThatTurnsALongParagraphIsUndoneInOneStep_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("field") << QStringLiteral("field");
        QTest::newRow("plain") << QStringLiteral("plain");
    }
    void aLetterThatTurnsALongParagraphIsUndoneInOneStep()
    {
        // The first letter with a direction typed into a paragraph held in
        // several blocks turns them all, in the key's own step: one Undo
        // takes back the letter, the caret where it was (an Undo of the
        // turning alone changed nothing to see and put the caret at the end).
        QFETCH(QString, kind);
        const QString text = QStringLiteral("123 ") + words(3 * SoftBreaks::limits().longest, 5);
        Editor editor(kind);
        QWidget* widget = editor.widget();
        widget->show();
        widget->setFocus();
        editor.setText(text);
        QTextDocument* document = editor.document();
        QVERIFY(document->blockCount() >= 3);
        type(widget, QStringLiteral("\u05d0"));
        QCoreApplication::processEvents();
        QCOMPARE(editor.text(), QStringLiteral("\u05d0") + text);
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            QCOMPARE(b.textDirection(), Qt::RightToLeft);
        QTest::keySequence(widget, QKeySequence::Undo);
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
        QCOMPARE(editor.cursor().position(), 0);
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            QCOMPARE(b.textDirection(), Qt::LeftToRight);
    }

    void aDropGoesInAsDropped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("at"); // a text position
        QTest::addColumn<QString>("dropped");
        QString mixed = words(scaled(5000), 8) + ideographs(scaled(5000)) + words(scaled(3207), 9);
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            // One paragraph a little short of the longest, the drop in its
            // last lines making it too long.
            QTest::addRow("%s, into a paragraph's last lines", qPrintable(kind))
                << kind << words(SoftBreaks::limits().longest - 2, 4) << SoftBreaks::limits().longest - scaled(92)
                << words(scaled(300), 6);
            QTest::addRow("%s, a long mixed text into an empty editor", qPrintable(kind))
                << kind << QString() << 0 << mixed;
            QTest::addRow("%s, a long mixed text between long paragraphs", qPrintable(kind))
                << kind << words(SoftBreaks::limits().longest + scaled(700), 2) + QStringLiteral("\n") + ideographs(SoftBreaks::limits().longest)
                << SoftBreaks::limits().longest + scaled(700) + 1 + scaled(1000) << mixed;
            QTest::addRow("%s, ideographs at a break between two", qPrintable(kind))
                << kind << ideographs(3 * SoftBreaks::limits().longestRun) << SoftBreaks::limits().shortRun
                << QStringLiteral("\u65e5\u672c");
        }
    }
    void aDropGoesInAsDropped()
    {
        // Qt makes a drop in an edit block of its own: an insertion inside
        // it was told after the keeper's work, as the reader's, and its own
        // breaks were taken for the reader's line breaks; the cursor set
        // inside it was shown on lines not laid out (a crash).
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, at);
        QFETCH(QString, dropped);
        Editor editor(kind);
        editor.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.widget()));
        editor.setText(text);
        QTextDocument* document = editor.document();
        const int taken = dropText(editor, SoftBreaks::documentPosition(document, at), dropped);
        const QString expected = text.left(taken) + dropped + text.mid(taken);
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
        QCOMPARE(SoftBreaks::textPosition(document, editor.cursor().position()), taken + dropped.size());
        QCoreApplication::processEvents(); // any pass of the keeper's after an edit
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
        QVERIFY(longestBlock(document) <= SoftBreaks::limits().longest + 8); // a word past it
        // The reader goes on typing where the drop ended.
        type(editor.widget(), QStringLiteral("z"));
        const QString typed = expected.left(taken + dropped.size()) + u'z' + expected.mid(taken + dropped.size());
        QVERIFY2(editor.text() == typed, qPrintable(firstDifference(editor.text(), typed)));
        editor.undo();
        editor.undo();
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
        editor.redo();
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
    }

    void aLineBreakTakenBackAndUndoneIsKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("typeAtEnd");
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            QTest::addRow("%s, Backspace, typed at the end", qPrintable(kind))
                << kind << QList<int>{Qt::Key_Backspace} << true;
            QTest::addRow("%s, Backspace, typed in the first piece", qPrintable(kind))
                << kind << QList<int>{Qt::Key_Backspace} << false;
            QTest::addRow("%s, Left, Delete, typed at the end", qPrintable(kind))
                << kind << QList<int>{Qt::Key_Left, Qt::Key_Delete} << true;
        }
    }
    void aLineBreakTakenBackAndUndoneIsKept()
    {
        // One paragraph of ideographs held as two pieces; Return at the start
        // of the second, taken back, then undone: the break is back on screen
        // and stays in the text after a later edit.
        QFETCH(QString, kind);
        QFETCH(QList<int>, keys);
        QFETCH(bool, typeAtEnd);
        // Two pieces: the first as long as a run's piece, the second shorter.
        const QString text = ideographs(SoftBreaks::limits().shortRun + SoftBreaks::limits().longestRun / 2);
        Editor editor(kind);
        QWidget* widget = editor.widget();
        widget->show();
        widget->setFocus();
        setClipboard(text);
        QTest::keySequence(widget, QKeySequence::Paste);
        QCOMPARE(editor.text(), text);
        QCOMPARE(editor.document()->blockCount(), 2);
        QTest::keyClick(widget, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < SoftBreaks::limits().shortRun + 1; ++i)
            QTest::keyClick(widget, Qt::Key_Right);
        QTest::keyClick(widget, Qt::Key_Left);
        const int at = SoftBreaks::textPosition(editor.document(), editor.cursor().position());
        QCOMPARE(at, SoftBreaks::limits().shortRun);
        QTest::keyClick(widget, Qt::Key_Return);
        const QString broken = text.left(at) + u'\n' + text.mid(at);
        QVERIFY2(editor.text() == broken, qPrintable(firstDifference(editor.text(), broken)));
        for (const int key : keys)
            QTest::keyClick(widget, Qt::Key(key));
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
        QTest::keySequence(widget, QKeySequence::Undo);
        QVERIFY2(editor.text() == broken, qPrintable(firstDifference(editor.text(), broken)));
        QCoreApplication::processEvents();
        QString expected = broken;
        if (typeAtEnd) {
            QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
            type(widget, QStringLiteral("x"));
            expected += u'x';
        } else {
            QTextCursor cursor(editor.document());
            cursor.setPosition(SoftBreaks::documentPosition(editor.document(), 10));
            editor.setCursor(cursor);
            type(widget, QStringLiteral("x"));
            expected.insert(10, u'x');
        }
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
        QCoreApplication::processEvents();
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
    }

    void composingOverASelectionAcrossABreak_data()
    {
        paragraphsHeldInPieces();
    }
    void composingOverASelectionAcrossABreak()
    {
        // Composing over a selection takes it out; the commit then goes in
        // its place; undone whole and redone whole, each text is as it was.
        QFETCH(QString, kind);
        QFETCH(QString, text);
        Editor editor(kind);
        QWidget* widget = editor.widget();
        widget->show();
        widget->setFocus();
        editor.setText(text);
        QTextDocument* document = editor.document();
        const int start = breaksOf(document).value(0);
        QVERIFY(start > 0);
        QTextCursor cursor(document);
        cursor.setPosition(start - 5);
        cursor.setPosition(start + 5, QTextCursor::KeepAnchor);
        editor.setCursor(cursor);
        const int from = SoftBreaks::textPosition(document, start - 5);
        const int to = SoftBreaks::textPosition(document, start + 5);
        QInputMethodEvent composing(QStringLiteral("\u306b\u307b"), {});
        QApplication::sendEvent(widget, &composing);
        const QString removed = text.left(from) + text.mid(to);
        QVERIFY2(editor.text() == removed, qPrintable(firstDifference(editor.text(), removed)));
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("\u65e5\u672c"));
        QApplication::sendEvent(widget, &committed);
        const QString expected = text.left(from) + QStringLiteral("\u65e5\u672c") + text.mid(to);
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
        QCOMPARE(SoftBreaks::textPosition(document, editor.cursor().position()), from + 2);
        QCoreApplication::processEvents();
        while (document->isUndoAvailable())
            editor.undo();
        QVERIFY2(editor.text() == text, qPrintable(firstDifference(editor.text(), text)));
        while (document->isRedoAvailable())
            editor.redo();
        QVERIFY2(editor.text() == expected, qPrintable(firstDifference(editor.text(), expected)));
    }

    void editsAtAndAroundBreaksMatchAPlainString_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<QString>("first");
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain")}) {
            // 57 and 143 found a paragraph break read back as a space after
            // a break taken out of a cluster, and the caret carried past the
            // character such a break stood for; 263 a Backspace that came
            // before the keeper's pass after typing over a selection had
            // taken out a break inside a cluster (a flag and a vowel sign).
            for (const quint32 seed : {11u, 29u, 47u, 57u, 117u, 143u, 263u})
                QTest::addRow("%s, seed %u", qPrintable(kind), seed)
                    << kind << seed
                    << words(SoftBreaks::limits().longest + scaled(700), int(seed)) +
                           ideographs(SoftBreaks::limits().longest + scaled(2000)) + QStringLiteral("\n") +
                           token(SoftBreaks::limits().longest + scaled(1500)) + QStringLiteral(" ") +
                           words(SoftBreaks::limits().longest + scaled(50), 5) + QStringLiteral(" ") +
                           scripts(2 * SoftBreaks::limits().longest);
            // Runs without spaces held in many short blocks: ideographs, a
            // token, clusters of every kind, with a few words between.
            for (const quint32 seed : {5u, 71u})
                QTest::addRow("%s, runs without spaces, seed %u", qPrintable(kind), seed)
                    << kind << seed
                    << ideographs(4 * SoftBreaks::limits().longestRun + scaled(300)) + QStringLiteral(" ") +
                           clusters(3 * SoftBreaks::limits().longestRun) + QStringLiteral("\n") +
                           token(3 * SoftBreaks::limits().longestRun + scaled(77)) + words(scaled(700), 2) +
                           clusters(2 * SoftBreaks::limits().longestRun + 5) + ideographs(SoftBreaks::limits().longestRun + 1) +
                           QStringLiteral("\n") + scripts(3 * SoftBreaks::limits().longestRun, false);
        }
    }
    void editsAtAndAroundBreaksMatchAPlainString()
    {
        // A seeded random walk of edits, most of them at or next to a break:
        // after each, the text read back is the plain string the same edits
        // give, and the reader's cursor is at the same place in it. Undone
        // whole, the text is the first one again; redone, the last.
        QFETCH(QString, kind);
        QFETCH(quint32, seed);
        QFETCH(QString, first);
        QRandomGenerator random(seed);
        const auto pick = [&](int n) { return int(random.bounded(quint32(n))); };
        Editor editor(kind);
        QWidget* widget = editor.widget();
        widget->show();
        widget->setFocus();
        editor.setText(first);
        QCOMPARE(editor.text(), first);
        QVERIFY(breaksOf(editor.document()).size() >= 3);

        const QStringList typed{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(" "), QStringLiteral("\u65e5"),
                                QStringLiteral("\u3000"), QStringLiteral("\u00a0"), QStringLiteral("xy"),
                                QStringLiteral("\u0e01"), QStringLiteral("\u093f")};
        const QStringList pasted{QStringLiteral("x"), QStringLiteral(" "), QStringLiteral("\n"),
                                 QStringLiteral("p\r\nq"), QStringLiteral("\u65e5\u672c"), QStringLiteral("\u2028"),
                                 QStringLiteral("\ufdd0"), QStringLiteral("\ufdd1"), QStringLiteral("\u2029"),
                                 QStringLiteral(" \n "), QStringLiteral("\U0001F469\u200D\U0001F467"),
                                 QStringLiteral("o\u0308"), QStringLiteral("\U00020001\U00020002"),
                                 QStringLiteral("\u0928\u092e\u0938\u094d\u0924\u0947 \U0001F44D"),
                                 QStringLiteral("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\U0001F600"),
                                 QStringLiteral("\U0001F600\U0001F1EB\U0001F1F7"),
                                 QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5")};
        // What an input method commits in one go.
        const QStringList composed{QStringLiteral("\U0001F600"), QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467"),
                                   QStringLiteral("\U00020000"), QStringLiteral("u\u0308"), QStringLiteral("\u672c\u8a9e"),
                                   QStringLiteral("\u0915\u094d\u0937"), QStringLiteral("\U0001F44D\U0001F3FD"),
                                   QStringLiteral("\u0e01\u0e34")};
        Model model{first};
        QStringList log;
        const int steps = 260;
        for (int step = 0; step < steps; ++step) {
            QTextDocument* document = editor.document();
            const int end = document->characterCount() - 1;
            const QList<int> breaks = breaksOf(document);
            int at = !breaks.isEmpty() && pick(10) < 8 ? breaks[pick(int(breaks.size()))] + pick(5) - 2 : pick(end + 1);
            at = qBound(0, at, end);
            // A reader's cursor rests between clusters.
            const auto between = [&](int position) {
                const int t = SoftBreaks::textPosition(document, position);
                if (t >= model.text.size() || clusterBefore(model.text, t + 1) == t)
                    return position;
                return SoftBreaks::documentPosition(document, clusterBefore(model.text, t + 1));
            };
            QTextCursor cursor(document);
            cursor.setPosition(between(at));
            if (pick(10) < 3)
                cursor.setPosition(between(qBound(0, at + pick(13) - 6, end)), QTextCursor::KeepAnchor);
            editor.setCursor(cursor);
            model.anchor = SoftBreaks::textPosition(document, cursor.anchor());
            model.position = SoftBreaks::textPosition(document, cursor.position());
            const bool selection = model.anchor != model.position;

            QString did;
            switch (pick(15)) {
            case 0:
            case 1: {
                const QString keys = typed[pick(int(typed.size()))];
                did = QStringLiteral("type %1").arg(keys.size());
                type(widget, keys);
                model.replace(keys);
                break;
            }
            case 11: {
                const QString committed = composed[pick(int(composed.size()))];
                did = QStringLiteral("compose %1").arg(committed.size());
                QInputMethodEvent event;
                event.setCommitString(committed);
                QApplication::sendEvent(widget, &event);
                model.replace(committed);
                break;
            }
            case 2:
                did = QStringLiteral("return");
                QTest::keyClick(widget, Qt::Key_Return, pick(2) ? Qt::ShiftModifier : Qt::NoModifier);
                model.replace(QStringLiteral("\n"));
                break;
            case 3:
            case 4:
                did = QStringLiteral("backspace");
                QTest::keyClick(widget, Qt::Key_Backspace);
                if (selection) {
                    model.replace(QString());
                } else if (model.position > 0) {
                    // The cluster before, as Delete takes the one after.
                    const int from = clusterBefore(model.text, model.position);
                    model.text.remove(from, model.position - from);
                    model.anchor = model.position = from;
                }
                break;
            case 5:
            case 6:
                did = QStringLiteral("delete");
                QTest::keyClick(widget, Qt::Key_Delete);
                if (selection)
                    model.replace(QString());
                else
                    model.text.remove(model.position, clusterAfter(model.text, model.position) - model.position);
                break;
            case 7: {
                QString piece = pasted[pick(int(pasted.size()))];
                if (pick(20) == 0)
                    piece = pick(3) == 0   ? ideographs(scaled(1000 + pick(6000)))
                            : pick(2) == 0 ? clusters(scaled(1000 + pick(3000)))
                                           : words(scaled(3000 + pick(6000)), step);
                did = QStringLiteral("paste %1").arg(piece.size());
                setClipboard(piece);
                QTest::keySequence(widget, QKeySequence::Paste);
                model.replace(asRead(piece));
                break;
            }
            case 8:
                did = QStringLiteral("cut");
                QGuiApplication::clipboard()->clear();
                QTest::keySequence(widget, QKeySequence::Cut);
                if (selection) {
                    QCOMPARE(QGuiApplication::clipboard()->text(),
                             model.text.mid(model.start(), model.end() - model.start()));
                    model.replace(QString());
                }
                break;
            case 9:
                if (selection)
                    break;
                did = QStringLiteral("arrows");
                if (pick(2)) {
                    QTest::keyClick(widget, Qt::Key_Left);
                    model.anchor = model.position = clusterBefore(model.text, model.position);
                } else {
                    QTest::keyClick(widget, Qt::Key_Right);
                    model.anchor = model.position = clusterAfter(model.text, model.position);
                }
                break;
            case 12: {
                // Dragged in from another program, dropped where `at` is drawn.
                QString piece = pasted[pick(int(pasted.size()))];
                if (pick(8) == 0)
                    piece = pick(2) == 0 ? ideographs(scaled(1000 + pick(3000))) : words(scaled(3000 + pick(6000)), step);
                did = QStringLiteral("drop %1").arg(piece.size());
                model.anchor = model.position = dropText(editor, between(at), piece);
                model.replace(asRead(piece));
                break;
            }
            case 13:
            case 14: {
                // Composed over the selection (which goes), then committed or
                // given up.
                did = QStringLiteral("compose over %1").arg(model.end() - model.start());
                QInputMethodEvent composing(QStringLiteral("\u306b\u307b"), {});
                QApplication::sendEvent(widget, &composing);
                model.replace(QString());
                QVERIFY2(editor.text() == model.text,
                         qPrintable(QStringLiteral("step %1 composing: %2").arg(step).arg(firstDifference(editor.text(), model.text))));
                QInputMethodEvent ending;
                if (pick(3) > 0) {
                    const QString committed = composed[pick(int(composed.size()))];
                    ending.setCommitString(committed);
                    model.replace(committed);
                }
                QApplication::sendEvent(widget, &ending);
                break;
            }
            default:
                did = QStringLiteral("settle");
                QCoreApplication::processEvents();
                break;
            }
            log.append(QStringLiteral("%1 at %2/%3").arg(did).arg(model.anchor).arg(at));
            const QString got = editor.text();
            QVERIFY2(got == model.text, qPrintable(QStringLiteral("step %1 (%2): %3")
                                                       .arg(step)
                                                       .arg(log.mid(qMax(0, int(log.size()) - 4)).join(QStringLiteral("; ")),
                                                            firstDifference(got, model.text))));
            if (!did.isEmpty() && did != QStringLiteral("cut") && did != QStringLiteral("settle"))
                QCOMPARE(SoftBreaks::textPosition(editor.document(), editor.cursor().position()), model.position);
        }
        QCoreApplication::processEvents();
        QCOMPARE(editor.text(), model.text);
        // No block grew far past the limit, and no break is inside a cluster.
        QVERIFY(longestBlock(editor.document()) < 2 * SoftBreaks::limits().longest);
        for (QTextBlock b = editor.document()->firstBlock().next(); b.isValid(); b = b.next()) {
            const int t = SoftBreaks::textPosition(editor.document(), b.position());
            QVERIFY2(t >= model.text.size() || clusterBefore(model.text, t + 1) == t,
                     qPrintable(QStringLiteral("a break inside a cluster at %1: %2").arg(t).arg(firstDifference(model.text.left(t), model.text))));
        }

        const QString last = editor.text();
        while (editor.document()->isUndoAvailable())
            editor.undo();
        QVERIFY2(editor.text() == first, qPrintable(firstDifference(editor.text(), first)));
        while (editor.document()->isRedoAvailable())
            editor.redo();
        QVERIFY2(editor.text() == last, qPrintable(firstDifference(editor.text(), last)));
    }

    void runsWithoutSpacesAreBrokenBetweenClusters_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // The most a block but the last may hold: a stretch with nowhere to
        // end a line (a token) is held in shorter blocks than other runs.
        QTest::addColumn<int>("piece");
        QString accents, flags, mixed, cyrillic, marked;
        for (int i = 0; i < scaled(30000); ++i)
            accents += QStringLiteral("e\u0301");
        for (int i = 0; i < scaled(20000); ++i)
            flags += QStringLiteral("\U0001F1EF\U0001F1F5");
        for (int i = 0; i < scaled(12000); ++i)
            mixed += QStringLiteral("\u65e5\u672c\u8a9e\u3001");
        for (int i = 0; i < scaled(40000); ++i)
            cyrillic += QChar(0x0430 + i % 32);
        // Letters with now and then one under a mark, across where a block
        // would end.
        for (int i = 0; marked.size() < scaled(40000); ++i)
            marked += i % 97 == 96 ? QStringLiteral("o\u0308") : QString(QChar(u'a' + i % 26));
        const int inToken = SoftBreaks::limits().tokenRun + 1; // a cluster may be two characters
        for (const QString& kind : {QStringLiteral("field"), QStringLiteral("plain"), QStringLiteral("long text")}) {
            QTest::addRow("%s: 100,000 ideographs", qPrintable(kind)) << kind << ideographs(scaled(100000)) << SoftBreaks::limits().longestRun;
            QTest::addRow("%s: one 100,000-letter token", qPrintable(kind)) << kind << token(scaled(100000)) << inToken;
            QTest::addRow("%s: accented letters", qPrintable(kind)) << kind << accents << inToken;
            QTest::addRow("%s: a Cyrillic token", qPrintable(kind)) << kind << cyrillic << inToken;
            QTest::addRow("%s: a token with marks here and there", qPrintable(kind)) << kind << marked << inToken;
            QTest::addRow("%s: flags", qPrintable(kind)) << kind << flags << SoftBreaks::limits().longestRun;
            // Regional indicators pair from where their run begins, here two
            // characters into a piece.
            QTest::addRow("%s: flags after two letters", qPrintable(kind))
                << kind << QStringLiteral("ab") + flags << SoftBreaks::limits().longestRun;
            QTest::addRow("%s: Japanese with commas", qPrintable(kind)) << kind << mixed << SoftBreaks::limits().longestRun;
            QTest::addRow("%s: clusters of every kind", qPrintable(kind)) << kind << clusters(scaled(60000)) << SoftBreaks::limits().longestRun;
        }
    }
    void runsWithoutSpacesAreBrokenBetweenClusters()
    {
        // Held as blocks near the limit, each break between two clusters,
        // read and copied back exactly; a keystroke on either side of a break
        // lands at the one place in the text the two sides are.
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, piece);
        std::unique_ptr<Editor> editor;
        std::unique_ptr<LongText> shown;
        QTextDocument* document = nullptr;
        if (kind == QStringLiteral("long text")) {
            shown = std::make_unique<LongText>(text, Fonts::ui(14), Ink::prose);
            document = shown->document();
            QCOMPARE(shown->text(), text);
        } else {
            editor = std::make_unique<Editor>(kind);
            editor->setText(text);
            document = editor->document();
            QCOMPARE(editor->text(), text);
        }
        QCOMPARE(SoftBreaks::text(document), text);
        // Short blocks: a run without spaces is laid out at a far higher cost.
        QVERIFY(document->blockCount() >= text.size() / SoftBreaks::limits().longestRun);
        QVERIFY(longestBlock(document) <= SoftBreaks::limits().longestRun);
        for (QTextBlock b = document->begin(); b.next().isValid(); b = b.next())
            QVERIFY2(b.length() - 1 <= piece,
                     qPrintable(QStringLiteral("a block of %1 at %2").arg(b.length() - 1).arg(b.position())));
        for (QTextBlock b = document->firstBlock().next(); b.isValid(); b = b.next()) {
            QVERIFY(SoftBreaks::isSoft(b.blockFormat()));
            const int at = SoftBreaks::textPosition(document, b.position());
            QVERIFY2(Clusters::isBoundary(text, at), qPrintable(QStringLiteral("a break inside a cluster at %1").arg(at)));
        }
        if (!editor)
            return;
        const int second = document->firstBlock().next().position();
        const int at = SoftBreaks::textPosition(document, second);
        for (const int side : {second - 1, second}) {
            editor->setText(text);
            QTextCursor cursor(editor->document());
            cursor.setPosition(side);
            editor->setCursor(cursor);
            type(editor->widget(), QStringLiteral("X"));
            QCOMPARE(editor->text(), text.left(at) + u'X' + text.mid(at));
            QTest::keyClick(editor->widget(), Qt::Key_Backspace);
            QCOMPARE(editor->text(), text);
        }
    }

    void aLongTextIsLaidOutUnshapedAndReadsBackExactly()
    {
        const RealLimits real;
        // Past a length the field lays its text out unshaped, which is quick
        // to lay out whole, spaced and grown as before; the text reads back
        // exactly however it is laid out, a paste is undone and redone
        // whole, a new font keeps it unshaped, and it is shaped again only
        // once well below that length.
        const QString pasted =
            words(70000, 5) + QStringLiteral("\n\n") + token(30000) + u'\n' + ideographs(30000);
        const QString typed = QStringLiteral("AVoid ");
        const QString whole = typed + pasted;
        QVERIFY(whole.size() > GrowingTextEdit::unshapedFrom);
        GrowingTextEdit field({1, 6}, 3);
        field.resize(480, 160);
        field.show();
        type(&field, typed);
        QVERIFY(field.isShaped());
        setClipboard(pasted);
        QTest::keySequence(&field, QKeySequence::Paste);
        QVERIFY2(field.text() == whole, qPrintable(firstDifference(field.text(), whole)));
        QVERIFY(!field.isShaped());
        QCOMPARE(field.textCursor().position(), field.document()->characterCount() - 1);
        QCOMPARE(field.visibleLines(), 6);
        for (QTextBlock b = field.document()->begin(); b.isValid(); b = b.next()) {
            QCOMPARE(b.blockFormat().lineHeight(), 3.0);
            QCOMPARE(b.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        }

        QFont larger = field.font();
        larger.setPointSizeF(larger.pointSizeF() + 4);
        field.setFont(larger);
        QVERIFY(!field.isShaped());
        QCOMPARE(field.document()->defaultFont().pointSizeF(), larger.pointSizeF());

        QTest::keySequence(&field, QKeySequence::Undo);
        QCOMPARE(field.text(), typed);
        QVERIFY(field.isShaped());
        QTest::keySequence(&field, QKeySequence::Redo);
        QVERIFY2(field.text() == whole, qPrintable(firstDifference(field.text(), whole)));
        QVERIFY(!field.isShaped());

        // Cut back to a length between the two: still unshaped, so typing to
        // and fro there lays nothing out anew; below the lower one, shaped.
        const auto cutTo = [&](int length) {
            QTextCursor cursor(field.document());
            cursor.setPosition(SoftBreaks::documentPosition(field.document(), length));
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            field.setTextCursor(cursor);
            QTest::keyClick(&field, Qt::Key_Delete);
            QVERIFY2(field.text() == whole.left(length), qPrintable(firstDifference(field.text(), whole.left(length))));
        };
        cutTo((GrowingTextEdit::unshapedFrom + GrowingTextEdit::unshapedBelow) / 2);
        QVERIFY(!field.isShaped());
        // (A break between two characters is held as one too.)
        const int below = GrowingTextEdit::unshapedBelow - 100;
        cutTo(below);
        QVERIFY(field.isShaped());
        QCOMPARE(field.document()->defaultFont().pointSizeF(), larger.pointSizeF());

        // Across again with the rest pasted back, and back by undoing it.
        setClipboard(whole.mid(below));
        QTest::keySequence(&field, QKeySequence::Paste);
        QVERIFY2(field.text() == whole, qPrintable(firstDifference(field.text(), whole)));
        QVERIFY(!field.isShaped());
        QTest::keySequence(&field, QKeySequence::Undo);
        QVERIFY2(field.text() == whole.left(below), qPrintable(firstDifference(field.text(), whole.left(below))));
        QVERIFY(field.isShaped());
    }

    void theParagraphTypedIntoKeepsItsLayout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("field") << QStringLiteral("field");
        QTest::newRow("plain") << QStringLiteral("plain");
    }

    void theParagraphTypedIntoKeepsItsLayout()
    {
        const RealLimits real;
        // Qt lets go of a paragraph's glyphs once it is laid out and works
        // them out again to place the caret and again to draw it: the
        // paragraph holding the cursor keeps them, one the cursor left lets
        // them go.
        QFETCH(QString, kind);
        Editor editor(kind);
        editor.widget()->show();
        editor.widget()->setFocus();
        editor.setText(words(3000, 2) + u'\n' + words(3000, 3));
        QTextCursor cursor(editor.document());
        cursor.setPosition(1500);
        editor.setCursor(cursor);
        type(editor.widget(), QStringLiteral("X"));
        QTextBlock first = editor.document()->firstBlock();
        QCOMPARE(editor.cursor().block(), first);
        QVERIFY(first.layout()->cacheEnabled());
        QTest::keySequence(editor.widget(), QKeySequence::MoveToEndOfDocument);
        const QTextBlock last = editor.document()->lastBlock();
        QCOMPARE(editor.cursor().block(), last);
        QVERIFY(last.layout()->cacheEnabled());
        QVERIFY(!first.layout()->cacheEnabled());
    }

    void thePieceALongPasteEndsInKeepsItsLayout_data()
    {
        theParagraphTypedIntoKeepsItsLayout_data();
    }

    void thePieceALongPasteEndsInKeepsItsLayout()
    {
        const RealLimits real;
        // The caret after a long paste is placed, scrolled to and drawn at
        // the end of its last piece: laid out once, not shaped again for
        // each look at it.
        QFETCH(QString, kind);
        Editor editor(kind);
        editor.widget()->show();
        editor.widget()->setFocus();
        const QString text = words(40000, 5);
        setClipboard(text);
        QTest::keySequence(editor.widget(), QKeySequence::Paste);
        QCOMPARE(editor.text(), text);
        QVERIFY(editor.document()->blockCount() > 2);
        const QTextBlock last = editor.document()->lastBlock();
        QCOMPARE(editor.cursor().block(), last);
        QVERIFY(last.layout()->cacheEnabled());
        QVERIFY(!editor.document()->firstBlock().layout()->cacheEnabled());
    }

    void aLongPasteLaysOutNoPieceAboveWhereItScrollsTo()
    {
        const RealLimits real;
        // The caret after a long paste into an empty editor is far below the
        // view: the view scrolls to it without laying out the pieces above
        // where it ends, never shown, and ends where Qt's own scrolling to
        // that caret puts it.
        Editor editor(QStringLiteral("plain"));
        editor.widget()->show();
        editor.widget()->setFocus();
        const QString text = words(400000, 7);
        setClipboard(text);
        QTest::keySequence(editor.widget(), QKeySequence::Paste);
        QCOMPARE(editor.text(), text);
        const QTextBlock top = editor.cursorForPosition(QPoint(0, 0)).block();
        QVERIFY(top.blockNumber() > 3);
        for (QTextBlock b = editor.document()->firstBlock(); b != top; b = b.next())
            QVERIFY2(b.layout()->lineCount() == 0, qPrintable(QStringLiteral("piece %1").arg(b.blockNumber())));
        Editor moved(QStringLiteral("plain"));
        moved.widget()->show();
        moved.setText(text);
        QTest::keySequence(moved.widget(), QKeySequence::MoveToEndOfDocument);
        QCOMPARE(moved.cursor().position(), editor.cursor().position());
        QCOMPARE(moved.cursorRect(moved.cursor()), editor.cursorRect(editor.cursor()));
        QCOMPARE(moved.cursorForPosition(QPoint(0, 0)).position(), editor.cursorForPosition(QPoint(0, 0)).position());
    }

    void longTextMeasuresAgainInANewFont()
    {
        LongText text(QStringLiteral("A question of a few words"), Fonts::ui(12), Ink::prose);
        const int small = text.heightForWidth(400);
        QFont large = Fonts::ui(28);
        text.setFont(large);
        const int big = text.heightForWidth(400);
        QVERIFY2(big > small * 3 / 2, qPrintable(QStringLiteral("%1 then %2").arg(small).arg(big)));
    }

    void longTextIsNamedBriefly()
    {
        // A 200,000-character text is named by its first words; its text is
        // read through the accessible text interface.
        const QString words = ::words(200000, 2);
        LongText text(words, Fonts::ui(14), Ink::prose);
        QVERIFY(text.accessibleName().size() <= LongText::summaryLength + 1);
        QVERIFY(text.accessibleName().endsWith(QChar(0x2026)));
        QVERIFY(words.startsWith(text.accessibleName().chopped(1)));
        LongText two(QStringLiteral("First line\nsecond line"), Fonts::ui(14), Ink::prose);
        QCOMPARE(two.accessibleName(), QStringLiteral("First line\u2026"));
        LongText brief(QStringLiteral("Short"), Fonts::ui(14), Ink::prose);
        QCOMPARE(brief.accessibleName(), QStringLiteral("Short"));
        text.show();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&text);
        QVERIFY(accessible && accessible->textInterface());
        QCOMPARE(accessible->textInterface()->characterCount(), int(words.size()));
    }

    void wrapLabelCountsLineBreaksAndMargins()
    {
        const QFont font = Fonts::ui(13);
        const int line = QFontMetrics(font).lineSpacing();
        WrapLabel one(QStringLiteral("one"), font, Ink::prose);
        WrapLabel three(QStringLiteral("one\ntwo\nthree"), font, Ink::prose);
        QCOMPARE(three.lineCount(300), 3);
        QVERIFY(three.heightForWidth(300) >= one.heightForWidth(300) + 2 * line - 1);
        const int plain = three.heightForWidth(300);
        three.setContentsMargins(20, 10, 20, 6);
        QCOMPARE(three.heightForWidth(300), plain + 16);
        // The margins narrow the text: a long line wraps sooner.
        WrapLabel wide(QStringLiteral("a few words that fill a line"), font, Ink::prose);
        const int width = QFontMetrics(font).horizontalAdvance(wide.text()) + 4;
        QCOMPARE(wide.heightForWidth(width), wide.heightForWidth(10000));
        wide.setContentsMargins(width / 2, 0, 0, 0);
        QVERIFY(wide.heightForWidth(width) > wide.heightForWidth(10000));
    }

    void wrapLabelMeasuresAWidthOnce()
    {
        WrapLabel label(QStringLiteral("some words to wrap at a width"), Fonts::ui(13), Ink::prose);
        label.heightForWidth(120);
        label.heightForWidth(120);
        label.heightForWidth(120);
        QCOMPARE(label.measures(), 1);
        label.heightForWidth(200);
        QCOMPARE(label.measures(), 2);
        label.setText(QStringLiteral("other words"));
        label.heightForWidth(120);
        QCOMPARE(label.measures(), 3);
        label.setFont(Fonts::ui(20));
        label.heightForWidth(120);
        QCOMPARE(label.measures(), 4);
    }

    void lineEntryTakesEveryPasteThroughTheGuard()
    {
        // Rich text only, as a browser may offer it: the guarded path reads
        // its words; QLineEdit's own would paste nothing.
        const auto richOnly = [] {
            auto* data = new QMimeData;
            data->setHtml(QStringLiteral("<p><b>bold</b> words</p>"));
            return data;
        };
        PlainLineEdit entry;
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));

        // The context menu's Paste.
        QGuiApplication::clipboard()->setMimeData(richOnly());
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), entry.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&entry, &menuEvent);
        auto* menu = entry.findChild<QMenu*>();
        QVERIFY(menu);
        QAction* paste = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == QStringLiteral("edit-paste"))
                paste = action;
        QVERIFY(paste);
        paste->trigger();
        menu->close();
        QCOMPARE(entry.text(), QStringLiteral("bold words"));

        // A drop.
        entry.clear();
        std::unique_ptr<QMimeData> dropped(richOnly());
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&entry, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&entry, &drop);
        QCOMPARE(entry.text(), QStringLiteral("bold words"));

        // The paste key, as before.
        entry.clear();
        QGuiApplication::clipboard()->setMimeData(richOnly());
        QTest::keySequence(&entry, QKeySequence::Paste);
        QCOMPARE(entry.text(), QStringLiteral("bold words"));

        // A middle-click, where the system has a selection to paste.
        if (QGuiApplication::clipboard()->supportsSelection()) {
            entry.clear();
            auto* data = new QMimeData;
            data->setHtml(QStringLiteral("<i>chosen</i>"));
            QGuiApplication::clipboard()->setMimeData(data, QClipboard::Selection);
            QTest::mouseClick(&entry, Qt::MiddleButton);
            QCOMPARE(entry.text(), QStringLiteral("chosen"));
        }
    }

    void aKeyReadsTheFieldsTextIntoStorageNoOneHolds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a long paragraph") << words(3 * SoftBreaks::limits().longest, 5);
        QTest::newRow("a long run of ideographs") << ideographs(3 * SoftBreaks::limits().longest);
        QTest::newRow("a long token") << token(3 * SoftBreaks::limits().longest);
        QTest::newRow("a few words") << words(40, 2);
    }
    void aKeyReadsTheFieldsTextIntoStorageNoOneHolds()
    {
        // A listener keeps the text it was told last, as the editors do. A
        // megabyte read into fresh storage on every key is mapped and zeroed
        // by the system a page at a time (tens of milliseconds on a busy
        // machine): the field reads each change over the text it told before
        // the last one, which no one holds any more, and the first key over
        // the text it was set to.
        QFETCH(QString, text);
        InkField ink(QStringLiteral("Notes"), QStringLiteral("Write"), LineRange{2, 6});
        ink.show();
        const QChar* setStorage = nullptr;
        {
            QString set;
            set.reserve(text.size() + 256);
            set += text;
            setStorage = set.constData();
            ink.setText(set);
        }
        QString kept;
        QList<const QChar*> told;
        connect(&ink, &InkField::textChanged, &ink, [&](const QString& t) {
            kept = t;
            told.append(t.constData());
        });
        ink.entry()->setFocus();
        QTest::keyClick(ink.entry(), Qt::Key_End, Qt::ControlModifier);
        QString wanted = text;
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_Backspace, Qt::Key_C}) {
            QTest::keyClick(ink.entry(), key);
            if (key == Qt::Key_Backspace)
                wanted.chop(1);
            else
                wanted += QChar(u'a' + (key - Qt::Key_A));
            QCOMPARE(kept, wanted);
            QCOMPARE(kept, ink.text());
        }
        QCOMPARE(told.size(), 4);
        QCOMPARE(told[0], setStorage);
        QVERIFY(told[1] != told[0]);
        QCOMPARE(told[2], told[0]);
        QCOMPARE(told[3], told[1]);
    }
};

QTEST_MAIN(TestTextEntry)
#include "tst_textentry.moc"
