/*
 * Lets assistive technology read, select and locate text in a QTextEdit. adopt installs a factory
 * once and flags the widget, and the factory builds this interface only for flagged widgets. Each
 * query goes through prose() to the live document or cursor, so no text or offset is stored here
 * that could go stale. Offsets from callers are clamped to the text before they reach a cursor.
 */
#include "passageproseaccessible.h"

#include "prose.h"
#include "softbreaks.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

const char* const adoptedKey = "quillmerePassageProse";

QAccessibleInterface* passageProseFactory(const QString&, QObject* object)
{
    // Qt offers the factory objects of many kinds; null leaves an object to the other factories.
    // Since Qt keeps the interface it first makes for an object, a flag set after that would not
    // replace it.
    auto* prose = qobject_cast<QTextEdit*>(object);
    if (!prose || !prose->property(adoptedKey).toBool())
        return nullptr;
    return new PassageProseAccessible(prose);
}

} // namespace

PassageProseAccessible::PassageProseAccessible(QTextEdit* prose) : QAccessibleWidget(prose, QAccessible::EditableText) {}

void PassageProseAccessible::adopt(QTextEdit* prose)
{
    // The static's initialiser runs once, so adopting many passages installs one factory.
    static const bool installed = [] {
        QAccessible::installFactory(passageProseFactory);
        return true;
    }();
    Q_UNUSED(installed);
    prose->setProperty(adoptedKey, true);
}

QString PassageProseAccessible::shownText(const QString& marked)
{
    QString shown;
    shown.reserve(marked.size());
    for (const Prose::Run& run : Prose::attributed(marked))
        shown += run.text;
    return shown;
}

QTextEdit* PassageProseAccessible::prose() const
{
    // The cast holds because the constructor accepts nothing but a QTextEdit.
    return static_cast<QTextEdit*>(widget());
}

int PassageProseAccessible::clamped(int offset) const
{
    return std::clamp(offset, 0, characterCount());
}

void* PassageProseAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller turns the void pointer straight back into a text interface, so it must point at
    // that base; with two bases, a plain `this` could have a different address.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString PassageProseAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return SoftBreaks::text(prose()->document());
    return QAccessibleWidget::text(type);
}

QAccessible::State PassageProseAccessible::state() const
{
    // The role is EditableText, so the state has to say that the text can be selected but not
    // changed.
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    state.editable = false;
    return state;
}

void PassageProseAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // The edit has one selection at most, so another index, or no selection, leaves both offsets
    // at 0.
    const QTextCursor cursor = prose()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int PassageProseAccessible::selectionCount() const
{
    return prose()->textCursor().hasSelection() ? 1 : 0;
}

void PassageProseAccessible::addSelection(int startOffset, int endOffset)
{
    // With a single selection to hold, adding one replaces the current one.
    setSelection(0, startOffset, endOffset);
}

void PassageProseAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = prose()->textCursor();
    // textCursor() gives a copy, so the change shows only once it is set back. The caret stays
    // where it was.
    cursor.clearSelection();
    prose()->setTextCursor(cursor);
}

void PassageProseAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor(prose()->document());
    // The start becomes the anchor and the end the caret, so direction is kept: 8 to 3 puts the
    // caret at 3, while selection() reports 3 to 8.
    cursor.setPosition(clamped(startOffset));
    cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
    prose()->setTextCursor(cursor);
}

int PassageProseAccessible::cursorPosition() const
{
    return prose()->textCursor().position();
}

void PassageProseAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = prose()->textCursor();
    // Moving without KeepAnchor also drops any selection.
    cursor.setPosition(clamped(position));
    prose()->setTextCursor(cursor);
}

QString PassageProseAccessible::text(int startOffset, int endOffset) const
{
    const int start = clamped(startOffset);
    const int end = clamped(endOffset);
    // In a text of 10, 8 to 50 reads 8 to 10; 12 to 20 clamps to 10 and 10 and reads nothing, as
    // does a reversed range.
    if (end <= start)
        return {};
    return SoftBreaks::text(prose()->document(), start, end);
}

int PassageProseAccessible::characterCount() const
{
    // QTextDocument counts its closing paragraph separator, so "abc" counts 4 and gives 3. The
    // result is also the last valid cursor position.
    return std::max(0, prose()->document()->characterCount() - 1);
}

QRect PassageProseAccessible::characterRect(int offset) const
{
    QTextCursor cursor(prose()->document());
    cursor.setPosition(clamped(offset));
    QRect rect = prose()->cursorRect(cursor);
    cursor.movePosition(QTextCursor::NextCharacter);
    const QRect next = prose()->cursorRect(cursor);
    // cursorRect gives a thin caret, widened here up to the next one: carets at 40 and 48 make the
    // right edge 47. At a line's end or the text's end the caret's own rectangle stays.
    if (next.top() == rect.top() && next.left() > rect.left())
        rect.setRight(next.left() - 1);
    rect.moveTopLeft(prose()->viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int PassageProseAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = prose()->viewport()->mapFromGlobal(point);
    // cursorForPosition would answer with the nearest position even for a point outside, hence the
    // check first.
    if (!prose()->viewport()->rect().contains(local))
        return -1;
    return prose()->cursorForPosition(local).position();
}

void PassageProseAccessible::scrollToSubstring(int, int)
{
    // The column around the passage scrolls; the passage itself never does.
}

QString PassageProseAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = clamped(offset);
    return {};
}
