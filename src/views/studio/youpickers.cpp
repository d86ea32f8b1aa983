/*
 * Asks for the pronouns and the point of view, each with a heading above a set of chips. A click
 * writes to the draft, and the chips are lit by refresh, which the signals of the draft and its
 * character call. Both pickers watch the character object itself, so bind must run again when
 * protagonistChanged reports another one. A chosen point of view is also reported through the
 * callback; pronouns have none.
 */
#include "studio/youpickers.h"

#include "choicegroup.h"
#include "domainenums.h"
#include "drafting/storydraft.h"
#include "kit.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "wraprow.h"
#include "tint.h"

#include <QVBoxLayout>

using Domain::Perspective;

namespace {
AdaptiveColor headingAccent(bool answered) { return answered ? Tint::heading : Tint::info; }

// The order of the chips, matched by index in refresh. It can't be empty, as focusTarget takes the
// first chip.
const Perspective perspectives[] = {Perspective::first, Perspective::second, Perspective::third};

QString perspectiveTitle(Perspective perspective)
{
    switch (perspective) {
    case Perspective::first: return QObject::tr("I");
    case Perspective::second: return QObject::tr("You");
    case Perspective::third: return QObject::tr("They");
    }
    return {};
}
} // namespace

// ---- Pronouns -----------------------------------------------------------------

const QStringList& PronounPicker::options()
{
    // These strings are both shown and stored. Other pronouns, such as "xe/xem", light no chip but
    // still count as an answer for the heading.
    static const QStringList list{QStringLiteral("he/him"), QStringLiteral("she/her"), QStringLiteral("they/them")};
    return list;
}

PronounPicker::PronounPicker(StoryDraft& draft, QWidget* parent) : QWidget(parent), m_draft(draft)
{
    m_heading = new SectionLabel(tr("Pronouns"), Tint::info, this);
    m_heading->setObjectName(QStringLiteral("create.pronouns.heading"));
    auto* chipsBox = new QWidget(this);
    auto* flow = new WrapRow(6, 6, chipsBox);
    auto* group = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true}, chipsBox);
    for (const QString& option : options()) {
        auto* chip = new SelectChip({.title = option}, chipsBox);
        chip->setObjectName(QStringLiteral("create.pronouns.") + option);
        flow->addWidget(chip);
        group->add(chip);
        m_chips.append(chip);
        // A choice saves nothing: the picker knows only the character.
        connect(chip, &QAbstractButton::clicked, this, [this, option] {
            // Pressing the lit chip takes the answer back: with "she/her" set, pressing she/her
            // writes an empty string and the heading counts as unanswered again. The character is
            // looked up at the click, since it may have been replaced after the chip was made.
            CharacterDraft& hero = *m_draft.protagonist();
            hero.setPronouns(hero.pronouns() == option ? QString() : option);
        });
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    column->addWidget(m_heading);
    column->addWidget(chipsBox);

    connect(&m_draft, &StoryDraft::protagonistChanged, this, &PronounPicker::bind);
    bind();
}

// Drops the old watch first, or a replaced character could keep calling refresh. m_watch is empty
// on the first call, which disconnect accepts.
void PronounPicker::bind()
{
    disconnect(m_watch);
    m_watch = connect(m_draft.protagonist().get(), &CharacterDraft::pronounsChanged, this, &PronounPicker::refresh);
    refresh();
}

void PronounPicker::refresh()
{
    const QString& pronouns = m_draft.protagonist()->pronouns();
    m_heading->setAccent(headingAccent(!pronouns.isEmpty()));
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(pronouns == options().at(i));
}

// ---- Point of view ----------------------------------------------------------------

PerspectivePicker::PerspectivePicker(StoryDraft& draft, std::function<void()> changed, QWidget* parent)
    : QWidget(parent), m_draft(draft), m_changed(std::move(changed))
{
    // This colour lasts until bind, at the end of the constructor, runs refresh and sets the
    // accent from the draft.
    m_heading = new SectionLabel(tr("Point of view"), Ink::muted, this);
    m_heading->setObjectName(QStringLiteral("create.perspective.heading"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);
    column->addWidget(m_heading);
    auto* group = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, this);
    for (Perspective perspective : perspectives) {
        // The empty detail is filled by refresh, which reads the character's name.
        auto* chip = new SelectChip({.title = perspectiveTitle(perspective), .detail = QString(), .stacked = true}, this);
        chip->setObjectName(QStringLiteral("create.perspective.") + wire::rawValue(perspective));
        column->addWidget(chip);
        group->add(chip);
        m_chips.append(chip);
        // Pressing the chip already on chooses it again and saves again.
        connect(chip, &QAbstractButton::clicked, this, [this, perspective] {
            // The draft is set before the callback runs, so a save started there finds the new
            // choice.
            m_draft.setPerspective(perspective);
            if (m_changed)
                m_changed();
        });
    }
    connect(&m_draft, &StoryDraft::perspectiveChanged, this, &PerspectivePicker::refresh);
    connect(&m_draft, &StoryDraft::protagonistChanged, this, &PerspectivePicker::bind);
    bind();
}

void PerspectivePicker::bind()
{
    disconnect(m_watch);
    // The "They" chip names the character as it is typed.
    m_watch = connect(m_draft.protagonist().get(), &CharacterDraft::nameChanged, this, &PerspectivePicker::refresh);
    refresh();
}

void PerspectivePicker::refresh()
{
    const std::optional<Perspective>& chosen = m_draft.perspective();
    m_heading->setAccent(headingAccent(chosen.has_value()));
    const QString& name = m_draft.protagonist()->name();
    for (int i = 0; i < m_chips.size(); ++i) {
        // While nothing is chosen the optional is empty and equals none of the perspectives, so no
        // chip is on.
        m_chips[i]->setOn(chosen == perspectives[i]);
        m_chips[i]->setDetail(Domain::blurb(perspectives[i], name));
    }
}
