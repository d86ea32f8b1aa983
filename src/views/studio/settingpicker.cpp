#include "studio/settingpicker.h"
#include "choicegroup.h"

#include "selectchip.h"
#include "smallcontrols.h"
#include "storystore.h"
#include "studio/worlddescription.h"
#include "studio/worldsuggestions.h"
#include "wraprow.h"

#include <QVBoxLayout>

namespace {
// What a chip shows of a setting; equal lists need no new chips.
bool sameChips(const QList<HostAPI::WorldSetting>& a, const QList<HostAPI::WorldSetting>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].label != b[i].label || a[i].blurb != b[i].blurb)
            return false;
    }
    return true;
}
} // namespace

SettingPicker::SettingPicker(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    m_heading = new SectionLabel(tr("Setting"), Ink::muted, this);
    m_chipBox = new QWidget(this);
    new WrapRow(6, 6, m_chipBox);
    m_description = new WorldDescription(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_heading);
    column->addWidget(m_chipBox);
    column->addWidget(m_description);

    connect(m_context.store, &StoryStore::worldThemesChanged, this, &SettingPicker::rebuild);
    connect(m_context.draft, &StoryDraft::worldThemeChanged, this, &SettingPicker::rebuild);
    connect(m_context.draft, &StoryDraft::worldSettingChanged, this, &SettingPicker::refresh);
    rebuild();
}

void SettingPicker::rebuild()
{
    const std::optional<HostAPI::WorldTheme> theme = m_context.store->worldTheme(m_context.draft->worldTheme());
    const QList<HostAPI::WorldSetting> settings = theme ? theme->settings : QList<HostAPI::WorldSetting>();
    if (!sameChips(settings, m_settings) || m_chips.size() != settings.size()) {
        for (SelectChip* chip : std::as_const(m_chips))
            delete chip;
        m_chips.clear();
        auto* flow = static_cast<WrapRow*>(m_chipBox->layout());
        for (const HostAPI::WorldSetting& setting : settings) {
            auto* chip = new SelectChip({.title = setting.label}, m_chipBox);
            chip->setObjectName(QStringLiteral("create.worldSetting.") + setting.id);
            chip->setAccessibleName(setting.label + QStringLiteral(". ") + setting.blurb);
            flow->addWidget(chip);
            ChoiceGroup::within(m_chipBox, {.pick = ChoiceGroup::Pick::one})->add(chip);
            m_chips.append(chip);
            // Choosing the setting already chosen writes it again and still saves.
            connect(chip, &QAbstractButton::clicked, this, [this, id = setting.id] {
                m_context.draft->setWorldSetting(id);
                m_context.changed();
            });
        }
    }
    m_settings = settings;
    showIf(this, !settings.isEmpty());
    refresh();
}

void SettingPicker::refresh()
{
    const QString& chosen = m_context.draft->worldSetting();
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(m_settings.at(i).id == chosen);
    const auto match = std::find_if(m_settings.begin(), m_settings.end(),
                                    [&](const HostAPI::WorldSetting& s) { return s.id == chosen; });
    m_description->setText(match != m_settings.end() ? match->blurb : QString());
}
