#include "liveprose.h"

#include "prose.h"
#include "softbreaks.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

LiveProse::LiveProse(QTextDocument* document) : m_document(document) {}

void LiveProse::clear()
{
    m_document->clear();
    m_tail.clear();
    m_shown = -1;
    m_settled = 0;
    m_tailAt = 0;
    m_settledReading.clear();
}

namespace {

qsizetype lengthOf(const Prose::Runs& runs)
{
    qsizetype length = 0;
    for (const Prose::Run& run : runs)
        length += run.text.size();
    return length;
}

// How many characters `a` and `b` share at their start, in the same style.
qsizetype sharedStart(const Prose::Runs& a, const Prose::Runs& b)
{
    qsizetype shared = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i].intent != b[i].intent)
            break;
        const QString& x = a[i].text;
        const QString& y = b[i].text;
        qsizetype same = 0;
        while (same < x.size() && same < y.size() && x[same] == y[same])
            ++same;
        shared += same;
        if (same < x.size() || same < y.size())
            break;
    }
    return shared;
}

void appendReading(QString& reading, const Prose::Runs& runs)
{
    for (const Prose::Run& run : runs)
        reading += run.text;
}

// The runs of `runs` from character `from` on.
Prose::Runs runsFrom(const Prose::Runs& runs, qsizetype from)
{
    Prose::Runs rest;
    for (const Prose::Run& run : runs) {
        if (from >= run.text.size()) {
            from -= run.text.size();
            continue;
        }
        rest.append({run.text.mid(from), run.intent});
        from = 0;
    }
    return rest;
}

} // namespace

namespace {

// Where a showing that began at `from` ends: at most `budget` characters on,
// never between the two halves of a surrogate pair.
qsizetype shownEnd(QStringView text, qsizetype from, qsizetype budget)
{
    qsizetype end = std::min(text.size(), from + std::max<qsizetype>(budget, 1));
    if (end < text.size() && end > from && text[end - 1].isHighSurrogate())
        --end;
    return end;
}

// Where the styled-again tail of `text` starts, given that it could start at
// `settled`: there, unless that makes it longer than LiveProse::longestTail,
// when it starts after the last line feed or else the last space at least
// LiveProse::keptTail characters before the end, or else just that many.
qsizetype boundedTail(QStringView text, qsizetype settled)
{
    if (text.size() - settled <= LiveProse::longestTail)
        return settled;
    qsizetype limit = text.size() - LiveProse::keptTail;
    for (qsizetype i = limit - 1; i > settled; --i) {
        if (text[i] == u'\n')
            return i + 1;
    }
    for (qsizetype i = limit - 1; i > settled; --i) {
        if (text[i].isSpace())
            return i + 1;
    }
    if (text[limit - 1].isHighSurrogate())
        --limit;
    return limit;
}

} // namespace

bool LiveProse::show(const StreamingProseBuffer& prose, const QColor& caretColor, qsizetype budget)
{
    const QString& whole = prose.revealed;
    const bool replaced = prose.replacements != m_replacements || whole.size() < m_shown;
    if (!replaced && whole.size() == m_shown)
        return true;
    const bool fresh = replaced || m_shown < 0;
    const QStringView text = QStringView(whole).first(shownEnd(whole, fresh ? 0 : m_shown, budget));
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    QTextCharFormat caretFormat;
    caretFormat.setForeground(caretColor);
    const qsizetype settled =
        boundedTail(text, fresh ? Prose::unsettledFrom(text) : Prose::unsettledFrom(text, m_settled));
    const QString tailText = text.sliced(settled).toString();
    Prose::Runs tail = Prose::streaming(tailText);
    // Most often the words only grow: what is drawn of the tail stays, and
    // only what differs from it (at least the caret) is put in again, so the
    // lines above the new words are neither laid out nor drawn again. Only
    // while the document holds the tail character for character (a
    // paragraph short of where it would be broken into blocks).
    if (!fresh && settled == m_settled) {
        const qsizetype tailLength = lengthOf(m_tail);
        qsizetype kept = sharedStart(m_tail, tail);
        // A carriage return and the line feed after it make one break.
        if (kept > 0 && tailText[kept - 1] == u'\r')
            --kept;
        if (m_document->characterCount() - 1 == m_tailAt + tailLength + caret.size() &&
            lengthOf(tail) + caret.size() < SoftBreaks::longest) {
            cursor.setPosition(m_tailAt + int(kept));
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            Prose::insert(cursor, runsFrom(tail, kept));
            cursor.insertText(caret, caretFormat);
            cursor.endEditBlock();
            m_tail = std::move(tail);
            m_shown = text.size();
            return m_shown == whole.size();
        }
    }
    if (fresh) {
        ++m_fullRenders;
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        m_settled = 0;
        m_tailAt = 0;
        m_settledReading.clear();
        m_replacements = prose.replacements;
    } else {
        cursor.setPosition(m_tailAt);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (settled > m_settled) {
        const Prose::Runs runs = Prose::parse(text.sliced(m_settled, settled - m_settled).toString(), false);
        Prose::insert(cursor, runs);
        appendReading(m_settledReading, runs);
        m_settled = settled;
        m_tailAt = cursor.position();
    }
    Prose::insert(cursor, tail);
    cursor.insertText(caret, caretFormat);
    cursor.endEditBlock();
    m_tail = std::move(tail);
    m_shown = text.size();
    return m_shown == whole.size();
}

int LiveProse::settle(const QString& text)
{
    const int changedFrom = m_tailAt;
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    cursor.setPosition(m_tailAt);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The tail starts after a blank line, which no emphasis crosses: styled on
    // its own it is styled as in the whole text.
    const Prose::Runs runs = Prose::parse(text.mid(m_settled), false);
    Prose::insert(cursor, runs);
    cursor.endEditBlock();
    appendReading(m_settledReading, runs);
    m_shown = text.size();
    m_settled = text.size();
    m_tailAt = cursor.position();
    m_tail.clear();
    return changedFrom;
}
