/*
 * Paints the panel and the button that the paths screens share. Colours are kept as adaptive
 * tokens and resolved while painting, so the panel needs just a repaint when the theme changes.
 */
#include "pathspieces.h"

#include "kit.h"
#include "storyclienterror.h"
#include "symbols.h"
#include "theme.h"

#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <cmath>

FilledPanel::FilledPanel(AdaptiveColor fill, qreal radius, std::optional<AdaptiveColor> border,
                         QWidget* parent)
    : QWidget(parent), m_fill(fill), m_radius(radius), m_border(border)
{
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void FilledPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of the 1-wide outline on pixel centres and keeps the
    // stroke inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_radius <= 0) {
        painter.fillRect(rect(), m_fill.resolve());
    } else {
        painter.fillPath(Kit::rounded(box, m_radius), m_fill.resolve());
    }
    if (m_border) {
        painter.setPen(QPen(m_border->resolve(), 1));
        painter.drawPath(Kit::rounded(box, m_radius));
    }
}

void FilledPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The mask depends on the size, so it is rebuilt on each resize. A square panel needs none.
    if (m_radius > 0)
        setMask(QRegion(Kit::rounded(QRectF(rect()), m_radius).toFillPolygon().toPolygon()));
}

TrailingSymbolButton::TrailingSymbolButton(const QString& text, QString symbol,
                                           EmberButtonStyle style, QWidget* parent)
    : EmberButton(text, style, parent), m_symbol(std::move(symbol))
{
    setContentAlignment(Qt::AlignLeft);
}

QSize TrailingSymbolButton::sizeHint() const
{
    const QSize base = EmberButton::sizeHint();
    // Makes room for the symbol beside the title; the minimum height of 24 holds the 14-high
    // symbol.
    return QSize(base.width() + 24, std::max(base.height(), 24));
}

void TrailingSymbolButton::paintEvent(QPaintEvent* event)
{
    // The button paints itself first, otherwise its fill would cover the symbol. At 200 by 44 the
    // symbol stands at x = 172, y = 15.
    EmberButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = 14;
    Symbols::paint(&painter, QRectF(width() - 14 - size, (height() - size) / 2, size, size),
                   m_symbol, look().text);
}

