/*
 * Draws a fixed 16 by 16 spinner whose ticker runs between the show and hide events, so a hidden
 * one does not keep ticking. Without a spoken name it is hidden from accessibility.
 */
#include "common/smallspinner.h"

#include "kit.h"

#include <QPainter>

SmallSpinner::SmallSpinner(AdaptiveColor color, QWidget* parent, const QString& spokenName)
    : QWidget(parent), m_color(color), m_ticker(new SpinTicker(this))
{
    setFixedSize(16, 16);
    if (spokenName.isEmpty())
        Kit::hideFromAccessibility(this);
    else
        setAccessibleName(spokenName);
}

void SmallSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel is kept free on each side, leaving 14 by 14 for the drawing.
    Kit::paintSpinner(p, QRectF(rect()).adjusted(1, 1, -1, -1), m_color.resolve());
}

void SmallSpinner::showEvent(QShowEvent*)
{
    m_ticker->setSpinning(true);
}

void SmallSpinner::hideEvent(QHideEvent*)
{
    m_ticker->setSpinning(false);
}
