#include "clickguard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

namespace {

// The time stamp of the latest mouse press anywhere in the application.
class PressLog final : public QObject
{
public:
    static PressLog& instance()
    {
        static QPointer<PressLog> log;
        if (!log) {
            log = new PressLog(qApp);
            qApp->installEventFilter(log);
        }
        return *log;
    }
    std::optional<quint64> last() const { return m_last; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            m_last = static_cast<QMouseEvent*>(event)->timestamp();
        return false;
    }

private:
    using QObject::QObject;
    std::optional<quint64> m_last;
};

const char* const armedProperty = "clickGuard.armedAt";

// Watches one button: arms it when it shows or is enabled, and swallows the
// presses that come too soon after the press that armed it.
class Guard final : public QObject
{
public:
    explicit Guard(QAbstractButton* button) : QObject(button), m_button(button)
    {
        arm();
        button->installEventFilter(this);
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
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_swallowing = !ClickGuard::accepts(m_button, static_cast<QMouseEvent*>(event)->timestamp());
            return m_swallowing;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            if (m_swallowing) {
                if (event->type() == QEvent::MouseButtonRelease)
                    m_swallowing = false;
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void arm()
    {
        const std::optional<quint64> last = PressLog::instance().last();
        m_button->setProperty(armedProperty, last ? QVariant::fromValue(*last) : QVariant());
    }

    QAbstractButton* m_button;
    bool m_swallowing = false;
};

} // namespace

void ClickGuard::guard(QAbstractButton* button)
{
    if (!button || button->findChild<Guard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    PressLog::instance();
    new Guard(button);
}

bool ClickGuard::accepts(const QAbstractButton* button, quint64 pressedAt)
{
    const QVariant armed = button->property(armedProperty);
    if (!armed.isValid())
        return true;
    const quint64 armedAt = armed.value<quint64>();
    // A stamp from before the arming press comes from another source of
    // events: it is not a second click.
    if (pressedAt <= armedAt)
        return pressedAt != armedAt;
    const auto interval = quint64(qMax(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    return pressedAt - armedAt >= interval;
}
