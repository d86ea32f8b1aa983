/*
 * Shows the model's rows as cards joined by connector lines and turns mouse and key input into
 * signals. It changes no fold and opens no path itself: foldToggled and activatedPath report the
 * wish, and the tree changes when the model is updated. Painting, size hints and hit tests take
 * their rectangles from PathRowGeometry with the same row width, so what is drawn is what can be
 * pressed. Invisible buttons are laid over the visible fold signs and are placed again after
 * layout, scrolling and data changes.
 */
#include "pathtreeview.h"

#include "fonts.h"
#include "ink.h"
#include "pathcard.h"
#include "pathrowgeometry.h"
#include "pathtreemodel.h"
#include "symbols.h"
#include "theme.h"
#include "focusring.h"
#include "contrast.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Trailing room kept beside the rows.
const int kTrailing = 4;

// Draws one row's card, focus ring and fold sign; the connector lines belong to the view, since
// they cross row borders. The view is its parent and so owns it.
class PathRowDelegate final : public QAbstractItemDelegate
{
public:
    PathRowDelegate(PathTreeModel* model, QListView* view)
        : QAbstractItemDelegate(view), m_model(model), m_view(view)
    {
    }

    int rowWidth() const { return std::max(1, m_view->viewport()->width() - kTrailing); }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int width = rowWidth();
        // Includes the gap below the card: a card of 90 gives 104, and one of 30 gives 58, because
        // the fold control needs 44.
        return QSize(width, PathRowGeometry::rowHeight(m_model->cardHeight(index.row(), width)));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const PathMapRow& row = m_model->row(index.row());
        const QString& id = row.node.id;
        const bool wide = m_model->wide();
        const int width = rowWidth();
        const QPoint origin = option.rect.topLeft();
        const QRect card = PathRowGeometry::cardRect(row.node.depth, wide, width,
                                                     m_model->cardHeight(index.row(), width))
                               .translated(origin);
        PathCard::paint(*painter, card, row.node, m_model->isCurrent(id), m_model->isPreviewed(id));
        // The kit's focus ring, unlike the gold of the current card.
        if (m_view->hasFocus() && m_view->currentIndex() == index)
            FocusRing::paint(*painter, QRectF(card), 10);
        if (!m_model->showsFold(row))
            return;
        const QRect fold =
            PathRowGeometry::foldRect(row.node.depth, wide, width).translated(origin);
        const QColor muted = Ink::muted.resolve();
        const QFont countFont = Fonts::ui(TypeScale::fine);
        const QFontMetrics metrics(countFont);
        const int symbol = 16;
        // Sign and count are centred as one block. With a text height of 14 the block is 32 high
        // and starts 6 below the top of the 44-high fold.
        const int total = symbol + 2 + metrics.height();
        const int top = fold.top() + (fold.height() - total) / 2;
        Symbols::paint(painter, QRectF(fold.center().x() - symbol / 2.0 + 0.5, top, symbol, symbol),
                       m_model->isFolded(id) ? QStringLiteral("plus") : QStringLiteral("minus"),
                       muted);
        // The view uses one painter for its rows, so the font and pen must not leak into the next
        // row.
        painter->save();
        painter->setFont(countFont);
        painter->setPen(muted);
        painter->drawText(QRect(fold.left(), top + symbol + 2, fold.width(), metrics.height()),
                          Qt::AlignCenter, QString::number(row.node.childCount));
        painter->restore();
    }

private:
    PathTreeModel* m_model;
    QListView* m_view;
};

} // namespace

PathTreeView::PathTreeView(PathTreeModel* model, QWidget* parent)
    : QListView(parent), m_model(model)
{
    setObjectName(QStringLiteral("paths.tree"));
    setAccessibleName(QStringLiteral("Paths"));
    // Has to come before markCurrent(), which uses the selection model that setModel() creates.
    setModel(model);
    setItemDelegate(new PathRowDelegate(model, this));
    setFrameShape(QFrame::NoFrame);
    // Stops selection by the reader; markCurrent() can still select through the selection model.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    // Without tracking, move events arrive only while a button is held, and the cursor could not
    // change on hover.
    setMouseTracking(true);
    setViewportMargins(0, 5, 0, 5);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    connect(&Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
    // The cards ring their own focus; the list gets no ring around it.
    FocusRing::setDrawsOwnFocus(this);
    // The current card (the open story's) is the selected one, so assistive
    // technology reads it as selected; the reader cannot change the selection.
    connect(model, &QAbstractItemModel::modelReset, this, &PathTreeView::markCurrent);
    connect(model, &QAbstractItemModel::layoutChanged, this, &PathTreeView::markCurrent);
    connect(model, &QAbstractItemModel::rowsInserted, this, &PathTreeView::markCurrent);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &PathTreeView::markCurrent);
    connect(model, &QAbstractItemModel::dataChanged, this, &PathTreeView::markCurrent);
    // The model may already hold rows, for which no signal will come.
    markCurrent();
    // Fold labels, ids and counts can change without a scroll or a new layout.
    connect(model, &QAbstractItemModel::dataChanged, this, &PathTreeView::placeFolds);
}

