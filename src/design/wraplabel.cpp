#include "wraplabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

WrapLabel::WrapLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : InkLabel(text, font, color, parent)
{
    QLabel::setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

WrapLabel::Laid WrapLabel::lay(int width, QPainter* painter) const
{
    QTextLayout layout(text(), font());
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font());
    const qreal lineWidth = qMax<qreal>(1, width);
    qreal y = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += metrics.lineSpacing();
        ++lines;
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, QPointF(0, 0));
    return {int(std::ceil(qMax<qreal>(y, metrics.height()))), qMax(lines, 1)};
}

int WrapLabel::heightForWidth(int width) const
{
    return lay(width).height;
}

int WrapLabel::lineCount(int width) const
{
    return lay(width).lines;
}

QSize WrapLabel::sizeHint() const
{
    // The whole text on one line, unless that is very wide.
    const QFontMetrics metrics(font());
    const int width = qMin(metrics.horizontalAdvance(text()) + 1, metrics.averageCharWidth() * 60);
    return {width, heightForWidth(width)};
}

QSize WrapLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 4, metrics.height()};
}

void WrapLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.translate(contentsRect().topLeft());
    lay(contentsRect().width(), &painter);
}

void WrapLabel::changeEvent(QEvent* event)
{
    InkLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
