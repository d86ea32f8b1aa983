#pragma once

// The kit's text field: a small upper-case heading over a framed, sunken box
// that holds one line, or, given a line range, several lines that grow with
// the text. The text belongs to the screen; typing reports every keystroke.

#include "ink.h"
#include "pastedtext.h"

#include <QTextEdit>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

class FieldBox;
class LayoutDevice;
class SoftBreakKeeper;
class StackedTextLayout;
class PromptOverlay;
class QLineEdit;
class SectionLabel;

using LineRange = std::pair<int, int>; // lower and upper bound of lines, inclusive

// A plain-text entry that shows between `lower` and `upper` lines, growing
// with its text and scrolling beyond the upper bound. Tab moves the focus on
// rather than typing a tab; Return and Shift+Return start a paragraph, blank
// ones included. Pasted text arrives through PastedText. A keystroke costs
// the paragraph it changes, however long the text: only changed paragraphs
// are spaced and laid out, those below moved as wholes (StackedTextLayout),
// the height is read from the layout, never laid out anew, and a paragraph
// is held as blocks no longer than about SoftBreaks::longest
// (SoftBreakKeeper). Read and set the text through `text`
// and `setText`, which give exactly what the reader wrote.
//
// A QTextEdit lays out all it is given before it can show the cursor, and
// shaping is most of that: a text held in `unshapedFrom` characters or more
// (a break between two characters is one) is laid out unshaped (no kerning,
// no ligatures: nothing a reader sees in so much text; scripts that need
// shaping keep it), so a megabyte pasted shows in a third of the time. It
// is shaped again once shorter than `unshapedBelow`, the gap sparing a text
// typed to and fro across one length a new layout on each key.
class GrowingTextEdit : public GuardedPaste<QTextEdit>
{
    Q_OBJECT
public:
    static constexpr int unshapedFrom = 100000;
    static constexpr int unshapedBelow = 80000;

    GrowingTextEdit(LineRange lines, qreal lineSpacing, QWidget* parent = nullptr);
    ~GrowingTextEdit() override;
    int lineHeight() const;
    int visibleLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The text as the reader wrote it.
    QString text() const;
    // Reads it into `into`, written over where no one else holds it.
    void readText(QString& into) const;
    // Replaces the text (with no undo history, as setPlainText), the cursor
    // at its start.
    void setText(const QString& text);
    // Whether the text is laid out shaped (as it is below `unshapedFrom`).
    bool isShaped() const;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Spaces the paragraphs from `position` to `position + length`.
    void applySpacing(int position, int length);
    // Lays the text out shaped or not as its length asks; before the layout
    // of an edit, so a long paste is laid out once, unshaped.
    void shapeForLength();
    void refit();

    SoftBreakKeeper* m_keeper;
    StackedTextLayout* m_layout = nullptr;
    // What the document lays its text out for (LayoutDevice).
    std::unique_ptr<LayoutDevice> m_device;
    LineRange m_lines;
    qreal m_spacing;
    bool m_styling = false;
    bool m_unshaped = false;
    bool m_reshaping = false;
    int m_height = 0;
};

// The entry inside a field's framed box: one line (the box at least 32 high),
// or, given a line range, several lines that grow with the text; with the
// placeholder over it. Reports the text only when it really changed, not on a
// change of formatting.
class BoxedEntry : public QObject {
    Q_OBJECT
public:
    BoxedEntry(FieldBox* box, const QString& prompt, std::optional<LineRange> lineRange, const QFont& font,
               int promptLines);

    // A QLineEdit, or a GrowingTextEdit with a line range.
    QWidget* widget() const { return m_entry; }
    QString text() const;
    void setText(const QString& text);
    bool isPromptShown() const;
    // The placeholder's text, which may follow what the screen shows around it.
    QString prompt() const;
    void setPrompt(const QString& prompt);

signals:
    void textChanged(const QString& text);

private:
    void entryChanged();

    QWidget* m_entry;
    QLineEdit* m_line = nullptr;
    GrowingTextEdit* m_multi = nullptr;
    PromptOverlay* m_prompt;
    QString m_lastText;
    // The text told before the last, read over on the next change once its
    // listeners have let it go (a long text is then not taken anew per key).
    QString m_spare;
};

class InkField : public QWidget {
    Q_OBJECT
public:
    InkField(const QString& label, const QString& prompt, std::optional<LineRange> lineRange = std::nullopt,
             std::optional<QString> identifier = std::nullopt, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The entry itself (a QLineEdit, or a GrowingTextEdit with a line range).
    QWidget* entry() const { return m_entry; }
    FieldBox* box() const { return m_box; }
    SectionLabel* heading() const { return m_heading; }
    bool isPromptShown() const;
    QString prompt() const;
    void setPrompt(const QString& prompt);

signals:
    void textChanged(const QString& text);

private:
    SectionLabel* m_heading;
    FieldBox* m_box;
    BoxedEntry* m_field;
    QWidget* m_entry;
};
