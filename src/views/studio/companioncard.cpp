/*
 * Lays out one companion's editable card and ties it straight to the CharacterDraft. Typing runs a
 * setter on the companion, and the companion's changed signals write back into a field whose text
 * differs. The constructor makes the connections and ends with one call each to refreshName() and
 * refreshSummary(), which afterwards run from signals. Removal and voice picking are left to the
 * callbacks in the args.
 */
#include "studio/companioncard.h"

#include "disclosure.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inkfield.h"
#include "inklabel.h"
#include "settingrow.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "studio/companionpronouns.h"
#include "studio/voicesection.h"
#include "tokeneditor.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
using Getter = const QString& (CharacterDraft::*)() const;
using Setter = void (CharacterDraft::*)(const QString&);
using Signal = void (CharacterDraft::*)();

// A field bound both ways to one text of the companion. The field takes the
// companion's text only when it differs, so the cursor of a reader typing
// there stays where it is.
InkField* boundField(const StoryDraft::Character& companion, const QString& label, const QString& prompt,
                     std::optional<LineRange> lines, Getter get, Setter set, Signal changed, QWidget* parent)
{
    auto* field = new InkField(label, prompt, lines, std::nullopt, parent);
    // Set before textChanged is connected, so filling the field does not write back to the
    // companion.
    field->setText((*companion.*get)());
    QObject::connect(field, &InkField::textChanged, field, [companion, set](const QString& text) {
        (*companion.*set)(text);
    });
    // When typing calls the setter, a signal it raises comes back here and finds equal text, which
    // ends the round trip. The field is the context object of both connections, so they end with
    // the card even if the companion lives on.
    QObject::connect(companion.get(), changed, field, [field, companion, get] {
        const QString& text = (*companion.*get)();
        if (field->text() != text)
            field->setText(text);
    });
    return field;
}
} // namespace

// isNamed() picks the branch and only the result is trimmed: a stored "  Wren Alder " heads the
// card as "Wren Alder", while the name field keeps the spaces.
QString CompanionCard::shownName(const CharacterDraft& companion)
{
    return companion.isNamed() ? companion.name().trimmed() : tr("Unnamed");
}

// The first text with anything but white space ends the search with an empty hint. A history of
// two spaces still counts as blank, but secrets are judged by the list alone, so one entry hides
// the hint whatever it holds.
QString CompanionCard::moreSummary(const CharacterDraft& companion)
{
    for (const QString* text : {&companion.appearance(), &companion.history(), &companion.desire(), &companion.fear()}) {
        if (!text->trimmed().isEmpty())
            return {};
    }
    return companion.secrets().isEmpty() ? tr("looks, history, wants, secrets") : QString();
}

