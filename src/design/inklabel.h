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

#include <QLabel>

class InkLabel : public QLabel {
    Q_OBJECT
public:
    InkLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);
    void setColor(AdaptiveColor color);
    AdaptiveColor color() const { return m_color; }

private:
    void restyle();
    AdaptiveColor m_color;
};

// Lets the label wrap its text and take the height its width needs; returns it.
InkLabel* wrapped(InkLabel* label);
