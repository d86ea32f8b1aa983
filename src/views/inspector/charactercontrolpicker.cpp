/*
 * Builds a column with a heading, a sentence about who plays whom, and two chips for who controls
 * the character. A click handler here only emits `chosen` with "player" or "shared" and keeps
 * nothing. The shown choice comes in through `setAgency`, which the constructor also uses for the
 * first value, so the caller has to pass its stored value back after a change.
 */
#include "inspector/charactercontrolpicker.h"

#include "choicegroup.h"
#include "fonts.h"
#include "inklabel.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "tint.h"

#include <QVBoxLayout>

CharacterControlPicker::CharacterControlPicker(const QString& name, const QString& agency,
                                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("character.control"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);
    column->addWidget(new SectionLabel(QStringLiteral("Your character"), Tint::heading, this));
    m_sentence = new InkLabel(sentence(name), Fonts::ui(TypeScale::note), Ink::muted, this);
    m_sentence->setWordWrap(true);
    column->addWidget(m_sentence);
    m_player =
        new SelectChip({.title = QStringLiteral("Only I control my character"),
                        .detail = QStringLiteral("My words, thoughts and choices stay mine.")},
                       this);
    m_player->setObjectName(QStringLiteral("character.control.player"));
    m_shared = new SelectChip(
        {.title = QStringLiteral("We write my character together"),
         .detail = QStringLiteral("The writer may add my character's words and actions.")},
        this);
    m_shared->setObjectName(QStringLiteral("character.control.shared"));
    // One group, one width: both choices take the column's.
    auto* group = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, this);
    for (SelectChip* chip : {m_player, m_shared}) {
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(chip);
        group->add(chip);
    }
    connect(m_player, &QAbstractButton::clicked, this,
            [this] { emit chosen(QStringLiteral("player")); });
    connect(m_shared, &QAbstractButton::clicked, this,
            [this] { emit chosen(QStringLiteral("shared")); });
    // Comes last because it writes to both chips, which have to exist by then.
    setAgency(agency);
}

QString CharacterControlPicker::sentence(const QString& name)
{
    // Trimming serves only this test; a name that is not blank goes into the sentence as given.
    if (name.trimmed().isEmpty())
        return QStringLiteral("You play the protagonist. The writer plays everyone else.");
    return QStringLiteral("You play ") + name + QStringLiteral(". The writer plays everyone else.");
}

void CharacterControlPicker::setName(const QString& name)
{
    m_sentence->setText(sentence(name));
}

void CharacterControlPicker::setAgency(const QString& agency)
{
    // Only the exact text "player" selects the first chip. Any other value, an empty one too,
    // selects the shared chip, so the two are always set to opposite states.
    const bool player = agency == QLatin1String("player");
    m_player->setOn(player);
    m_shared->setOn(!player);
}
