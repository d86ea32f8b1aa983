#pragma once

// Passage text with light emphasis markup: a span between single asterisks is
// emphasised, a span between double asterisks is strong. Prose turns such text
// into styled runs (the asterisks of every recognised span disappear) and the
// runs into a QTextDocument through text formats, never through HTML, so the
// host's text can never become markup.

#include <QFont>
#include <QList>
#include <QString>

#include <functional>

class QTextCursor;
class QTextDocument;

namespace Prose {

enum class Intent { plain, emphasized, stronglyEmphasized };

struct Run {
    QString text;
    Intent intent = Intent::plain;
    bool operator==(const Run&) const = default;
};
using Runs = QList<Run>;

// Finished text; results are kept in a bounded cache keyed by the whole text.
Runs attributed(const QString& text);
// Text still arriving: trailing asterisks are hidden and an opened span that is
// not yet closed is styled as if it were. Never cached; cheap to re-run.
Runs streaming(const QString& text);
// The styling itself; `live` also styles a span still being written.
Runs parse(const QString& text, bool live);

// How many finished texts the cache holds now, and whether it holds `text`
// (for tests and diagnostics).
int cachedCount();
bool isCached(const QString& text);
// The bounded cache keeps at most this many characters of finished text.
constexpr int cacheCharacterBudget = 4 * 1024 * 1024;

// Where the unsettled tail of text still arriving starts: just past the last
// blank line (two line feeds) at or after `from`, else `from`. No emphasis
// mark crosses a blank line, so what lies before it is styled the same by
// `streaming` and `attributed` whatever text follows; only the tail changes
// as more arrives. Looks at the text after `from` only.
qsizetype unsettledFrom(QStringView text, qsizetype from = 0);

// Inserts the runs at the cursor, in the formats `fill` uses.
void insert(QTextCursor& cursor, const Runs& runs);

// Writes the runs into `document` (replacing its text): emphasised runs in
// italic, strong runs in bold, on the document's default font, in the
// paragraph format its first paragraph had (the prose type's line spacing).
// `then`, when given, marks the text further (a background on some words)
// within the same edit, so the text is laid out once, marks and all.
void fill(QTextDocument* document, const Runs& runs, const std::function<void(QTextCursor&)>& then = {});

// The prose type: the serif face at `size` points times `scale` (the reader's
// text-size factor), with 9 × scale points between lines. Applies to the whole
// document, whose colour comes from its view.
void applyProseType(QTextDocument* document, qreal size, qreal scale = 1.0);
QFont proseFont(qreal size, qreal scale = 1.0);

} // namespace Prose
