#include "welcome/servicestatusline.h"

#include "common/inklabel.h"
#include "fonts.h"
#include "storystore.h"

#include <QHBoxLayout>
#include <QLabel>

std::optional<ServiceStatusLine::Trouble> ServiceStatusLine::trouble(const Store::Connection& connection)
{
    using State = Store::Connection::State;
    switch (connection.state()) {
    case State::ready:
        if (connection.health() && connection.health()->writerAvailable)
            return std::nullopt;
        return Trouble{QStringLiteral("Writer unavailable"), QStringLiteral("has no writer available")};
    case State::unreachable:
        return Trouble{QStringLiteral("Quillmere is unavailable"), QStringLiteral("is unavailable")};
    case State::idle:
        return Trouble{QStringLiteral("Waiting to connect"), QStringLiteral("is not connected")};
    case State::probing:
        return Trouble{QStringLiteral("Connecting"), QStringLiteral("is connecting")};
    }
    return std::nullopt;
}

QString ServiceStatusLine::spoken(const Trouble& trouble)
{
    return QStringLiteral("Quillmere ") + trouble.state + QLatin1Char('.');
}

ServiceStatusLine::ServiceStatusLine(StoryStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_line = inkLabel(QString(), Ink::muted, Fonts::ui(11), this);
    m_line->setFixedHeight(16);
    m_line->setAlignment(Qt::AlignCenter);
    row->addWidget(m_line, 0, Qt::AlignCenter);
    connect(&store, &StoryStore::connectionChanged, this, &ServiceStatusLine::follow);
    follow();
}

void ServiceStatusLine::follow()
{
    const auto now = trouble(m_store.connection());
    // Hidden, the line takes no space in its layout.
    setVisible(now.has_value());
    m_line->setText(now ? now->text : QString());
    m_line->setAccessibleName(now ? spoken(*now) : QString());
    setAccessibleName(m_line->accessibleName());
}