CompanionCard::CompanionCard(StoryDraft::Character companion, CompanionCardArgs args, QWidget* parent)
    : QWidget(parent), m_companion(std::move(companion))
{
    auto* panel = new Panel(14, Ink::surface, nullptr, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(Spacing::inset);

    const StoryDraft::Character& c = m_companion;

    auto* header = new QWidget(panel);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(Spacing::snug);
    m_heading = new InkLabel(QString(), Fonts::prose(TypeScale::lead, Fonts::Weight::semibold),
                             Ink::prose, header);
    // The width the name asks for is ignored, so a long name cannot push the card wider; the
    // stretch gives it what the button leaves.
    m_heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_remove = new GlyphButton(QStringLiteral("minus.circle"), QString(), std::nullopt, Tint::danger, header);
    headerRow->addWidget(m_heading, 1, Qt::AlignVCenter);
    headerRow->addWidget(m_remove, 0, Qt::AlignVCenter);
    column->addWidget(header);
    // Copies the callback because args ends with the constructor; a click does nothing when none
    // was given.
    connect(m_remove, &GlyphButton::triggered, this, [onRemove = args.onRemove] {
        if (onRemove)
            onRemove();
    });

    m_name = boundField(c, tr("Name"), QString(), std::nullopt, &CharacterDraft::name, &CharacterDraft::setName,
                        &CharacterDraft::nameChanged, panel);
    m_age = boundField(c, tr("Age"), tr("late twenties"), std::nullopt, &CharacterDraft::age, &CharacterDraft::setAge,
                       &CharacterDraft::ageChanged, panel);
    column->addWidget(new FieldPair(m_name, m_age, panel));

    m_pronouns = new CompanionPronouns(c, panel);
    m_role = boundField(c, tr("Role"), tr("the one who stayed"), std::nullopt, &CharacterDraft::role,
                        &CharacterDraft::setRole, &CharacterDraft::roleChanged, panel);
    column->addWidget(new FieldPair(m_pronouns, m_role, panel));

    m_nature = boundField(c, tr("Nature"), tr("Loyal, talks too much"), LineRange{1, 4}, &CharacterDraft::nature,
                          &CharacterDraft::setNature, &CharacterDraft::natureChanged, panel);
    column->addWidget(m_nature);

    // Built without a parent because the Disclosure that receives it is created only after its
    // contents.
    auto* more = new QWidget;
    auto* moreColumn = new QVBoxLayout(more);
    moreColumn->setContentsMargins(0, 0, 0, 0);
    moreColumn->setSpacing(Spacing::group);
    m_appearance = boundField(c, tr("Appearance"), QString(), LineRange{2, 5}, &CharacterDraft::appearance,
                              &CharacterDraft::setAppearance, &CharacterDraft::appearanceChanged, more);
    m_history = boundField(c, tr("History"), tr("Grew up with you"), LineRange{2, 5}, &CharacterDraft::history,
                           &CharacterDraft::setHistory, &CharacterDraft::historyChanged, more);
    m_wants = boundField(c, tr("Wants"), tr("To be trusted"), std::nullopt, &CharacterDraft::desire,
                         &CharacterDraft::setDesire, &CharacterDraft::desireChanged, more);
    m_fears = boundField(c, tr("Fears"), tr("Being left behind"), std::nullopt, &CharacterDraft::fear,
                         &CharacterDraft::setFear, &CharacterDraft::fearChanged, more);
    m_secrets = new TokenEditor(tr("Secrets"), tr("Add a secret"), true, c->secrets(), more);
    moreColumn->addWidget(m_appearance);
    moreColumn->addWidget(m_history);
    moreColumn->addWidget(new FieldPair(m_wants, m_fears, more));
    moreColumn->addWidget(m_secrets);
    // Secrets are a list, so boundField() cannot serve; this pair of connections repeats its
    // pattern, including the check that keeps an equal list from being set again.
    connect(m_secrets, &TokenEditor::tokensChanged, this, [this](const QStringList& tokens) {
        m_companion->setSecrets(tokens);
    });
    connect(c.get(), &CharacterDraft::secretsChanged, m_secrets, [this] {
        if (m_secrets->tokens() != m_companion->secrets())
            m_secrets->setTokens(m_companion->secrets());
    });

    m_more = new Disclosure(tr("More about them"), std::nullopt, false, more, panel);
    column->addWidget(m_more);

    // Without a library m_voice stays null, so users of voiceSection() must check it.
    if (args.content) {
        m_voice = new VoiceSection(*args.content, c, args.onPickVoice, panel);
        column->addWidget(m_voice);
    }

    connect(c.get(), &CharacterDraft::nameChanged, this, &CompanionCard::refreshName);
    // These five signals match the five values moreSummary() reads; a value added there needs its
    // signal here, or the hint goes stale.
    for (Signal signal : {&CharacterDraft::appearanceChanged, &CharacterDraft::historyChanged,
                          &CharacterDraft::desireChanged, &CharacterDraft::fearChanged, &CharacterDraft::secretsChanged})
        connect(c.get(), signal, this, &CompanionCard::refreshSummary);
    refreshName();
    refreshSummary();
}

// One string feeds both places, so a companion with no name gives the button the name "Remove
// Unnamed".
void CompanionCard::refreshName()
{
    const QString shown = shownName(*m_companion);
    m_heading->setText(shown);
    m_remove->setName(tr("Remove ") + shown);
}

void CompanionCard::refreshSummary()
{
    m_more->setSummary(moreSummary(*m_companion));
}
