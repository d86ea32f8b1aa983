#pragma once

// A plain-text label in one colour token and font, recoloured when the scheme
// changes. Outside text shown anywhere but in prose goes through it, so it can
// never be read as markup.
//
// The kit's labels, one for each need: an InkLabel for a line or a heading;
// wrapped() for one that wraps between words at its width; a WrapLabel for
// outside text whose words may be wider than the line (a name, a title); a
// LongText for text that may be long enough to need a scroll of its own.

#include "ink.h"

#include <QHash>
#include <QLabel>

class InkLabel : public QLabel {
    Q_OBJECT
public:
    InkLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);
    void setColor(AdaptiveColor color);
    AdaptiveColor color() const { return m_color; }
    // QLabel's, measured once for each width until what it depends on changes.
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    void restyle();
    AdaptiveColor m_color;
    // What the heights were measured for: text, wrapping and spacing.
    struct Measured {
        QString text;
        bool wordWrap = false;
        int margin = 0;
        int indent = 0;
        int alignment = 0;
        int format = 0;
        bool operator==(const Measured&) const = default;
    };
    mutable Measured m_measured;
    mutable QHash<int, int> m_heights;
};

// Lets the label wrap its text and take the height its width needs; returns it.
InkLabel* wrapped(InkLabel* label);
