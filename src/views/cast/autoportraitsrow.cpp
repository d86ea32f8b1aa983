/*
 * Keeps a switch in step with the story's automatic-portraits setting. A press travels through
 * toggled into a settings request on the store, and the value comes back through setOn, which
 * updates the remembered setting and the switch together. The store's busy signal disables the
 * switch while settings are being saved.
 */
#include "cast/autoportraitsrow.h"

#include "fonts.h"
#include "inklabel.h"
#include "settingrow.h"
#include "spacing.h"
#include "storystore.h"
#include "toggleswitch.h"

#include <QPointer>
#include <QVBoxLayout>

AutoPortraitsRow::AutoPortraitsRow(StoryStore& store, bool on, QWidget* parent)
    : QWidget(parent), m_store(store), m_on(on)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::hair);
    m_switch = new ToggleSwitch(on);
    m_switch->setObjectName(QStringLiteral("cast.autoPortraits"));
    m_switch->setAccessibleName(QStringLiteral("Automatic portraits"));
    column->addWidget(new SettingRow(QStringLiteral("Automatic portraits"), m_switch, this));
    column->addWidget(wrapped(new InkLabel(
        QStringLiteral("Everyone whose appearance is described gets a portrait as they appear."),
        Fonts::ui(TypeScale::note), Ink::muted, this)));
    connect(m_switch, &ToggleSwitch::toggleRequested, this, &AutoPortraitsRow::toggled);
    connect(&store, &StoryStore::busyChanged, this, &AutoPortraitsRow::refreshEnabled);
    // Called once directly, because a settings request may already be running when the row is
    // built.
    refreshEnabled();
}

void AutoPortraitsRow::setOn(bool on)
{
    // toggled compares a press with this value, so it has to change together with the switch.
    m_on = on;
    m_switch->setOn(on);
}

void AutoPortraitsRow::toggled(bool wanted)
{
    // The switch shows the story's setting, never the wish: the store's
    // adopted story brings the new value.
    if (wanted == m_on)
        return;
    HostAPI::UpdateSettingsRequest request;
    request.autoPortraits = wanted;
    m_store.apply(request);
}

void AutoPortraitsRow::refreshEnabled()
{
    m_switch->setEnabled(!m_store.isBusy(StoryStore::Busy::settings));
}
