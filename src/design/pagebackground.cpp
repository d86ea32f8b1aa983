#include "pagebackground.h"

#include "kit.h"
#include "theme.h"

#include <QLinearGradient>
#include <QPainter>

PageBackground::PageBackground(QWidget* parent)
    : QWidget(parent)
{
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PageBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::page.resolve());
    const QColor base = Theme::instance().palette().base.resolve();
    QLinearGradient glow(0, 0, 0, 340);
    glow.setColorAt(0, Kit::withOpacity(base, 0.055));
    glow.setColorAt(1, Kit::withOpacity(base, 0.0));
    p.fillRect(QRectF(0, 0, width(), 340), glow);
}
