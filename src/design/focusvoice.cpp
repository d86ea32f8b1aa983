#include "focusvoice.h"

#include "announcer.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

QString focusedNameOf(QWidget* widget)
{
    QAccessibleInterface* read = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return read ? read->text(QAccessible::Name) : QString();
}

// What a reader presses or switches: its name says what it does, or is doing.
bool namesAControl(QWidget* widget)
{
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
    if (!read)
        return false;
    switch (read->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Link:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// The status element of one window, made the first time it is needed and
// gone with the window.
class WindowVoice final : public QObject {
public:
    static Announcer& of(QWidget* window)
    {
        auto* voice = window->findChild<QObject*>(QStringLiteral("focusVoice"), Qt::FindDirectChildrenOnly);
        if (!voice)
            voice = new WindowVoice(window);
        return static_cast<WindowVoice*>(voice)->m_announcer;
    }

private:
    explicit WindowVoice(QWidget* window) : QObject(window), m_announcer(window)
    {
        setObjectName(QStringLiteral("focusVoice"));
    }
    StatusAnnouncer m_announcer;
};

class Follower final : public QObject {
public:
    explicit Follower(QApplication& app) : QObject(&app)
    {
        connect(&app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { take(now); });
        // Each time the event loop comes round: as it waits, and as it wakes
        // (a loop that is only asked to process what is there never waits).
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app.thread())) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Follower::check);
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, &Follower::check);
        }
        take(QApplication::focusWidget());
    }

private:
    // A control that takes the focus is said by the focus itself.
    void take(QWidget* focus)
    {
        m_focus = focus;
        m_control = focus && namesAControl(focus);
        m_name = m_control ? focusedNameOf(focus) : QString();
    }

    void check()
    {
        QWidget* focus = QApplication::focusWidget();
        if (focus != m_focus) {
            take(focus);
            return;
        }
        // Only a control's name is read again: typing in a field costs nothing.
        if (!focus || !m_control)
            return;
        const QString name = focusedNameOf(focus);
        if (name == m_name)
            return;
        m_name = name;
        if (name.isEmpty() || !focus->isVisible())
            return;
        WindowVoice::of(focus->window()).announce(name);
    }

    QPointer<QWidget> m_focus;
    bool m_control = false;
    QString m_name;
};

QPointer<Follower>& installedFollower()
{
    static QPointer<Follower> follower;
    return follower;
}

} // namespace

void FocusVoice::install(QApplication& app)
{
    if (installedFollower() && installedFollower()->parent() == &app)
        return;
    installedFollower() = new Follower(app);
}
