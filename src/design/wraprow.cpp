/*
 * Arranges layout items in rows, starting a new row when the next item does not fit. Hints,
 * heights and placement share flowFor, which leaves out hidden items, has solve break the rest
 * into rows and keeps the latest result until another width is asked for or the layout is
 * invalidated. Frames are relative to the area inside the margins, which the callers add or take
 * off. The layout owns its items and deletes them when destroyed.
 */
#include "wraprow.h"

#include <QWidget>

#include <cmath>

WrapRow::Flow WrapRow::solve(int count, std::optional<qreal> within, qreal spacing, qreal rowSpacing,
                             const Measure& measure)
{
    Flow flow{{}, QSizeF(0, 0)};
    if (count <= 0)
        return flow;
    QList<QSizeF> ideal;
    ideal.reserve(count);
    qreal widest = 0;
    for (int i = 0; i < count; ++i) {
        ideal.append(measure(i, std::nullopt));
        widest = qMax(widest, ideal.last().width());
    }
    // Without a given width the widest item sets the limit: widths 60, 30 and 20 with a gap of 5
    // give a row of 60 and a row of 55.
    const qreal limit = within.value_or(widest);
    qreal x = 0, y = 0, rowHeight = 0, widestRow = 0;
    for (int i = 0; i < count; ++i) {
        QSizeF size = ideal[i];
        if (size.width() > limit)
            size = measure(i, limit);
        // The check on x keeps an item too wide for the limit from leaving an empty row before it.
        // With limit 100 and gap 8, widths 60 and 30 bring x to 106, so a third item of 20 starts
        // a new row; the closed row is 98 wide, without its trailing gap.
        if (x > 0 && x + size.width() > limit) {
            widestRow = qMax(widestRow, x - spacing);
            y += rowHeight + rowSpacing;
            rowHeight = 0;
            x = 0;
        }
        flow.frames.append(QRectF(QPointF(x, y), size));
        x += size.width() + spacing;
        rowHeight = qMax(rowHeight, size.height());
    }
    // The loop closes a row only when another begins, so the last one is counted here.
    flow.size = QSizeF(qMax(widestRow, x - spacing), y + rowHeight);
    return flow;
}

WrapRow::WrapRow(qreal spacing, qreal rowSpacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_rowSpacing(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapRow::~WrapRow()
{
    // Deleting a widget's item leaves the widget itself to its parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapRow::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* WrapRow::itemAt(int index) const
{
    // Qt walks a layout by index until it gets null, so an index past the end is an ordinary call.
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* WrapRow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

void WrapRow::invalidate()
{
    // A child's changed size hint arrives here too; a flow kept past this point would place items
    // at old sizes.
    m_flow.reset();
    QLayout::invalidate();
}

QSizeF WrapRow::measure(int index, std::optional<qreal> width) const
{
    ++m_measures;
    QLayoutItem* item = m_items[index];
    const QSize hint = item->sizeHint();
    if (!width)
        return hint;
    // Asked to fit a narrower width: take it (no less than the item's minimum).
    const int w = qMax(int(std::floor(*width)), item->minimumSize().width());
    // The width was rounded down to stay within the limit: 120.7 becomes 120, unless the item's
    // minimum is larger.
    const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : hint.height();
    return QSizeF(qMin(w, hint.width()), h);
}

// The reference points into the cache and holds only until the next solve or invalidate.
const WrapRow::Flow& WrapRow::flowFor(std::optional<qreal> width) const
{
    if (!m_flow || !m_limit || *m_limit != width) {
        // A hidden widget takes no place in the flow, not even a gap; its frame stays empty.
        QList<int> shown;
        for (int i = 0; i < m_items.size(); ++i)
            if (!m_items[i]->isEmpty())
                shown.append(i);
        const Flow packed = solve(int(shown.size()), width, m_spacing, m_rowSpacing,
                                  [this, &shown](int i, std::optional<qreal> w) { return measure(shown[i], w); });
        Flow flow{QList<QRectF>(m_items.size()), packed.size};
        // Maps packed positions back to item indexes: with item 1 of three hidden, packed frame 1
        // belongs to item 2.
        for (qsizetype k = 0; k < shown.size(); ++k)
            flow.frames[shown[k]] = packed.frames[k];
        m_flow = flow;
        m_limit = width;
    }
    return *m_flow;
}

QSize WrapRow::sizeHint() const
{
    const QSizeF s = flowFor(std::nullopt).size;
    const QMargins m = contentsMargins();
    return QSize(qCeil(s.width()), qCeil(s.height())).grownBy(m);
}

QSize WrapRow::minimumSize() const
{
    int widest = 0;
    for (QLayoutItem* item : m_items)
        widest = qMax(widest, item->minimumSize().width());
    const QMargins m = contentsMargins();
    // Each item can have a row to itself, so the widest minimum is enough; the height is left to
    // heightForWidth.
    return QSize(widest, 0).grownBy(m);
}

int WrapRow::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // The same inner width as in setGeometry, so placing at the width just measured reuses the
    // cached flow.
    const qreal inner = qMax(0, width - m.left() - m.right());
    return qCeil(flowFor(inner).size.height()) + m.top() + m.bottom();
}

void WrapRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // A copy: placing an item can lay out the item's own children, whose new
    // sizes invalidate this row's cached flow while it is being walked.
    const Flow flow = flowFor(qreal(inner.width()));
    // The item list is live while the flow is a copy, so both lengths bound the walk.
    for (int i = 0; i < m_items.size() && i < flow.frames.size(); ++i) {
        const QRectF f = flow.frames[i];
        m_items[i]->setGeometry(QRect(inner.left() + qRound(f.x()), inner.top() + qRound(f.y()),
                                      qRound(f.width()), qRound(f.height())));
    }
}
