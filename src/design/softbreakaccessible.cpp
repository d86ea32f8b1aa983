/*
 * Presents a text editor to assistive technology by translating between two ways of counting:
 * document positions, which count each soft break as one, and text offsets, which count a break as
 * what it stands for. Offsets coming in are clamped and turned into document positions, and
 * positions going out are turned back. Selections and edits go through the editor's own cursor, so
 * nothing is kept here that could fall out of step with it. The factory at the end creates the
 * object for matching widgets; it has to be installed before Qt first asks for a widget's
 * interface, because Qt keeps the one it has made.
 */
#include "softbreakaccessible.h"

#include "softbreaks.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

// Serves both editor classes, which share no text interface of their own: one of the two pointers
// is set and the private helpers choose by it, so the public methods need a branch only where they
// call the editor itself.
class SoftBreakTextAccessible final : public QAccessibleWidget,
                                      public QAccessibleTextInterface,
                                      public QAccessibleEditableTextInterface {
public:
    explicit SoftBreakTextAccessible(QWidget* editor) : QAccessibleWidget(editor, QAccessible::EditableText)
    {
        // One cast succeeds and the other gives null. The factory has checked this beforehand, and
        // the helpers rely on it: they use m_plain unchecked whenever m_text is null.
        m_text = qobject_cast<QTextEdit*>(editor);
        m_plain = qobject_cast<QPlainTextEdit*>(editor);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        // Asked afresh on each call, so an editor switched to read only stops offering the editing
        // interface.
        if (type == QAccessible::EditableTextInterface && !readOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return SoftBreaks::text(document());
        return QAccessibleWidget::text(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        s.readOnly = readOnly();
        s.editable = !readOnly();
        return s;
    }

    // Text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor c = cursor();
        // The editor has at most one selection, so index 0 is the only one that can exist; for
        // others, and with nothing selected, both offsets stay 0.
        if (selectionIndex != 0 || !c.hasSelection())
            return;
        *startOffset = toText(c.selectionStart());
        *endOffset = toText(c.selectionEnd());
    }
    int selectionCount() const override { return cursor().hasSelection() ? 1 : 0; }
    // With room for a single selection, adding one replaces the one there is.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor c = cursor();
        // The caret stays where it was; only the anchor moves to it.
        c.clearSelection();
        setCursor(c);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        setCursor(span(startOffset, endOffset));
    }
    int cursorPosition() const override { return toText(cursor().position()); }
    void setCursorPosition(int position) override { setCursor(span(position, position)); }
    QString text(int startOffset, int endOffset) const override
    {
        const int from = toDocument(clamped(startOffset));
        const int to = toDocument(clamped(endOffset));
        // A reversed or empty range gives an empty string, as does one that clamping has shrunk to
        // nothing.
        return from < to ? SoftBreaks::text(document(), from, to) : QString();
    }
    int characterCount() const override
    {
        const QTextDocument* doc = document();
        // Qt counts the separator that ends the last paragraph too, so the last place for a cursor
        // is one less: an empty document counts 1 and gives 0.
        return SoftBreaks::textPosition(doc, doc->characterCount() - 1);
    }
    QRect characterRect(int offset) const override
    {
        // A cursor can be made only on a non-const document; this one only measures and changes
        // nothing.
        QTextCursor c(const_cast<QTextDocument*>(document()));
        c.setPosition(toDocument(clamped(offset)));
        QRect r = m_text ? m_text->cursorRect(c) : m_plain->cursorRect(c);
        const QString one = text(offset, offset + 1);
        // The caret's rectangle is only as wide as the caret, so the width comes from the
        // character itself. At the end of the text there is no character, and the width is 1.
        r.setWidth(std::max(1, widget()->fontMetrics().horizontalAdvance(one)));
        return QRect(viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = viewport()->mapFromGlobal(point);
        if (!viewport()->rect().contains(local))
            return -1;
        const QTextCursor c = m_text ? m_text->cursorForPosition(local) : m_plain->cursorForPosition(local);
        return toText(c.position());
    }
    // An editor's caret moves to the substring, which comes into view. A
    // text read only (a passage's prose) keeps the reader's selection: the
    // substring is brought into view, in the text's own view and in every
    // scroll area around it (a passage never scrolls itself: its column does).
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        const QTextCursor range = span(startIndex, endIndex);
        if (!readOnly()) {
            setCursor(range);
            if (m_text)
                m_text->ensureCursorVisible();
            else
                m_plain->ensureCursorVisible();
            return;
        }
        // Both editor classes derive from QAbstractScrollArea, so the cast holds for either.
        auto* area = static_cast<QAbstractScrollArea*>(widget());
        // Covers the carets at the two ends of the range, in the viewport's coordinates, so it is
        // out of date after any scroll.
        const auto rectOf = [&] {
            QTextCursor c = range;
            c.setPosition(range.selectionStart());
            QRect r = m_text ? m_text->cursorRect(c) : m_plain->cursorRect(c);
            c.setPosition(range.selectionEnd());
            return r.united(m_text ? m_text->cursorRect(c) : m_plain->cursorRect(c));
        };
        QRect r = rectOf();
        QScrollBar* bar = area->verticalScrollBar();
        const int height = viewport()->height();
        if (r.top() < 0 || r.height() > height)
            bar->setValue(bar->value() + r.top());
        else if (r.bottom() >= height)
            bar->setValue(bar->value() + r.bottom() - height + 1);
        // Measured again, because the scroll above has moved the text within the viewport.
        r = rectOf();
        for (QWidget* w = area->parentWidget(); w; w = w->parentWidget()) {
            auto* outer = qobject_cast<QScrollArea*>(w);
            // An ancestor counts only if the text lies inside the widget it scrolls, since the
            // mapping below needs that widget as an ancestor.
            if (!outer || !outer->widget() || !outer->widget()->isAncestorOf(area))
                continue;
            const QPoint middle = viewport()->mapTo(outer->widget(), r.center());
            // Half the range's size as margins around its middle brings the whole of it into view,
            // with at least 50 each way: a range 300 wide and 20 high asks for 150 and 50.
            outer->ensureVisible(middle.x(), middle.y(), qMax(50, r.width() / 2), qMax(50, r.height() / 2));
        }
    }
    // A line is a line as drawn (the reader's Up and Down arrows move by
    // them), as Qt's own text edit reports it: from its start to its end,
    // the space it wraps at left out. Other units are found in the text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override
    {
        if (type != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, type, startOffset, endOffset);
        return lineText(lineAt(toDocument(clamped(offset))), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override
    {
        if (type != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textBeforeOffset(offset, type, startOffset, endOffset);
        const Line line = lineAt(toDocument(clamped(offset)));
        if (line.from == 0) {
            *startOffset = *endOffset = 0;
            return QString();
        }
        // The position just before a line's start belongs to the line above. With "ab" and "cd" as
        // two paragraphs, "cd" starts at 3, and position 2, the end of "ab", finds 0 to 2.
        return lineText(lineAt(line.from - 1), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override
    {
        if (type != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAfterOffset(offset, type, startOffset, endOffset);
        const Line line = lineAt(toDocument(clamped(offset)));
        const int last = document()->characterCount() - 1;
        Line next = lineAt(qMin(line.to, last));
        // A line's end still belongs to that line, so the next one is looked for a position
        // further on. From "ab" (0 to 2) above "cd", position 2 finds "ab" again and 3 finds "cd".
        if (next.from <= line.from && line.to < last)
            next = lineAt(line.to + 1);
        // No line further down was found: this is the last one, and the answer is an empty range
        // at the end of the text.
        if (next.from <= line.from) {
            *startOffset = *endOffset = characterCount();
            return QString();
        }
        return lineText(next, startOffset, endOffset);
    }

    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        // No formatting is reported: the range is empty and so is the list.
        return QString();
    }

    // Editing, through the editor and its keeper.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        // Checked here as well as in interface_cast, since a tool may hold the interface from
        // before the editor became read only. Inserting and deleting both come through here.
        if (readOnly())
            return;
        // The range becomes the editor's selection, which insertPlainText replaces: an empty range
        // makes it an insertion, an empty text a deletion. The reader's earlier selection is lost.
        setCursor(span(startOffset, endOffset));
        if (m_text)
            m_text->insertPlainText(text);
        else
            m_plain->insertPlainText(text);
    }

private:
    const QTextDocument* document() const { return m_text ? m_text->document() : m_plain->document(); }
    QWidget* viewport() const { return m_text ? m_text->viewport() : m_plain->viewport(); }
    bool readOnly() const { return m_text ? m_text->isReadOnly() : m_plain->isReadOnly(); }
    QTextCursor cursor() const { return m_text ? m_text->textCursor() : m_plain->textCursor(); }
    void setCursor(const QTextCursor& c)
    {
        if (m_text)
            m_text->setTextCursor(c);
        else
            m_plain->setTextCursor(c);
    }
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    int toText(int position) const { return SoftBreaks::textPosition(document(), position); }
    // Not a strict inverse of toText: on the two sides of a break that stands for nothing, two
    // document positions share one offset.
    int toDocument(int offset) const { return SoftBreaks::documentPosition(document(), offset); }
    // A drawn line, in document positions.
    struct Line {
        // These must pass through toText before they are given out as offsets.
        int from = 0;
        int to = 0;
    };
    Line lineAt(int position) const
    {
        // Moved by the lines of the block's layout, which the cursor has the
        // document lay out first where it has not yet.
        QTextCursor c(const_cast<QTextDocument*>(document()));
        // The position has to lie within the document, since Qt ignores one that does not; callers
        // clamp it first.
        c.setPosition(position);
        c.movePosition(QTextCursor::StartOfLine);
        Line line{c.position(), c.position()};
        c.movePosition(QTextCursor::EndOfLine);
        line.to = qMax(line.from, c.position());
        return line;
    }
    QString lineText(const Line& line, int* startOffset, int* endOffset) const
    {
        *startOffset = toText(line.from);
        *endOffset = toText(line.to);
        // An empty paragraph has from equal to to, and reads as an empty string at its own offset.
        return line.from < line.to ? SoftBreaks::text(document(), line.from, line.to) : QString();
    }
    QTextCursor span(int startOffset, int endOffset) const
    {
        QTextCursor c(const_cast<QTextDocument*>(document()));
        c.setPosition(toDocument(clamped(startOffset)));
        // The anchor goes to the start offset and the caret to the end one, so reversed offsets
        // select backwards, and equal ones only place the caret.
        c.setPosition(toDocument(clamped(endOffset)), QTextCursor::KeepAnchor);
        return c;
    }

    QTextEdit* m_text = nullptr;
    QPlainTextEdit* m_plain = nullptr;
};

} // namespace

// The static initialiser runs once however often this is called, so the factory is never
// registered twice.
void SoftBreakAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (!object || !object->isWidgetType())
                return nullptr;
            // Qt asks with the object's class name and then those of its base classes, so a class
            // derived from one of these is matched too.
            if (className != QLatin1String("GrowingTextEdit") && className != QLatin1String("PlainTextEditor") &&
                className != QLatin1String("LongText") && className != QLatin1String("ProseView"))
                return nullptr;
            // Guarantees the constructor one editor pointer that is not null, whatever the class
            // name says.
            if (!qobject_cast<QTextEdit*>(object) && !qobject_cast<QPlainTextEdit*>(object))
                return nullptr;
            return new SoftBreakTextAccessible(static_cast<QWidget*>(object));
        });
        return true;
    }();
    Q_UNUSED(installed);
}
