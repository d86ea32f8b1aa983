/*
 * Paints one symbol centred in a fixed square that takes neither mouse nor focus, resolving its
 * colour at each paint so a theme change needs only a repaint.
 */
#include "symbolmark.h"

#include "kit.h"
#include "symbols.h"
#include "theme.h"

#include <QPainter>

#include <cmath>

SymbolMark::SymbolMark(QString symbol, qreal size, AdaptiveColor color, QWidget* parent, qreal margin)
    : QWidget(parent), m_symbol(std::move(symbol)), m_color(color), m_size(size)
{
    // Rounded up so a fractional size is not cut off: size 12.5 with margin 1 gives 14.5, so a
    // side of 15, and paintEvent then insets the symbol by 1.25.
    const int side = int(std::ceil(size + 2 * margin));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    Kit::hideFromAccessibility(this);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SymbolMark::setSymbol(QString symbol, AdaptiveColor color)
{
    if (m_symbol == symbol && m_color == color)
        return;
    m_symbol = std::move(symbol);
    m_color = color;
    update();
}

void SymbolMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    Symbols::paint(&painter, box, m_symbol, m_color.resolve());
}
