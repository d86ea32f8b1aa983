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

void LiveProse::show(const StreamingProseBuffer& prose, const QColor& caretColor)
{
    const QString& text = prose.revealed;
    const bool replaced = prose.replacements != m_replacements || text.size() < m_shown;
    if (!replaced && text.size() == m_shown)
        return;
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    QTextCharFormat caretFormat;
    caretFormat.setForeground(caretColor);
    const qsizetype settled = replaced || m_shown < 0 ? Prose::unsettledFrom(text) : Prose::unsettledFrom(text, m_settled);
    Prose::Runs tail = Prose::streaming(text.mid(settled));
    // Most often the words only grow: what is drawn of the tail stays, and
    // only what differs from it (at least the caret) is put in again, so the
    // lines above the new words are neither laid out nor drawn again. Only
    // while the document holds the tail character for character (a
    // paragraph short of where it would be broken into blocks).
    if (!replaced && m_shown >= 0 && settled == m_settled) {
        const qsizetype tailLength = lengthOf(m_tail);
        qsizetype kept = sharedStart(m_tail, tail);
        // A carriage return and the line feed after it make one break.
        const QString tailText = text.mid(settled);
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
            return;
        }
    }
    if (replaced || m_shown < 0) {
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
        const Prose::Runs runs = Prose::parse(text.mid(m_settled, settled - m_settled), false);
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
