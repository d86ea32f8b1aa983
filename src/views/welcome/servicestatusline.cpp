/*
 * Turns the store's connection state into a short text and keeps the line in step with it.
 * follow() runs once at construction and again on each connectionChanged, storing the whole text
 * in m_full. elide() then cuts that text to the current width, and runs again after a resize or a
 * font or style change. Size hints are measured from m_full, never from the cut text.
 */
#include "welcome/servicestatusline.h"

#include "inklabel.h"
#include "fonts.h"
#include "kit.h"
#include "storystore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

std::optional<ServiceStatusLine::Trouble> ServiceStatusLine::trouble(const Store::Connection& connection)
{
    using State = Store::Connection::State;
    switch (connection.state()) {
    case State::ready:
        // Being ready is not enough: with no health report yet, or one without a writer, the line
        // still shows trouble.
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
    // Reached only by a state not listed above, which shows no line.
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
    m_line = new InkLabel(QString(), Fonts::ui(TypeScale::caption), Ink::muted, this);
    m_line->setFixedHeight(16);
    m_line->setAlignment(Qt::AlignCenter);
    // The label takes the width the line is given and shows what fits of it.
    m_line->setMinimumWidth(1);
    // Ignored keeps the label's text from dictating the width, so the line can shrink to a single
    // point.
    m_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(m_line);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&store, &StoryStore::connectionChanged, this, &ServiceStatusLine::follow);
    follow();
}

void ServiceStatusLine::follow()
{
    const auto now = trouble(m_store.connection());
    // Hidden, the line takes no space in its layout.
    setVisible(now.has_value());
    // The whole text is stored before updateGeometry() and elide(), as both the size hint and the
    // cut are worked out from it.
    m_full = now ? now->text : QString();
    m_line->setAccessibleName(now ? spoken(*now) : QString());
    setAccessibleName(m_line->accessibleName());
    setToolTip(Kit::plainToolTip(m_full));
    m_line->setToolTip(Kit::plainToolTip(m_full));
    updateGeometry();
    elide();
}

QSize ServiceStatusLine::sizeHint() const
{
    // Measuring the cut text instead would let a once narrowed line ask for less room and never
    // grow back.
    return {m_line->fontMetrics().horizontalAdvance(m_full) + 2, 16};
}

QSize ServiceStatusLine::minimumSizeHint() const
{
    return {1, 16};
}

void ServiceStatusLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elide();
}

void ServiceStatusLine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ServiceStatusLine::elide()
{
    // Cutting starts from the whole text each time, so widening brings back letters lost earlier.
    // The layout has no margins, so this widget's width is also the label's.
    m_line->setText(m_line->fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(0, width())));
}
