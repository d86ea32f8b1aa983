#include "clickguard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyleHints>
#include <QToolButton>

#include <optional>

namespace {

// The keys that activate a focused control (Return and Enter the sheet's default).
bool activates(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

// Return and Enter without a modifier: the keys that press a focused button as Space does.
bool pressesAsSpace(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Hands `to` a Space in place of `key` (its press or its release).
void sendAsSpace(QObject* to, const QKeyEvent* key)
{
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    space.setTimestamp(key->timestamp());
    QCoreApplication::sendEvent(to, &space);
}

// The time stamps of the latest mouse press and of the latest activating key
// anywhere in the application, and whether the latest key pressed activates.
class PressLog final : public QObject
{
public:
    static void start(QApplication& app)
    {
        if (installed())
            return;
        installed() = new PressLog(&app);
        app.installEventFilter(installed());
    }
    // The application's log, or one that heard nothing when none was started.
    static const PressLog& instance()
    {
        static const PressLog silent;
        return installed() ? *installed() : silent;
    }
    std::optional<quint64> lastMouse() const { return m_mouse; }
    std::optional<quint64> lastKey() const { return m_key; }
    // The latest key of any kind, as a shortcut is matched against it.
    std::optional<quint64> lastAnyKey() const { return m_anyKey; }
    bool latestKeyActivates() const { return m_keyActivates; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_mouse = static_cast<QMouseEvent*>(event)->timestamp();
            break;
        case QEvent::ShortcutOverride: {
            // A key that fires a shortcut is never delivered as a key press.
            noteAnyKey(static_cast<QKeyEvent*>(event));
            break;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat())
                break;
            noteAnyKey(key);
            m_keyActivates = activates(key);
            // A key made up without a stamp (a synthetic event) says nothing about time.
            if (m_keyActivates && key->timestamp() != 0)
                m_key = key->timestamp();
            break;
        }
        default:
            break;
        }
        // Noted above as the keys that activate; then pressed as Space.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (auto* button = qobject_cast<QAbstractButton*>(watched); button && takesReturnAsSpace(button, key)) {
                sendAsSpace(button, key);
                return true;
            }
        }
        return false;
    }

private:
    using QObject::QObject;
    // Return and Enter press a focused push or tool button as Space does,
    // wherever it stands: Qt leaves them to a dialog's buttons only, so a
    // plain button in the window took Space but not Return while the kit's
    // controls beside it took both. A guarded control turns them into Space
    // itself, under its guard; a dialog's button presses itself.
    static bool takesReturnAsSpace(const QAbstractButton* button, const QKeyEvent* key)
    {
        if (!pressesAsSpace(key) || !button->isEnabled() || !button->hasFocus() || ClickGuard::isGuarded(button))
            return false;
        if (const auto* push = qobject_cast<const QPushButton*>(button))
            return !push->autoDefault() && !push->isDefault();
        return qobject_cast<const QToolButton*>(button) != nullptr;
    }
    // A key made up without a stamp leaves no time to compare the next with.
    void noteAnyKey(const QKeyEvent* key)
    {
        if (!key->isAutoRepeat())
            m_anyKey = key->timestamp() != 0 ? std::optional(key->timestamp()) : std::nullopt;
    }
    static QPointer<PressLog>& installed()
    {
        static QPointer<PressLog> log;
        return log;
    }
    std::optional<quint64> m_mouse;
    std::optional<quint64> m_key;
    std::optional<quint64> m_anyKey;
    bool m_keyActivates = false;
};

const char* const mouseArmedProperty = "clickGuard.armedAt";
const char* const keyArmedProperty = "clickGuard.keyArmedAt";

QVariant stampValue(std::optional<quint64> stamp)
{
    return stamp ? QVariant::fromValue(*stamp) : QVariant();
}

