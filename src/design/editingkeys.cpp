#include "editingkeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <initializer_list>

namespace {

// Keys that change the text: only a field that can be written in keeps them.
bool changesText(const QKeyEvent* key)
{
    for (QKeySequence::StandardKey standard :
         {QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
          QKeySequence::DeleteCompleteLine, QKeySequence::Backspace, QKeySequence::Delete, QKeySequence::Undo,
          QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Paste})
        if (key->matches(standard))
            return true;
    return false;
}

// Keys that read or move in the text: any text field keeps them.
bool readsText(const QKeyEvent* key)
{
    for (QKeySequence::StandardKey standard :
         {QKeySequence::Copy, QKeySequence::SelectAll, QKeySequence::MoveToNextWord,
          QKeySequence::MoveToPreviousWord, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
          QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine, QKeySequence::SelectStartOfLine,
          QKeySequence::SelectEndOfLine, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
          QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument})
        if (key->matches(standard))
            return true;
    return false;
}

// Whether `widget` is a text field, and whether the reader can write in it.
struct Field {
    bool isField = false;
    bool writable = false;
};

Field fieldOf(QObject* object)
{
    if (auto* line = qobject_cast<QLineEdit*>(object))
        return {true, !line->isReadOnly()};
    if (auto* text = qobject_cast<QTextEdit*>(object)) {
        const Qt::TextInteractionFlags flags = text->textInteractionFlags();
        return {bool(flags & (Qt::TextEditable | Qt::TextSelectableByKeyboard)), bool(flags & Qt::TextEditable)};
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(object))
        return {true, !plain->isReadOnly()};
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(object))
        return {true, !spin->isReadOnly()};
    return {};
}

class FieldKeys final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Field field = fieldOf(watched);
        if (!field.isField || !((field.writable && changesText(key)) || readsText(key)))
            return false;
        // Accepted and taken here, the key goes to the field as a key press,
        // not to a shortcut.
        key->accept();
        return true;
    }
};

} // namespace

void EditingKeys::keepInTextFields(QApplication& app)
{
    static QPointer<FieldKeys> installed;
    if (installed)
        return;
    installed = new FieldKeys(&app);
    app.installEventFilter(installed);
}
