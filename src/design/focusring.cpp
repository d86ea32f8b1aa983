#include "focusring.h"

#include "kit.h"
#include "theme.h"
#include "tint.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QtMath>
#include <QVariant>

namespace {

const char* const kFrame = "quillmereFocusFrame";
const char* const kRadius = "quillmereFocusRadius";
const char* const kOwn = "quillmereDrawsOwnFocus";
const char* const kWithin = "quillmereFramesFocusWithin";

QWidget* frameOf(QWidget* target)
{
    if (auto* frame = qobject_cast<QWidget*>(target->property(kFrame).value<QObject*>()))
        return frame;
    for (QWidget* w = target->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (w->property(kWithin).toBool())
            return w;
    return target;
}

// Follows the application's focus and moves the one ring after it.
class FocusFollower final : public QObject
{
public:
    explicit FocusFollower(QApplication& app) : QObject(&app)
    {
        app.installEventFilter(this);
        // The focus arriving is followed on its FocusIn (which knows why it
        // came); the focus leaving every widget, here.
        connect(&app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (!now)
                follow(nullptr);
        });
    }

    FocusRing* ring() const { return m_ring && m_ring->isVisible() ? m_ring.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            // A modifier alone (Alt on its way to the menu bar, Ctrl held
            // before a click) is no work with the keyboard yet.
            if (!m_keyboard && !isModifier(static_cast<QKeyEvent*>(event)->key())) {
                m_keyboard = true;
                follow(QApplication::focusWidget());
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (m_keyboard) {
                m_keyboard = false;
                QMetaObject::invokeMethod(
                    this, [this] { follow(QApplication::focusWidget()); }, Qt::QueuedConnection);
            }
            break;
        case QEvent::FocusIn: {
            // Only a real move of the focus tells how it came: a dialog
            // being shown sends its first control a FocusIn said to come by
            // Tab before that control has the focus, whether the dialog was
            // opened by key or by mouse.
            auto* w = qobject_cast<QWidget*>(watched);
            if (!w || w != QApplication::focusWidget())
                break;
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                reason == Qt::ShortcutFocusReason)
                m_keyboard = true;
            follow(w);
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool isModifier(int key)
    {
        switch (key) {
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return true;
        default:
            return false;
        }
    }

    static bool takesText(const QWidget* w)
    {
        return w->testAttribute(Qt::WA_InputMethodEnabled) && !qobject_cast<const QMenu*>(w);
    }

    void follow(QWidget* focused)
    {
        // A menu bar marks its open title itself, as a menu marks its row.
        const bool wanted = focused && !focused->isWindow() && !FocusRing::drawsOwnFocus(focused) &&
                            !qobject_cast<QMenu*>(focused->window()) && !qobject_cast<QMenuBar*>(focused) &&
                            (m_keyboard || takesText(focused));
        if (!wanted) {
            if (m_ring)
                m_ring->setTarget(nullptr);
            return;
        }
        if (!m_ring)
            m_ring = new FocusRing(focused);
        else
            m_ring->setTarget(focused);
    }

    QPointer<FocusRing> m_ring;
    bool m_keyboard = false;
};

QPointer<FocusFollower>& follower()
{
    static QPointer<FocusFollower> one;
    return one;
}

} // namespace

FocusRing::FocusRing(QWidget* target) : QWidget(nullptr)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    Kit::hideFromAccessibility(this);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    setTarget(target);
}

void FocusRing::setTarget(QWidget* target)
{
    m_target = target;
    m_framed = target ? frameOf(target) : nullptr;
    place();
}

QWidget* FocusRing::hostFor(QWidget* framed)
{
    // The nearest ancestor with room for the whole ring, so no tight row
    // clips it; but never above the content of a scroll area, so the ring
    // scrolls with its control and the viewport clips it as it clips the control.
    for (QWidget* w = framed->parentWidget(); w; w = w->parentWidget()) {
        const QRect ring = QRect(framed->mapTo(w, QPoint(0, 0)), framed->size()).adjusted(-reach, -reach, reach, reach);
        if (w->isWindow() || w->rect().contains(ring))
            return w;
        QWidget* up = w->parentWidget();
        auto* area = up ? qobject_cast<QAbstractScrollArea*>(up->parentWidget()) : nullptr;
        if (area && area->viewport() == up)
            return w;
    }
    return nullptr;
}

void FocusRing::watch(const QList<QWidget*>& widgets)
{
    for (const QPointer<QWidget>& w : std::as_const(m_watched))
        if (w && !widgets.contains(w.data()))
            w->removeEventFilter(this);
    QList<QPointer<QWidget>> next;
    for (QWidget* w : widgets) {
        if (!m_watched.contains(w))
            w->installEventFilter(this);
        next.append(w);
    }
    m_watched = next;
}

void FocusRing::place()
{
    QWidget* framed = m_framed;
    QWidget* host = framed && framed->isVisible() ? hostFor(framed) : nullptr;
    if (!host) {
        watch(m_target ? QList<QWidget*>{m_target.data()} : QList<QWidget*>{});
        hide();
        return;
    }
    // Whatever lies between the control and the ring's host may move the control.
    QList<QWidget*> movers{m_target.data()};
    for (QWidget* w = framed; w && w != host; w = w->parentWidget())
        if (!movers.contains(w))
            movers.append(w);
    watch(movers);
    if (parentWidget() != host) {
        setParent(host);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setGeometry(QRect(framed->mapTo(host, QPoint(0, 0)), framed->size()).adjusted(-reach, -reach, reach, reach));
    // The ring covers its edges and the control's rounded corners, not the
    // control: a caret blinking in a ringed entry repaints the entry alone,
    // not the ring and all beneath it.
    const int corner = qCeil(radius(m_target)) + 1;
    const QRect inside = rect().adjusted(reach, reach, -reach, -reach);
    QRegion hole(inside);
    for (const QPoint& at : {inside.topLeft(), QPoint(inside.right() - corner + 1, inside.top()),
                             QPoint(inside.left(), inside.bottom() - corner + 1),
                             QPoint(inside.right() - corner + 1, inside.bottom() - corner + 1)})
        hole -= QRect(at, QSize(corner, corner));
    const QRegion ring = QRegion(rect()) - hole;
    if (ring != mask())
        setMask(ring);
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        if (!m_placing) {
            // Once, after the burst of moves a layout pass sends.
            m_placing = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_placing = false;
                    place();
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*)
{
    if (!m_framed)
        return;
    QPainter p(this);
    paint(p, QRectF(rect()).adjusted(reach, reach, -reach, -reach), radius(m_target));
}

void FocusRing::paint(QPainter& painter, const QRectF& shape, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring's middle lies 2 pixels outside the shape: a 1-pixel gap, then 2 pixels of ring.
    const QRectF ring = shape.adjusted(-2, -2, 2, 2);
    painter.setPen(QPen(Tint::focus.resolve(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, radius + 2, radius + 2);
    painter.restore();
}

void FocusRing::setFrame(QWidget* control, QWidget* frame)
{
    control->setProperty(kFrame, QVariant::fromValue<QObject*>(frame));
}

void FocusRing::setFramesFocusWithin(QWidget* frame)
{
    frame->setProperty(kWithin, true);
}

void FocusRing::setRadius(QWidget* control, qreal radius)
{
    control->setProperty(kRadius, radius);
}

qreal FocusRing::radius(const QWidget* control)
{
    if (!control)
        return 8;
    const QVariant own = control->property(kRadius);
    if (own.isValid())
        return own.toReal();
    if (QWidget* frame = frameOf(const_cast<QWidget*>(control)); frame != control) {
        const QVariant framed = frame->property(kRadius);
        if (framed.isValid())
            return framed.toReal();
    }
    return 8;
}

void FocusRing::setDrawsOwnFocus(QWidget* control, bool own)
{
    control->setProperty(kOwn, own);
}

bool FocusRing::drawsOwnFocus(const QWidget* control)
{
    return control->property(kOwn).toBool();
}

FocusRing* FocusRing::shown()
{
    return follower() ? follower()->ring() : nullptr;
}

void FocusRing::followFocus(QApplication& app)
{
    if (!follower())
        follower() = new FocusFollower(app);
}
