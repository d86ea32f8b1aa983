#include "announcer.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

const char* const announcedKey = "announcedText";

// The status element: no pixels, no room in any layout, out of the pointer's
// and the keyboard's way, but shown, so assistive technology reads it.
class LiveStatus final : public QWidget {
public:
    explicit LiveStatus(QWidget* host) : QWidget(host)
    {
        setObjectName(QStringLiteral("announcer.status"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        show();
    }
};

class LiveStatusAccessible final : public QAccessibleWidget {
public:
    explicit LiveStatusAccessible(QWidget* status) : QAccessibleWidget(status, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name || t == QAccessible::Value)
            return widget()->property(announcedKey).toString();
        return QAccessibleWidget::text(t);
    }
};

void installStatusAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (object && object->isWidgetType() && object->objectName() == QLatin1String("announcer.status") &&
                dynamic_cast<LiveStatus*>(object))
                return new LiveStatusAccessible(static_cast<QWidget*>(object));
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

StatusAnnouncer::StatusAnnouncer(QWidget* host)
{
    installStatusAccessibility();
    // Assistive technology sees only a scrolling pane's viewport and bars,
    // none of its other children: a status of the pane's own would never be
    // heard, so it lives in the viewport, beside what the pane scrolls.
    if (auto* pane = qobject_cast<QAbstractScrollArea*>(host))
        host = pane->viewport();
    m_status = new LiveStatus(host);
}

void StatusAnnouncer::announce(const QString& text)
{
    // Told each time: the same words again are still news (a second passage
    // being written).
    m_status->setProperty(announcedKey, text);
    QAccessibleEvent event(m_status, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
