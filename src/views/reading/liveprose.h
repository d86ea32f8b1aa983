#pragma once

// Keeps a document showing the prose of a passage as it streams in, followed
// by the caret. Each delta costs only the paragraph still being written: the
// text before the last blank line is styled once and kept (no emphasis mark
// crosses a blank line), the tail is restyled and the caret added again. No
// copy of the prose is kept, only how much was shown and the styled tail; of
// the tail, only what differs from what is drawn is put in again (as words
// arrive, the new words and the caret). The whole text is drawn again only
// when the buffer says it was replaced rather than extended. What one
// showing draws is bounded, in the new text it adds and in the tail it
// styles again, so its cost does not grow with the passage or the delta.

#include "prose.h"
#include "streamingprosebuffer.h"

#include <QColor>
#include <QString>

class QTextDocument;

class LiveProse {
public:
    // A thin space and a left one-eighth block.
    static inline const QString caret = QStringLiteral("\u2009\u258F");

    // The most characters one showing adds to what is drawn: about what Qt
    // lays out well within a frame. A longer text arriving at once is shown
    // over several showings, so no showing holds the window, whatever came.
    static constexpr qsizetype shownPerCall = 16384;
    // The most characters of the paragraph being written that are styled
    // again at each showing. Past it, all of that paragraph but about its last
    // `keptTail` characters is drawn for good (cut after a line feed or a
    // space where there is one): a paragraph without end would otherwise be
    // styled whole for each word. An emphasis mark open across such a cut is
    // shown as written there.
    static constexpr qsizetype longestTail = 6144;
    static constexpr qsizetype keptTail = 2048;

    explicit LiveProse(QTextDocument* document);

    // Draws the prose, at most `budget` characters more than was drawn
    // (from the start when the prose was replaced), followed by the caret.
    // Returns whether all of it is drawn now.
    bool show(const StreamingProseBuffer& prose, const QColor& caretColor, qsizetype budget = shownPerCall);
    // Empties the document; the next text is drawn from its start.
    void clear();
    // Shows `text`, which extends the text shown last, as settled prose shows
    // it (Prose::attributed, no caret): only the unsettled tail is drawn again,
    // so the document stays laid out up to there. Returns the position in
    // the document from which it changed.
    int settle(const QString& text);

    // The text shown, as it reads without its emphasis marks, once settled:
    // what Prose::attributed's runs hold. Gathered paragraph by paragraph as
    // they settle, so a long passage is never styled whole a second time.
    const QString& settledReading() const { return m_settledReading; }

    // How many times the whole text was drawn (for tests and the benchmark).
    int fullRenders() const { return m_fullRenders; }
    qsizetype shownLength() const { return m_shown; }

private:
    QTextDocument* m_document;
    qsizetype m_shown = -1;       // characters of `revealed` shown; -1: nothing drawn yet
    qsizetype m_settled = 0;      // characters of `revealed` drawn for good
    int m_tailAt = 0;             // document position where the restyled tail begins
    Prose::Runs m_tail;           // the tail as drawn there (before the caret)
    QString m_settledReading;     // the runs' text of what is drawn for good
    quint64 m_replacements = 0;
    int m_fullRenders = 0;
};