namespace {

// A row's fold as a control of its own: it draws nothing (the row draws the
// sign and the count) but is named, pressable and described for assistive
// technology, and takes a click as the row's fold would.
class FoldControl final : public QAbstractButton
{
public:
    explicit FoldControl(QWidget* parent) : QAbstractButton(parent)
    {
        // Keyboard focus stays with the list, where Left and Right do the folding.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Pure virtual in QAbstractButton, so it must be defined even when empty.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

void PathTreeView::updateGeometries()
{
    QListView::updateGeometries();
    // After the base call, since the buttons are placed from the item positions it works with.
    placeFolds();
}

void PathTreeView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeFolds();
}

// Lays a pool of buttons over the folds in sight. Buttons are taken in row order, created when the
// pool runs short and hidden when left over: with five in the pool and three folds visible, the
// last two are hidden.
void PathTreeView::placeFolds()
{
    int used = 0;
    const QRect visible = viewport()->rect();
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const PathMapRow& row = m_model->row(i);
        const QRect fold = foldRect(row.node.id);
        // The rectangle is empty for a row without a fold control.
        if (fold.isEmpty() || !fold.intersects(visible))
            continue;
        if (used == m_folds.size()) {
            auto* control = new FoldControl(viewport());
            // The id is read from the button at the click, not captured, because the pool gives
            // the same button to different paths as the tree scrolls.
            connect(control, &QAbstractButton::clicked, this, [this, control] {
                emit foldToggled(control->property("pathID").toString());
            });
            m_folds.append(control);
        }
        QAbstractButton* control = m_folds.at(used++);
        const QModelIndex index = m_model->index(i);
        control->setProperty("pathID", row.node.id);
        control->setObjectName(m_model->data(index, PathTreeModel::FoldIdentifierRole).toString());
        control->setAccessibleName(m_model->data(index, PathTreeModel::FoldLabelRole).toString());
        control->setAccessibleDescription(row.node.childCount == 1
                                              ? QStringLiteral("1 branch")
                                              : QString::number(row.node.childCount) + QStringLiteral(" branches"));
        control->setGeometry(fold);
        control->show();
    }
    for (int i = used; i < m_folds.size(); ++i)
        m_folds.at(i)->hide();
}

// Brings the selection in line with the open story after a model change. If its row is folded
// away, filtered out or absent, nothing is selected.
void PathTreeView::markCurrent()
{
    QItemSelectionModel* selection = selectionModel();
    for (int i = 0; i < m_model->rowCount(); ++i) {
        if (m_model->isCurrent(m_model->row(i).node.id)) {
            const QModelIndex index = m_model->index(i);
            // Skips a selection that is already right, so repeated model signals do not cause
            // further selection changes.
            if (!selection->isSelected(index) || selection->selectedIndexes().size() != 1)
                selection->select(index, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    if (selection->hasSelection())
        selection->clearSelection();
}

QModelIndex PathTreeView::indexFor(const QString& id) const
{
    const int row = m_model->rowOf(id);
    return row < 0 ? QModelIndex() : m_model->index(row);
}

// In viewport coordinates, as mouse positions are. Empty when the path has no visible row.
QRect PathTreeView::cardRect(const QString& id) const
{
    const QModelIndex index = indexFor(id);
    if (!index.isValid())
        return {};
    const QRect rect = visualRect(index);
    // Must equal the delegate's rowWidth(), or presses would be tested against a card other than
    // the painted one.
    const int width = std::max(1, viewport()->width() - kTrailing);
    const PathMapRow& row = m_model->row(index.row());
    return PathRowGeometry::cardRect(row.node.depth, m_model->wide(), width,
                                     m_model->cardHeight(index.row(), width))
        .translated(rect.topLeft());
}

QRect PathTreeView::foldRect(const QString& id) const
{
    const QModelIndex index = indexFor(id);
    if (!index.isValid() || !m_model->showsFold(m_model->row(index.row())))
        return {};
    const int width = std::max(1, viewport()->width() - kTrailing);
    return PathRowGeometry::foldRect(m_model->row(index.row()).node.depth, m_model->wide(), width)
        .translated(visualRect(index).topLeft());
}

void PathTreeView::centre(const QString& id)
{
    const QModelIndex index = indexFor(id);
    // A path without a visible row leaves the scroll position alone, so the way to it has to be
    // unfolded first.
    if (index.isValid())
        scrollTo(index, QAbstractItemView::PositionAtCenter);
}

std::optional<QString> PathTreeView::focusedNode() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return m_model->row(current.row()).node.id;
}

void PathTreeView::setFocusedNode(const std::optional<QString>& id)
{
    // Setting the current row emits focusedNodeChanged, so a listener that passes the same id back
    // ends here instead of going round again.
    if (focusedNode() == id)
        return;
    const QModelIndex index = id ? indexFor(*id) : QModelIndex();
    // No id, or one without a visible row, clears the current row and leaves keyboard focus where
    // it is.
    setCurrentIndex(index);
    if (index.isValid())
        setFocus(Qt::OtherFocusReason);
}

// Runs for setFocusedNode() and for the list's own arrow-key moves alike, so the signal reports
// both. It carries no id when the current row is gone.
void PathTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    viewport()->update();
    emit focusedNodeChanged(focusedNode());
}

void PathTreeView::paintEvent(QPaintEvent* event)
{
    {
        // Connectors first, unclipped by rows, so lines meet across the gaps.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing, false);
        const int width = std::max(1, viewport()->width() - kTrailing);
        // Widened by the gap, because a row just outside the viewport still has lines reaching
        // into it.
        const QRect visible =
            viewport()->rect().adjusted(0, -PathRowGeometry::kGap, 0, PathRowGeometry::kGap);
        for (int i = 0; i < m_model->rowCount(); ++i) {
            const QRect rect = visualRect(m_model->index(i));
            if (rect.bottom() < visible.top() - rect.height() || rect.top() > visible.bottom())
                continue;
            const PathMapRow& row = m_model->row(i);
            // For a content height of 90 the line runs from -14 to 104, the end of the row's rect.
            // The next row's line starts 14 above its own top, so the two overlap and no break
            // shows.
            const int content = PathRowGeometry::contentHeight(m_model->cardHeight(i, width));
            const QPainterPath lines = PathConnectors::forRow(row, m_model->wide(), content);
            if (lines.isEmpty())
                continue;
            // Opaque, so strokes that meet or overlap never show darker joins.
            QPen pen(m_model->isOnOpenChain(row.node.id)
                         ? Ink::ember.resolve()
                         : Contrast::over(Ink::hairlineLit.resolve(), Ink::surface.resolve()),
                     1);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.setPen(pen);
            painter.save();
            // Half a pixel moves whole-number coordinates to pixel centres, so x = 10 is stroked
            // at 10.5.
            painter.translate(QPointF(rect.left(), rect.top()) + QPointF(0.5, 0.5));
            painter.drawPath(lines);
            painter.restore();
        }
    }
    // The painter above has gone out of scope by now, as the base class opens its own on the
    // viewport and a device takes one active painter at a time. Cards land on top of the lines.
    QListView::paintEvent(event);
}

void PathTreeView::mousePressEvent(QMouseEvent* event)
{
    // Presses never move the current row or a selection on their own.
    m_pressed = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    const QString id = m_model->row(index.row()).node.id;
    if (foldRect(id).contains(pos)) {
        // Kept as a persistent index: if the model inserts or removes rows before the release, it
        // follows its row or becomes invalid.
        m_pressed = index;
        m_pressedFold = true;
    } else if (cardRect(id).contains(pos)) {
        m_pressed = index;
        m_pressedFold = false;
    }
}

void PathTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared in one step, so one press acts at most once.
    const QPersistentModelIndex pressed = std::exchange(m_pressed, QPersistentModelIndex());
    if (event->button() != Qt::LeftButton || !pressed.isValid())
        return;
    const QPoint pos = event->position().toPoint();
    const QString id = m_model->row(pressed.row()).node.id;
    // The release must land on the part that was pressed. Pressing the fold and letting go over
    // the card does nothing.
    if (m_pressedFold && foldRect(id).contains(pos))
        emit foldToggled(id);
    else if (!m_pressedFold && cardRect(id).contains(pos))
        emit activatedPath(id);
}

void PathTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a quick pair as a double click. Treating it as a press lets
    // two fast clicks toggle a fold twice.
    mousePressEvent(event);
}

void PathTreeView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    bool pointing = false;
    if (index.isValid()) {
        const QString id = m_model->row(index.row()).node.id;
        pointing = cardRect(id).contains(pos) || foldRect(id).contains(pos);
    }
    // Set on the viewport, the widget under the pointer. The gaps and the indentation keep the
    // arrow.
    viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PathTreeView::keyPressEvent(QKeyEvent* event)
{
    const auto focused = focusedNode();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (focused) {
            emit activatedPath(*focused);
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (focused) {
            const PathMapRow& row = m_model->row(currentIndex().row());
            const bool fold = event->key() == Qt::Key_Left;
            // Left asks for folded and Right for open, and a row already in that state sends
            // nothing. Left on a folded row therefore does not open it.
            if (m_model->showsFold(row) && m_model->isFolded(*focused) != fold)
                emit foldToggled(*focused);
            // The key is used up even when nothing changed, so the list does not act on it.
            return;
        }
        break;
    default:
        break;
    }
    // Keys not handled above, such as Up and Down, move the current row in the usual list manner.
    QListView::keyPressEvent(event);
}
