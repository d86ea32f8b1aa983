/*
 * Lays text out with QTextLayout both to measure and to paint it, so the height reported to the
 * surrounding layout matches the lines drawn. Size questions go through a cache keyed by contents
 * width, while painting lays the text out afresh. Margins are taken off before measuring and added
 * back to the height.
 */
#include "wraplabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

WrapLabel::WrapLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : InkLabel(text, font, color, parent)
{
    QLabel::setWordWrap(true);
    // A Minimum vertical policy makes the hinted height the least one, so a layout may add room
    // but should not cut lines off.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

WrapLabel::Laid WrapLabel::lay(int width, QPainter* painter) const
{
    // QTextLayout breaks a line only at a line separator.
    QString shown = text();
    // Pairs are replaced first, so that "\r\n" gives one break and leaves no stray carriage
    // return.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, font());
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
    // Rounded up so the last line is not clipped: three lines spaced 16.5 apart need 50 pixels.
    // The lower bounds keep room for one line.
    return {int(std::ceil(qMax<qreal>(y, metrics.height()))), qMax(lines, 1)};
}

WrapLabel::Laid WrapLabel::measured(int width) const
{
    // Comparing at each lookup means that whoever changes the text or font need not clear the
    // cache.
    if (m_laidText != text() || m_laidFont != font()) {
        m_laid.clear();
        m_laidText = text();
        m_laidFont = font();
    }
    if (const auto known = m_laid.constFind(width); known != m_laid.cend())
        return *known;
    ++m_measures;
    const Laid laid = lay(width);
    m_laid.insert(width, laid);
    return laid;
}

int WrapLabel::heightForWidth(int width) const
{
    // The room around the contents (margins and frame) stays the same at
    // any size.
    const QRect inner = contentsRect();
    const int across = rect().width() - inner.width();
    const int down = rect().height() - inner.height();
    return measured(qMax(1, width - across)).height + down;
}

int WrapLabel::lineCount(int width) const
{
    return measured(width).lines;
}

QSize WrapLabel::sizeHint() const
{
    // The whole text on one line, unless that is very wide.
    const QFontMetrics metrics(font());
    const int across = rect().width() - contentsRect().width();
    // The spare pixel covers the advance being rounded to whole pixels, which could otherwise wrap
    // the last word. The margins come after the cap, as heightForWidth takes them off again.
    const int width = qMin(metrics.horizontalAdvance(text()) + 1, metrics.averageCharWidth() * 60) + across;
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
    // Uses the contents' width, as heightForWidth does, so the lines break where they were
    // measured.
    lay(contentsRect().width(), &painter);
}

void WrapLabel::changeEvent(QEvent* event)
{
    InkLabel::changeEvent(event);
    // Makes the parent layout ask for the height again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
