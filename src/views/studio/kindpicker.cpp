/*
 * Offers the store's world themes as choices to the base picker and writes the picked one into the
 * draft. New themes in the store rebuild the picker, while a new theme in the draft only refreshes
 * it.
 */
#include "studio/kindpicker.h"

#include "storystore.h"

KindPicker::KindPicker(StudioContext context, QWidget* parent)
    : WorldChoicePicker(std::move(context), tr("Kind of story"), QStringLiteral("create.worldTheme."), parent)
{
    connect(m_context.store, &StoryStore::worldThemesChanged, this, &KindPicker::rebuild);
    connect(m_context.draft, &StoryDraft::worldThemeChanged, this, &KindPicker::refresh);
    // Done here because a call from the base constructor would not reach this class's overrides.
    rebuild();
}

QList<WorldChoicePicker::Choice> KindPicker::offered() const
{
    QList<Choice> choices;
    for (const HostAPI::WorldTheme& theme : m_context.store->worldThemes())
        choices.append({.id = theme.id, .label = theme.label, .blurb = theme.blurb});
    return choices;
}

QString KindPicker::chosen() const
{
    return m_context.draft->worldTheme();
}

void KindPicker::choose(const QString& themeID)
{
    // The theme as the store holds it now. Choosing the kind already chosen
    // keeps the reader's setting; it still saves.
    const std::optional<HostAPI::WorldTheme> theme = m_context.store->worldTheme(themeID);
    // An id the store does not know leaves the draft untouched.
    if (!theme)
        return;
    m_context.draft->choose(*theme);
    m_context.changed();
}
