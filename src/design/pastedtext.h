#pragma once

// Pasted and dropped text: the one way text from the clipboard or a drop
// reaches any editor of the app. Text arrives as plain text (rich text as its
// words, pictures and other objects left out, links without text of their
// own as they were written, never percent-decoded); a clipboard with no
// data, or none it can give, inserts nothing.
//
// A clipboard whose owner has gone away may offer formats it cannot deliver,
// and may drop the data object it handed out while that object is being
// read, so the clipboard is asked afresh for each look and a data object it
// handed out is never touched after one read.
//
// The kit's editors take pastes through it: PlainTextEditor, GrowingTextEdit
// and PlainLineEdit, every paste (key or menu), drop and middle-click. Use
// them for every text entry.

#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

class QMimeData;
class SoftBreakKeeper;

namespace PastedText {

// The text `source` carries; empty for none.
QString from(const QMimeData* source);
// The text on the clipboard now; empty for none.
QString fromClipboard(QClipboard::Mode mode = QClipboard::Clipboard);
// Whether `source` may carry text (a drop is refused when it does not).
bool offersText(const QMimeData* source);
// HTML as the words a reader sees in it; nothing is fetched for it.
QString plainOfHtml(const QString& html);
// Whether `source` names a kind of text among its formats (plain text, rich
// text, links): read as empty, its text did not arrive (a clipboard whose
// owner went away, or whose hand-over of a long text timed out).
bool namesText(const QMimeData* source);
// Tells the reader beside `editor`'s caret (`caret`, in the editor's
// coordinates) that nothing was pasted.
void tellNothingPasted(QWidget* editor, QPoint caret);
// What the reader is told then.
QString nothingPastedMessage();
// Puts `text` in with `insert`, or, when it is empty though `source` named
// text, tells the reader so: a paste is never dropped silently.
template <class Insert>
void insertOrTell(QWidget* editor, QPoint caret, const QMimeData* source, const QString& text, Insert&& insert)
{
    if (!text.isEmpty())
        insert(text);
    else if (namesText(source))
        tellNothingPasted(editor, caret);
}

} // namespace PastedText

// An editor whose pastes, drops and middle-clicks take in plain text through
// PastedText. `Edit` is QTextEdit or QPlainTextEdit.
template <class Edit> class GuardedPaste : public Edit
{
public:
    using Edit::Edit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return PastedText::offersText(source);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        PastedText::insertOrTell(this, this->cursorRect().bottomLeft(), source, PastedText::from(source),
                                 [this](const QString& text) { this->insertPlainText(text); });
    }
};

// The kit's editor of plain text over several lines (notes, memory, a
// passage's own version). QPlainTextEdit lays out only the lines it shows,
// and a paragraph is held as blocks no longer than about SoftBreaks::longest
// (SoftBreakKeeper), so a long text, even one paragraph of it, stays quick to
// type into. Read and set the text through `text` and `setText`, which give
// exactly what the reader wrote; Return and Shift+Return start a paragraph.
class PlainTextEditor : public GuardedPaste<QPlainTextEdit>
{
    Q_OBJECT
public:
    explicit PlainTextEditor(QWidget* parent = nullptr);

    // The text as the reader wrote it.
    QString text() const;
    // Replaces the text (with no undo history, as setPlainText), the cursor
    // at its start.
    void setText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    SoftBreakKeeper* m_keeper;
};

// The kit's one-line entry: every paste (the key, the context menu, a
// middle-click) and every drop takes the text through PastedText.
class PlainLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PlainLineEdit(QWidget* parent = nullptr);
    explicit PlainLineEdit(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Puts `text` in place of the selection, as the paste key does.
    void paste(const QString& text);
};
