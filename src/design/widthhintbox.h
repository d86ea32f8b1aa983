#pragma once

// A plain container of wrapped text, whose height follows its width. The box
// layouts around such a widget read only the width of its size hint: they
// take its height from heightForWidth at the width they give it. Its hint's
// height is therefore the one its layout hints from its parts' own hints, so
// that asking for the hint lays no text out at the hint's width, a width it
// is seldom shown at. A widget of this kind with its own class answers its
// hint with `hint(this)`.
//
// A scroll pane holding such a box asks its height at the hint's width
// itself (see ScrollPane::sizeHint), and takes `heightFloor` first: when the
// least height the box can have there already fills the pane's hint, nothing
// more is measured.

#include <QWidget>

#include <functional>

class WidthHintBox : public QWidget {
    // No signals or slots of its own: it needs no meta-object.
public:
    // The least height the box has at `width`, found cheaply, and worked out
    // only until it reaches `enough`; 0 when nothing is known.
    using HeightFloor = std::function<int(int width, int enough)>;

    explicit WidthHintBox(QWidget* parent = nullptr) : QWidget(parent) {}

    QSize sizeHint() const override { return hint(this); }

    void setHeightFloor(HeightFloor floor) { m_floor = std::move(floor); }
    int heightFloor(int width, int enough) const { return m_floor ? m_floor(width, enough) : 0; }

    // The hint of `widget`, whose height follows its width through its layout:
    // its layout's hint (with the widget's margins), without the height at the
    // hint's width. A widget whose height does not follow its width, or whose
    // hint's height is its least height (a vertical policy that does not
    // shrink), keeps the hint Qt gives it.
    static QSize hint(const QWidget* widget);

private:
    HeightFloor m_floor;
};