quint64 doubleClickInterval()
{
    return quint64(qMax(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
}

// Whether a press stamped `pressedAt` comes late enough after the one stored in `property`.
bool lateEnough(const QAbstractButton* button, const char* property, quint64 pressedAt)
{
    const QVariant armed = button->property(property);
    if (!armed.isValid())
        return true;
    const quint64 armedAt = armed.value<quint64>();
    // A stamp from before the arming press comes from another source of
    // events: it is not a second press.
    if (pressedAt <= armedAt)
        return pressedAt != armedAt;
    return pressedAt - armedAt >= doubleClickInterval();
}

} // namespace

// Watches one button: arms it when it shows, is enabled, goes idle or is
// handed the focus by a key, and swallows the presses that come too soon
// after the press that armed it and every activation while it is busy.
class ClickGuardWatch final : public QObject
{
    Q_OBJECT
public:
    explicit ClickGuardWatch(QAbstractButton* button) : QObject(button), m_button(button)
    {
        arm();
        button->installEventFilter(this);
        // The work a press started may end within the double-click interval
        // (a quick refusal, a fast host): the press's second half must not
        // start it again, busy or not.
        connect(button, &QAbstractButton::clicked, this, &ClickGuardWatch::arm);
    }

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy)
    {
        if (busy == m_busy)
            return;
        m_busy = busy;
        if (busy)
            m_button->setDown(false);
        else
            arm();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            arm();
            break;
        case QEvent::EnabledChange:
            if (m_button->isEnabled())
                arm();
            break;
        case QEvent::FocusIn:
            // Brought here by a key pressed elsewhere (not by Tab or the
            // pointer): that key's second press must not land here.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason &&
                PressLog::instance().latestKeyActivates())
                m_button->setProperty(keyArmedProperty, stampValue(PressLog::instance().lastKey()));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_swallowingMouse =
                m_busy || !ClickGuard::accepts(m_button, static_cast<QMouseEvent*>(event)->timestamp());
            return m_swallowingMouse;
        case QEvent::MouseButtonRelease:
            if (m_swallowingMouse || m_busy) {
                m_swallowingMouse = false;
                return true;
            }
            break;
        case QEvent::MouseMove:
            return m_swallowingMouse;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (pressesAsSpace(key))
                return pressAsSpace(key);
            if (!activates(key))
                break;
            if (!key->isAutoRepeat())
                m_swallowingKey = m_busy || !ClickGuard::acceptsKey(m_button, key->timestamp());
            return m_swallowingKey || m_busy;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (pressesAsSpace(key))
                return pressAsSpace(key);
            if (!activates(key) || !(m_swallowingKey || m_busy))
                break;
            if (!key->isAutoRepeat())
                m_swallowingKey = false;
            return true;
        }
        case QEvent::Shortcut:
            return m_busy;
        default:
            break;
        }
        return false;
    }

private:
    // Return and Enter on the focused control press it as Space does, through
    // the control's own handling of Space and this guard's.
    bool pressAsSpace(const QKeyEvent* key)
    {
        sendAsSpace(m_button, key);
        return true;
    }

    void arm()
    {
        const PressLog& log = PressLog::instance();
        m_button->setProperty(mouseArmedProperty, stampValue(log.lastMouse()));
        m_button->setProperty(keyArmedProperty, stampValue(log.lastKey()));
    }

    QAbstractButton* m_button;
    bool m_busy = false;
    bool m_swallowingMouse = false;
    bool m_swallowingKey = false;
};

// Watches one action's keyboard shortcuts: a shortcut pressed within the
// double-click interval of the key that last fired it starts nothing.
class ShortcutGuardWatch final : public QObject
{
    Q_OBJECT
public:
    explicit ShortcutGuardWatch(QAction* action) : QObject(action) { action->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        const std::optional<quint64> pressedAt = PressLog::instance().lastAnyKey();
        // A key that carries no time stamp cannot be placed in time.
        if (!pressedAt)
            return false;
        if (m_firedAt && *pressedAt >= *m_firedAt && *pressedAt - *m_firedAt < doubleClickInterval())
            return true;
        m_firedAt = pressedAt;
        return false;
    }

private:
    std::optional<quint64> m_firedAt;
};

namespace {

ClickGuardWatch* watchOf(const QAbstractButton* button)
{
    return button ? button->findChild<ClickGuardWatch*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void ClickGuard::guard(QAbstractButton* button)
{
    if (!button || watchOf(button))
        return;
    new ClickGuardWatch(button);
}

void ClickGuard::guard(QAction* action)
{
    if (!action || action->findChild<ShortcutGuardWatch*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new ShortcutGuardWatch(action);
}

void ClickGuard::logPresses(QApplication& app)
{
    PressLog::start(app);
}

bool ClickGuard::isGuarded(const QAbstractButton* button)
{
    return watchOf(button) != nullptr;
}

bool ClickGuard::accepts(const QAbstractButton* button, quint64 pressedAt)
{
    return lateEnough(button, mouseArmedProperty, pressedAt);
}

bool ClickGuard::acceptsKey(const QAbstractButton* button, quint64 pressedAt)
{
    // A key without a stamp cannot be placed in time.
    return pressedAt == 0 || lateEnough(button, keyArmedProperty, pressedAt);
}

void ClickGuard::setBusy(QAbstractButton* button, bool busy)
{
    guard(button);
    if (ClickGuardWatch* watch = watchOf(button))
        watch->setBusy(busy);
}

bool ClickGuard::isBusy(const QAbstractButton* button)
{
    const ClickGuardWatch* watch = watchOf(button);
    return watch && watch->isBusy();
}

#include "clickguard.moc"
