#include "kit.h"

#include "compositing.h"
#include "theme.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QSplitter>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <functional>

namespace {

const char* const kHidden = "quillmereHiddenFromAccessibility";

class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// A box that only holds and places others (a row, a column, a place kept
// for controls yet to come) is nothing to stop on while it holds nothing a
// screen reader would read: an empty box is passed over, not met as a
// nameless part.
class BoxAccessible final : public QAccessibleWidget {
public:
    explicit BoxAccessible(QWidget* w) : QAccessibleWidget(w) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (!s.invisible && text(QAccessible::Name).trimmed().isEmpty() && !holdsAnythingRead())
            s.invisible = true;
        return s;
    }

private:
    bool holdsAnythingRead() const
    {
        for (int i = 0, count = childCount(); i < count; ++i)
            if (QAccessibleInterface* part = child(i); part && !part->state().invisible)
                return true;
        return false;
    }
};

// The kit's labels are read by their words, exactly as shown (they are plain
// text, so an ampersand is an ampersand); a label with no words says nothing
// and is passed over.
class LabelAccessible final : public QAccessibleWidget {
public:
    explicit LabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QString named = widget()->accessibleName();
        return named.isEmpty() ? static_cast<QLabel*>(widget())->text() : named;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (text(QAccessible::Name).trimmed().isEmpty())
            s.invisible = true;
        return s;
    }
};

QAccessibleInterface* kitAccessible(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->property(kHidden).toBool())
        return new HiddenAccessible(widget);
    // Asked by class, most derived first: a class with a reading of its own
    // has been answered before these.
    if (className == QLatin1String("InkLabel"))
        return new LabelAccessible(static_cast<QLabel*>(widget));
    if (className == QLatin1String("QWidget"))
        return new BoxAccessible(widget);
    return nullptr;
}

// Qt's raster engine blends a translucent shape of many rows in pieces on its
// pool of threads and waits for them all, once a blend has 96 runs (stretches
// of a row of one coverage) or more. Handing the pieces over and back costs
// more than such a shape itself, and on a busy machine the window's thread
// waits while the pool's threads wait for a core: the scroll bar's thumb,
// drawn again each time a streaming passage moves it, and the outline of the
// composer's field made turns of the event loop long that way. Drawn a few
// rows at a time, each piece stays on this thread; the rows cut at whole
// pixels of the device, every pixel is drawn once and exactly as the whole
// shape draws it.
constexpr int runsAtOnce = 72;

// Draws with `draw` the antialiased shape within `box`, rounded by `corner`,
// in bands of rows of the device of at most `runsAtOnce` runs: a row where
// the shape's sides run straight has at most `straightRuns`, a row through
// its corners a run for each pixel the arcs cross.
void drawInRows(QPainter& painter, const QColor& color, const QRectF& box, qreal corner, int straightRuns,
                const std::function<void()>& draw)
{
    const QTransform device = painter.deviceTransform();
    const bool blends = color.alpha() < 255 || painter.opacity() < 1.0 ||
                        painter.compositionMode() != QPainter::CompositionMode_SourceOver;
    const QPaintEngine* engine = painter.paintEngine();
    if (!blends || !engine || engine->type() != QPaintEngine::Raster || device.type() > QTransform::TxScale ||
        device.m11() <= 0 || device.m22() <= 0) {
        draw();
        return;
    }
    const int cornerRuns = 2 * (int(std::ceil(corner * device.m11())) + 2) + 1;
    const QRectF rows = device.mapRect(box);
    const int top = int(std::floor(rows.top()));
    const int bottom = int(std::ceil(rows.bottom()));
    const int cornersEnd = qMin(bottom, int(std::ceil(rows.top() + corner * device.m22())));
    const int cornersBegin = qMax(cornersEnd, int(std::floor(rows.bottom() - corner * device.m22())));
    if ((cornersEnd - top + bottom - cornersBegin) * cornerRuns + (cornersBegin - cornersEnd) * straightRuns <
        runsAtOnce) {
        draw();
        return;
    }
    const int cornerRows = qMax(1, runsAtOnce / cornerRuns);
    const int straightRows = qMax(1, runsAtOnce / straightRuns);
    const QTransform logical = device.inverted();
    for (int row = top; row < bottom;) {
        int next = row + cornerRows;
        if (row >= cornersEnd && row < cornersBegin)
            next = qMin(row + straightRows, cornersBegin);
        else if (row < cornersEnd)
            next = qMin(next, cornersEnd);
        next = qMin(next, bottom);
        painter.save();
        // The band's edges are whole rows of the device: the engine rounds
        // them back exactly there.
        painter.setClipRect(logical.mapRect(QRectF(rows.left() - 1, row, rows.width() + 2, next - row)),
                            Qt::IntersectClip);
        draw();
        painter.restore();
        row = next;
    }
}

} // namespace

