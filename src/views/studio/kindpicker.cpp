#include "studio/kindpicker.h"
#include "choicegroup.h"

#include "selectchip.h"
#include "smallcontrols.h"
#include "storystore.h"
#include "studio/worlddescription.h"
#include "studio/worldsuggestions.h"
#include "wraprow.h"

#include <QVBoxLayout>

KindPicker::KindPicker(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    m_heading = new SectionLabel(tr("Kind of story"), Ink::muted, this);
    m_chipBox = new QWidget(this);
    new WrapRow(6, 6, m_chipBox);
    m_description = new WorldDescription(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_heading);
    column->addWidget(m_chipBox);
    column->addWidget(m_description);

    connect(m_context.store, &StoryStore::worldThemesChanged, this, &KindPicker::rebuild);
    connect(m_context.draft, &StoryDraft::worldThemeChanged, this, &KindPicker::refresh);
    rebuild();
}

void KindPicker::rebuild()
{
    for (SelectChip* chip : std::as_const(m_chips))
        delete chip;
    m_chips.clear();
    m_ids.clear();
    auto* flow = static_cast<WrapRow*>(m_chipBox->layout());
    const QList<HostAPI::WorldTheme>& themes = m_context.store->worldThemes();
    for (int i = 0; i < themes.size(); ++i) {
        const HostAPI::WorldTheme& theme = themes.at(i);
        auto* chip = new SelectChip({.title = theme.label}, m_chipBox);
        chip->setObjectName(QStringLiteral("create.worldTheme.") + theme.id);
        chip->setAccessibleName(theme.label + QStringLiteral(". ") + theme.blurb);
        flow->addWidget(chip);
        ChoiceGroup::within(m_chipBox, {.pick = ChoiceGroup::Pick::one})->add(chip);
        m_chips.append(chip);
        m_ids.append(theme.id);
        connect(chip, &QAbstractButton::clicked, this, [this, id = theme.id, i] { choose(id, i); });
    }
    showIf(this, !themes.isEmpty());
    refresh();
}

void KindPicker::refresh()
{
    const QString& chosen = m_context.draft->worldTheme();
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(m_ids.at(i) == chosen);
    const std::optional<HostAPI::WorldTheme> theme = m_context.store->worldTheme(chosen);
    m_description->setText(theme ? theme->blurb : QString());
}

void KindPicker::choose(const QString& themeID, int index)
{
    // The theme as the store holds it now, at the chip's place.
    const QList<HostAPI::WorldTheme>& themes = m_context.store->worldThemes();
    if (index >= themes.size() || themes.at(index).id != themeID)
        return;
    // Choosing the kind already chosen keeps the reader's setting; it still saves.
    m_context.draft->choose(themes.at(index));
    m_context.changed();
}
