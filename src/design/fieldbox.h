#pragma once

// The framed, sunken box shared by the kit's text entries, and the placeholder
// drawn over an empty entry.

#include "ink.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;

// Every field of the kit is this one box: the same edge, the same inset of
// 12 at the sides and, holding one line, the same height as a picker.
class FieldBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int singleLineHeight = 32;
    static constexpr int sideInset = 12;
    // Where a field's text starts: the box's inset and a line edit's own
    // margin of 2. An editor of its own in the box keeps the same distance.
    static constexpr int textInset = sideInset + 2;

    explicit FieldBox(QWidget* parent = nullptr);
    // Holds one line: the box's one height, the line centred in it.
    void holdOneLine();
    QHBoxLayout* row() const { return m_row; }
    void setOutline(AdaptiveColor outline);
    AdaptiveColor outline() const { return m_outline; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QHBoxLayout* m_row;
    AdaptiveColor m_outline = Ink::hairlineLit;
};

// The placeholder over an empty text entry: the prompt in the muted colour, at
// the leading edge (centred vertically) or top-leading, at most `lines` lines,
// taking no clicks. Shown only while the entry is empty and the prompt is not.
// It lies inside the widget the entry draws on (its viewport, or the line
// edit itself), so a caret blinking under it repaints the entry alone.
class PromptOverlay : public QLabel {
    Q_OBJECT
public:
    PromptOverlay(QWidget* entry, const QString& prompt, const QFont& font, bool topAligned, int lines);
    void setEmpty(bool empty);
    void setPrompt(const QString& prompt);
    // The whole prompt; the label may show it cut short.
    const QString& prompt() const { return m_prompt; }
    bool isShown() const { return m_empty && !m_prompt.isEmpty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void restyle();

    QPointer<QWidget> m_entry;
    QString m_prompt;
    bool m_topAligned;
    int m_lines;
    bool m_empty = true;
};

// Makes a text entry borderless so it sits in a FieldBox, on the box's ground
// (groundEntry), with its text in `color` and the kit's font.
void dressEntry(QWidget* entry, const QFont& font, AdaptiveColor color = Ink::prose);

// An entry inside a FieldBox paints the box's ground under its text itself,
// the same colour the box fills with. Opaque, it repaints alone: a caret's
// blink redraws the caret's rectangle, not every widget beneath the entry.
void groundEntry(QWidget* entry);
