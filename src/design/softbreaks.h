#pragma once

// A paragraph too long for Qt to lay out quickly, held as several blocks.
//
// Qt lays a paragraph out whole, at a cost that grows faster than its length:
// a megabyte without a line break took over a second each time it was laid
// out (shown, resized, typed into). A paragraph is therefore never held as a
// block much longer than `longest` characters: past that it is broken at the
// next space, and the break stands in place of that space, so every position
// in the document is the same position in the text. Such a "soft" break
// marks the block after it with the character it replaced; `text` reads it
// back as that character. A line ends at a soft break even where more words
// would fit: only a paragraph this long shows it.
//
// A run without spaces (Japanese, Chinese, one long token) costs Qt far more
// to lay out for each character: where the document allows it
// (`Within::anywhere`), a run longer than `longestRun` is broken between two
// characters every `shortRun` characters or a little more: at a line-break
// opportunity, or else between two characters a reader sees as separate
// (never inside a cluster: a letter and its marks, an emoji sequence, a
// surrogate pair). A stretch with no line-break opportunity (a token) is
// broken every `tokenRun` characters: Qt lays each of its lines out by
// reading to the end of the block. Such a break stands for nothing: `text` leaves it out, and
// a document position past it is one more than the text position
// (`textPosition`, `documentPosition`). Blocks held so are never broken
// again until edited: each is within both limits.

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

class QMimeData;
class QTextBlockFormat;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

namespace SoftBreaks {

// The sizes the app's documents are broken at.
inline constexpr int longest = 8192;
inline constexpr int longestRun = 2048;
inline constexpr int shortRun = 1536;
inline constexpr int tokenRun = 512;

// The sizes a document is broken at: `longest`, `longestRun`, `shortRun` and
// `tokenRun` as above, and how far past a run's piece (`shortRun`,
// `tokenRun`) a line-break opportunity is looked for before any boundary
// between two clusters is taken (`window`, less than `longestRun -
// shortRun`, so a piece is never longer than `longestRun`). The app keeps
// the sizes above; a test sets small ones to reach every kind of break with
// texts of tens of characters.
struct Limits {
    int longest = SoftBreaks::longest;
    int longestRun = SoftBreaks::longestRun;
    int shortRun = SoftBreaks::shortRun;
    int tokenRun = SoftBreaks::tokenRun;
    int window = 64;
};
// The sizes in force, for every document from the next edit on.
const Limits& limits();
// Sets them; returns those they replace. On the main thread only, with no
// edit under way.
Limits setLimits(const Limits& limits);

// Where a long paragraph may be broken: only at a space (a document whose
// positions must stay those of its text), or, in a run without one, between
// two characters too.
enum class Within { spaces, anywhere };

// The document's text from `from` to `to` (its end for -1), document
// positions, each soft break read as the character it stands for (or left
// out), each paragraph break as '\n' and every other character as it is held.
QString text(const QTextDocument* document, int from = 0, int to = -1);
// The whole text, read as `text` reads it, into `into`, whose storage is
// written over where no other string shares it and it is large enough.
// A megabyte read anew on every keystroke would otherwise take a fresh
// block each time, which the system maps and zeroes a page at a time.
void read(const QTextDocument* document, QString& into);
// The text of the cursor's selection, read as `text` reads it.
QString selected(const QTextCursor& cursor);
// Whether the document holds a soft break.
bool any(const QTextDocument* document);
// The selection of `cursor` for the clipboard: plain text read as `text`
// reads it when it spans a soft break; null when it spans none (the editor's
// own way then holds).
QMimeData* mimeData(const QTextCursor& cursor);
// The position in the text of a document position, and the first document
// position of a text position.
int textPosition(const QTextDocument* document, int position);
int documentPosition(const QTextDocument* document, int textPosition);

// Whether `insert` gives the pieces of the paragraphs it touched their
// paragraph's direction (alignDirections) at once, or leaves it to its
// caller, who puts more into the same paragraph (a passage's styled runs,
// thousands in a long paragraph) and aligns it once, when all is in.
enum class Align { now, byCaller };
// Inserts plain `text` at the cursor in `format`: each line break starts a
// paragraph of the reader's own (never a soft one, whatever block the cursor
// is in) and a paragraph that grows too long is broken, the cursor left at
// the end of what went in.
void insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format,
            Within within = Within::spaces, Align align = Align::now);
void insert(QTextCursor& cursor, const QString& text, Within within = Within::spaces);
// Plain `text` as a document holds it, line breaks as '\n' and each soft
// break as '\n' too, with the positions (in the held text) of the soft breaks
// and what each stands for (empty for none), to be marked once the text is in
// (QPlainTextEdit::setPlainText, then `mark`).
struct Broken {
    QString text;
    QList<std::pair<int, QString>> soft;
};
Broken broken(const QString& text, Within within = Within::spaces);
void mark(QTextDocument* document, const Broken& broken);
// Breaks the blocks from `from` to `to` that are longer than `longest`.
// Edits with `cursor`, so the breaks join whatever edit block it is in.
// Returns where, in the document as it was before, each break standing for
// nothing went in (before the character there), in order.
QList<int> breakLong(QTextCursor& cursor, int from, int to, Within within = Within::spaces);
// Whether the block holding `line` is to be broken (`breakLong` would break it).
bool overlong(QStringView line, Within within);
// Whether a paragraph break of the reader's own is read from `c` (it starts a
// paragraph wherever it is inserted), as QTextCursor::insertText reads them.
// Asked of every character pasted: inline, and most characters answered by
// one comparison.
inline bool isParagraphBreak(QChar c)
{
    const char16_t u = c.unicode();
    if (u > u'\r' && u < u'\u2029')
        return false;
    return u == u'\n' || u == u'\r' || u == u'\u2029' || u == u'\ufdd0' || u == u'\ufdd1';
}

// The direction of the first character of `text` that has one (a letter of
// a script written left to right or right to left), if any.
std::optional<Qt::LayoutDirection> strongDirection(QStringView text);

// Gives the blocks after soft breaks in the paragraphs from `from` to `to`
// the direction of their paragraph (of its first letter that has one): Qt
// would find each block's own from its own first letter, and an English
// paragraph whose later piece began in Hebrew would be drawn in two
// directions. Edits with `cursor` (left where it was), so the change joins
// whatever edit block it is in, or with `Join::previousStep` the step to
// undo made last (only when there is something to change). `insert` and
// `mark` do it for what they put in.
enum class Join { none, previousStep };
void alignDirections(QTextCursor& cursor, int from, int to, Join join = Join::none);

// Whether a block begins after a soft break.
bool isSoft(const QTextBlockFormat& format);
// What the soft break before a block stands for: a character, or empty for
// a break between two characters (and for a block after no soft break).
QString replaced(const QTextBlockFormat& format);
// `format` as a block after a soft break standing for `replaced`.
QTextBlockFormat soft(QTextBlockFormat format, const QString& replaced);
// `format` as a paragraph the reader starts: without a soft break's mark.
QTextBlockFormat hard(QTextBlockFormat format);

} // namespace SoftBreaks
