#pragma once

// A paragraph too long for Qt to lay out quickly, held as several blocks.
//
// Qt lays a paragraph out whole, at a cost that grows faster than its length:
// a megabyte without a line break took over a second each time it was laid
// out (shown, resized, typed into). A paragraph is therefore never held as a
// block longer than `longest` characters: past that it is broken at the next
// space, and the break stands in place of that space, so every position in
// the document is the same position in the text. Such a "soft" break marks
// the block after it with the character it replaced; `text` reads it back as
// that character. A line ends at a soft break even where more words would
// fit: only a paragraph this long shows it.

#include <QList>
#include <QString>
#include <utility>

class QMimeData;
class QTextBlockFormat;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

namespace SoftBreaks {

inline constexpr int longest = 8192;

// The document's text from `from` to `to` (its end for -1), as
// QTextDocument::toPlainText gives it but with each soft break read as the
// character it stands for.
QString text(const QTextDocument* document, int from = 0, int to = -1);
// The text of the cursor's selection, read as `text` reads it.
QString selected(const QTextCursor& cursor);
// Whether the document holds a soft break.
bool any(const QTextDocument* document);
// The selection of `cursor` for the clipboard: plain text read as `text`
// reads it when it spans a soft break; null when it spans none (the editor's
// own way then holds).
QMimeData* mimeData(const QTextCursor& cursor);

// Inserts plain `text` at the cursor in `format`: each line break starts a
// paragraph of the reader's own (never a soft one, whatever block the cursor
// is in) and a paragraph that grows past `longest` is broken.
void insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format);
void insert(QTextCursor& cursor, const QString& text);
// Plain `text` as a document holds it, line breaks as '\n' and each soft
// break as '\n' too, with the positions and characters of the soft breaks, to
// be marked once the text is in (QPlainTextEdit::setPlainText, then `mark`).
struct Broken {
    QString text;
    QList<std::pair<int, QChar>> soft;
};
Broken broken(const QString& text);
void mark(QTextDocument* document, const Broken& broken);
// Breaks the blocks from `from` to `to` that are longer than `longest`.
// Edits with `cursor`, so the breaks join whatever edit block it is in.
void breakLong(QTextCursor& cursor, int from, int to);

// Whether a block begins after a soft break.
bool isSoft(const QTextBlockFormat& format);
// `format` as a paragraph the reader starts: without a soft break's mark.
QTextBlockFormat hard(QTextBlockFormat format);

} // namespace SoftBreaks
