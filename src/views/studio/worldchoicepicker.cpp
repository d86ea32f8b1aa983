/*
 * Keeps a row of chips in step with the choices a subclass offers and shows the chosen one's blurb
 * below. The constructor makes just the frame, because offered() and chosen() are pure virtual and
 * cannot be reached from it; a subclass has to call rebuild() once it is constructed. rebuild()
 * replaces the chips when needed and ends in refresh(), which can also be called alone when just
 * the chosen id has changed.
 */
#include "studio/worldchoicepicker.h"

#include "choicegroup.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "studio/worlddescription.h"
#include "wraprow.h"

#include <QVBoxLayout>

WorldChoicePicker::WorldChoicePicker(StudioContext context, const QString& heading, QString namePrefix,
                                     QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_namePrefix(std::move(namePrefix))
{
    m_heading = new SectionLabel(heading, Ink::muted, this);
    m_chipBox = new QWidget(this);
    new WrapRow(6, 6, m_chipBox);
    m_description = new WorldDescription(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);
    column->addWidget(m_heading);
    column->addWidget(m_chipBox);
    column->addWidget(m_description);
}

void WorldChoicePicker::rebuild()
{
    const QList<Choice> choices = offered();
    // Choices compare by id, label and blurb, so a reworded blurb also brings new chips. Matching
    // sizes matter because refresh() pairs chips and choices by index.
    if (choices != m_choices || m_chips.size() != choices.size()) {
        for (SelectChip* chip : std::as_const(m_chips))
            delete chip;
        m_chips.clear();
        auto* flow = static_cast<WrapRow*>(m_chipBox->layout());
        for (const Choice& choice : choices) {
            auto* chip = new SelectChip({.title = choice.label}, m_chipBox);
            chip->setObjectName(m_namePrefix + choice.id);
            chip->setAccessibleName(choice.label + QStringLiteral(". ") + choice.blurb);
            flow->addWidget(chip);
            ChoiceGroup::within(m_chipBox, {.pick = ChoiceGroup::Pick::one})->add(chip);
            m_chips.append(chip);
            connect(chip, &QAbstractButton::clicked, this, [this, id = choice.id] { choose(id); });
        }
    }
    m_choices = choices;
    showIf(this, !choices.isEmpty());
    refresh();
}

void WorldChoicePicker::refresh()
{
    // An id that matches no choice turns every chip off and leaves the blurb empty, which the
    // description shows as a blank line.
    const QString now = chosen();
    QString blurb;
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        const bool on = m_choices.at(i).id == now;
        m_chips[i]->setOn(on);
        if (on)
            blurb = m_choices.at(i).blurb;
    }
    m_description->setText(blurb);
}
