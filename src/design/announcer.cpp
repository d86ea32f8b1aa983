#include "announcer.h"

#include <QAccessible>
#include <QLabel>

StatusAnnouncer::StatusAnnouncer(QWidget* host) : m_label(new QLabel(host))
{
    m_label->setObjectName(QStringLiteral("announcer.status"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFixedSize(1, 1);
    m_label->hide();
}

void StatusAnnouncer::announce(const QString& text)
{
    m_label->setAccessibleName(text);
    QAccessibleEvent event(m_label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
