/*
 * Supplies the choices for the chips from the draft's world theme, looked up by id in the store,
 * and writes the chosen setting back to the draft. A change of theme or of the theme list alters
 * the choices and so needs rebuild; a change of setting needs only refresh.
 */
#include "studio/settingpicker.h"

#include "storystore.h"

SettingPicker::SettingPicker(StudioContext context, QWidget* parent)
    : WorldChoicePicker(std::move(context), tr("Setting"), QStringLiteral("create.worldSetting."), parent)
{
    connect(m_context.store, &StoryStore::worldThemesChanged, this, &SettingPicker::rebuild);
    connect(m_context.draft, &StoryDraft::worldThemeChanged, this, &SettingPicker::rebuild);
    connect(m_context.draft, &StoryDraft::worldSettingChanged, this, &SettingPicker::refresh);
    // Called here because the overrides below cannot be reached while the base constructor is
    // still running.
    rebuild();
}

QList<WorldChoicePicker::Choice> SettingPicker::offered() const
{
    QList<Choice> choices;
    const std::optional<HostAPI::WorldTheme> theme = m_context.store->worldTheme(m_context.draft->worldTheme());
    // An id the store does not know leaves the list empty, just like a theme without settings.
    if (theme) {
        for (const HostAPI::WorldSetting& setting : theme->settings)
            choices.append({.id = setting.id, .label = setting.label, .blurb = setting.blurb});
    }
    return choices;
}

QString SettingPicker::chosen() const
{
    return m_context.draft->worldSetting();
}

void SettingPicker::choose(const QString& settingID)
{
    // Choosing the setting already chosen writes it again and still saves.
    m_context.draft->setWorldSetting(settingID);
    m_context.changed();
}