namespace Kit {

void shareOneWidth(const QList<QWidget*>& group)
{
    int widest = 0;
    for (const QWidget* w : group)
        widest = qMax(widest, w->sizeHint().width());
    for (QWidget* w : group)
        w->setMinimumWidth(widest);
}

void hideFromAccessibility(QWidget* widget)
{
    setHiddenFromAccessibility(widget, true);
}

void readAsTheKitDoes()
{
    // Installed once the application runs, after Qt's own readings, so that
    // these are asked first.
    static const bool installed = [] {
        QAccessible::installFactory(kitAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void setHiddenFromAccessibility(QWidget* widget, bool hidden)
{
    readAsTheKitDoes();
    if (widget->property(kHidden).toBool() == hidden)
        return;
    widget->setProperty(kHidden, hidden);
    // A widget Qt made and showed (a message box's symbol) may have been
    // read already: what was read is let go, so it is read again as it now is.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
    if (read && (dynamic_cast<HiddenAccessible*>(read) != nullptr) != hidden)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(read));
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(qBound(0.0, color.alphaF() * opacity, 1.0)));
    return color;
}

QPainterPath rounded(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal r = qMin(radius, qMin(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = rounded(rect, radius);
    const qreal r = qMin(radius, qMin(rect.width(), rect.height()) / 2);
    // A straight row: an edge pixel, the inside, an edge pixel.
    drawInRows(painter, color, rect, r, 3, [&] { painter.fillPath(shape, color); });
    painter.restore();
}

void strokeRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width)
{
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal h = width / 2;
    const QRectF line = rect.adjusted(h, h, -h, -h);
    const QPainterPath shape = rounded(line, radius);
    const QTransform device = painter.deviceTransform();
    if (width * qMax(device.m11(), device.m22()) <= 1 || line.width() < width || line.height() < width) {
        // A line no wider than a pixel of the device is drawn by the engine's
        // own line drawing, and a shape narrower than its line overlaps
        // itself: neither draws a band's edges as the whole shape draws them.
        painter.drawPath(shape);
    } else {
        const qreal r = qMin(radius, qMin(line.width(), line.height()) / 2) + width;
        // A straight row: each side's line, its pixels partly covered.
        const int sideRuns = int(std::ceil(width * device.m11())) + 2;
        drawInRows(painter, color, rect, r, 2 * sideRuns, [&] { painter.drawPath(shape); });
    }
    painter.restore();
}

void paintSpinner(QPainter& painter, const QRectF& box, const QColor& color)
{
    const qreal side = qMin(box.width(), box.height());
    if (side <= 0)
        return;
    const QPointF c = box.center();
    const int spokes = 8;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const int lead = int((ms / 100) % spokes);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < spokes; ++i) {
        const int age = (lead - i + spokes) % spokes;
        QPen pen(withOpacity(color, 1.0 - age * 0.1), qMax(1.5, side * 0.11), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const qreal a = i * 2 * M_PI / spokes;
        const QPointF dir(std::sin(a), -std::cos(a));
        painter.drawLine(c + dir * side * 0.22, c + dir * side * 0.45);
    }
    painter.restore();
}

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void identified(QWidget* widget, const std::optional<QString>& identifier)
{
    if (identifier && !identifier->isEmpty())
        widget->setObjectName(*identifier);
}

void paintPopupSurface(QPainter& painter, const QRect& rect, bool rounded)
{
    const bool dark = Theme::instance().isDark();
    if (!rounded) {
        painter.save();
        painter.fillRect(rect, Ink::raised.resolve(dark));
        painter.setPen(QPen(Ink::hairlineLit.resolve(dark), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.restore();
        return;
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    fillRounded(painter, QRectF(rect), popupRadius, Ink::raised.resolve(dark));
    strokeRounded(painter, QRectF(rect), popupRadius, Ink::hairlineLit.resolve(dark));
    painter.restore();
}

void dressMenu(QMenu* menu)
{
    // The style draws a dressed menu's ground (KitStyle), rounded where its
    // window could be made clear; the rows keep clear of the corners.
    Compositing::dressRounded(menu);
    menu->setProperty("quillmereDressedMenu", true);
    menu->setContentsMargins(4, 4, 4, 4);
}

bool isDressedMenu(const QWidget* menu)
{
    return menu && menu->property("quillmereDressedMenu").toBool() && qobject_cast<const QMenu*>(menu);
}

} // namespace Kit

SpinTicker::SpinTicker(QWidget* widget)
    : QObject(widget), m_widget(widget), m_timer(new QTimer(this))
{
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_widget && m_widget->isVisible())
            m_widget->update();
    });
}

void SpinTicker::setSpinning(bool spinning)
{
    if (spinning == m_spinning)
        return;
    m_spinning = spinning;
    if (spinning)
        m_timer->start();
    else
        m_timer->stop();
    if (m_widget)
        m_widget->update();
}

namespace {

void collectTabStops(QWidget* widget, QList<QWidget*>& stops, QSet<QWidget*>& seen);

void collectTabStops(QLayout* layout, QList<QWidget*>& stops, QSet<QWidget*>& seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            collectTabStops(widget, stops, seen);
        else if (QLayout* inner = item->layout())
            collectTabStops(inner, stops, seen);
    }
}

void collectTabStops(QWidget* widget, QList<QWidget*>& stops, QSet<QWidget*>& seen)
{
    if (seen.contains(widget) || widget->isWindow())
        return;
    seen.insert(widget);
    if (!widget->focusProxy() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
        stops.append(widget);
        // A scrolling pane is a stop of its own, then come the controls it scrolls.
        if (!qobject_cast<QAbstractScrollArea*>(widget))
            return;
    }
    if (QLayout* layout = widget->layout())
        collectTabStops(layout, stops, seen);
    // A splitter's panes as it shows them, whatever their order among its
    // children (Qt puts each pane it takes first).
    if (auto* split = qobject_cast<QSplitter*>(widget))
        for (int i = 0; i < split->count(); ++i)
            collectTabStops(split->widget(i), stops, seen);
    // Children placed by hand, after those the layout holds.
    for (QObject* child : widget->children())
        if (auto* inner = qobject_cast<QWidget*>(child))
            collectTabStops(inner, stops, seen);
}

} // namespace

void Kit::orderTabsByLayout(QWidget* root)
{
    QList<QWidget*> stops;
    QSet<QWidget*> seen{root};
    if (QLayout* layout = root->layout())
        collectTabStops(layout, stops, seen);
    for (QObject* child : root->children())
        if (auto* inner = qobject_cast<QWidget*>(child))
            collectTabStops(inner, stops, seen);
    for (int i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

namespace {

// Puts `inOrder` (children of one widget) in that order among its children.
// From the last one up: each goes just before the one after it when it
// stands later, so widgets already in order stay where they are.
void orderChildren(QWidget* parent, const QList<QWidget*>& inOrder)
{
    const QObjectList& children = parent->children();
    for (qsizetype i = inOrder.size() - 2; i >= 0; --i)
        if (children.indexOf(inOrder[i]) > children.indexOf(inOrder[i + 1]))
            inOrder[i]->stackUnder(inOrder[i + 1]);
}

} // namespace

void Kit::orderChildrenByLayout(QLayout* layout)
{
    QWidget* parent = layout ? layout->parentWidget() : nullptr;
    if (!parent)
        return;
    QList<QWidget*> laidOut;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget(); w && w->parentWidget() == parent)
            laidOut << w;
    orderChildren(parent, laidOut);
}

void Kit::orderChildrenBySplit(QSplitter* split)
{
    if (!split)
        return;
    QList<QWidget*> panes;
    for (int i = 0; i < split->count(); ++i)
        if (QWidget* pane = split->widget(i); pane && pane->parentWidget() == split)
            panes << pane;
    orderChildren(split, panes);
}
