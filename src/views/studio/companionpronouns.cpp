/*
 * Keeps three chips in step with one companion's pronouns: a click writes to the companion, and
 * its pronounsChanged signal, through refresh(), decides which chip is on.
 */
#include "studio/companionpronouns.h"
#include "choicegroup.h"

#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "wraprow.h"

#include <QVBoxLayout>

const QStringList& CompanionPronouns::options()
{
    static const QStringList list{QStringLiteral("he/him"), QStringLiteral("she/her"), QStringLiteral("they/them")};
    return list;
}

CompanionPronouns::CompanionPronouns(StoryDraft::Character companion, QWidget* parent)
    : QWidget(parent), m_companion(std::move(companion))
{
    auto* chipsBox = new QWidget(this);
    auto* flow = new WrapRow(6, 6, chipsBox);
    auto* group = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true}, chipsBox);
    for (const QString& option : options()) {
        auto* chip = new SelectChip({.title = option}, chipsBox);
        flow->addWidget(chip);
        group->add(chip);
        m_chips.append(chip);
        // With "she/her" stored, pressing that chip writes an empty string, while pressing
        // "they/them" replaces it.
        connect(chip, &QAbstractButton::clicked, this, [this, option] {
            m_companion->setPronouns(m_companion->pronouns() == option ? QString() : option);
        });
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    column->addWidget(new SectionLabel(tr("Pronouns"), Ink::muted, this));
    column->addWidget(chipsBox);

    connect(m_companion.get(), &CharacterDraft::pronounsChanged, this, &CompanionPronouns::refresh);
    refresh();
}

void CompanionPronouns::refresh()
{
    // Chip i was made from option i, so the order of options() links the two lists. The match is
    // exact: "They/Them" turns nothing on.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(m_companion->pronouns() == options().at(i));
}
