/*
 * Keeps a text field, the stored value last handed in and the button in step: a change on either
 * side runs refresh, which compares the two again. Sending leaves the stored value here alone, so
 * the button stays on until setCurrent brings the new value back or the text is changed to match.
 */
#include "imagestylefield.h"

#include "emberbutton.h"
#include "inkfield.h"
#include "spacing.h"
#include "storystore.h"

#include <QVBoxLayout>

ImageStyleField::ImageStyleField(StoryStore& store, QString current, QWidget* parent)
    : QWidget(parent), m_store(store), m_current(std::move(current))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    m_field = new InkField(QStringLiteral("Look"), QStringLiteral("ink wash, low light, no text"), std::nullopt,
                           std::nullopt, this);
    column->addWidget(m_field);
    m_use = EmberButton::quiet(QStringLiteral("Use this look"), this);
    column->addWidget(m_use, 0, Qt::AlignLeft);
    connect(m_field, &InkField::textChanged, this, &ImageStyleField::refresh);
    connect(m_use, &QAbstractButton::clicked, this, &ImageStyleField::send);
    refresh();
}

bool ImageStyleField::canUse(const QString& text, const QString& current)
{
    // Only the typed side is trimmed: with "ink wash" stored, typing "ink wash " leaves the button
    // off.
    return text.trimmed() != current;
}

QString ImageStyleField::text() const
{
    return m_field->text();
}

void ImageStyleField::setCurrent(const QString& current)
{
    m_current = current;
    refresh();
}

void ImageStyleField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again each time the widget reappears; the flag keeps them from replacing
    // typed text.
    if (!m_loaded) {
        m_loaded = true;
        m_field->setText(m_current);
        refresh();
    }
}

void ImageStyleField::refresh()
{
    m_use->setEnabled(canUse(m_field->text(), m_current));
}

void ImageStyleField::send()
{
    HostAPI::UpdateSettingsRequest request;
    request.imageStyle = m_field->text().trimmed();
    // Not tied to the field: a change already sent lands in the store after it closes.
    m_store.apply(std::move(request));
}
