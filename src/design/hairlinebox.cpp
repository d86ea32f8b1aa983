/*
 * Fills its lowest pixel row with the hairline ink, resolved on each paint, so a theme change
 * needs only a repaint.
 */
#include "hairlinebox.h"

#include "ink.h"
#include "theme.h"

#include <QPainter>

HairlineBox::HairlineBox(QWidget* parent) : QWidget(parent)
{
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void HairlineBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Ink::hairline.resolve());
}
