#include "liveprose.h"

#include "prose.h"

#include <QTextCursor>
#include <QTextDocument>

LiveProse::LiveProse(QTextDocument* document) : m_document(document) {}

void LiveProse::clear()
{
    m_document->clear();
    m_shown = -1;
    m_settled = 0;
    m_tailAt = 0;
}

void LiveProse::show(const StreamingProseBuffer& prose, const QColor& caretColor)
{
    const QString& text = prose.revealed;
    const bool replaced = prose.replacements != m_replacements || text.size() < m_shown;
    if (!replaced && text.size() == m_shown)
        return;
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    if (replaced || m_shown < 0) {
        ++m_fullRenders;
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        m_settled = 0;
        m_tailAt = 0;
        m_replacements = prose.replacements;
    } else {
        cursor.setPosition(m_tailAt);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    const qsizetype settled = Prose::unsettledFrom(text, m_settled);
    if (settled > m_settled) {
        Prose::insert(cursor, Prose::parse(text.mid(m_settled, settled - m_settled), false));
        m_settled = settled;
        m_tailAt = cursor.position();
    }
    Prose::insert(cursor, Prose::streaming(text.mid(settled)));
    QTextCharFormat caretFormat;
    caretFormat.setForeground(caretColor);
    cursor.insertText(caret, caretFormat);
    cursor.endEditBlock();
    m_shown = text.size();
}

void LiveProse::settle(const QString& text)
{
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    cursor.setPosition(m_tailAt);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The tail starts after a blank line, which no emphasis crosses: styled on
    // its own it is styled as in the whole text.
    Prose::insert(cursor, Prose::parse(text.mid(m_settled), false));
    cursor.endEditBlock();
    m_shown = text.size();
    m_settled = text.size();
    m_tailAt = cursor.position();
}
