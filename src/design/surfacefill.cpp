/*
 * Fills a widget with the surface colour, resolved at each paint so a theme change needs only a
 * repaint.
 */
#include "surfacefill.h"

#include "ink.h"
#include "theme.h"

#include <QPainter>

SurfaceFill::SurfaceFill(QWidget* parent) : QWidget(parent)
{
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SurfaceFill::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Ink::surface.resolve());
}
