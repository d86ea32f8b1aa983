/*
 * Builds the column of people in the story and keeps it in step with the inspector. The
 * constructor makes the fixed parts once; after that, a change of story, portrait availability or
 * busy state runs one complete pass over the cast. That pass takes cards out of the old hashes
 * into new ones, so whatever is left in the old hashes belongs to nobody and is discarded, and
 * then the layout is filled again in display order. Clicks leave through closures given to the
 * cards, which set fields on the inspector; the result comes back as a new story and another pass.
 */
#include "cast/castpane.h"

#include "cast/autoportraitsrow.h"
#include "cast/castcards.h"
#include "cast/castrules.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "inspector/inspectorrules.h"
#include "inspector/storyinspectorview.h"
#include "retire.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "tint.h"

#include <QPointer>
#include <QVBoxLayout>

CastPane::CastPane(StoryInspectorView& inspector, StoryStore& store, QWidget* parent)
    : QWidget(parent), m_inspector(inspector), m_store(store)
{
    setObjectName(QStringLiteral("cast.pane"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::inset);
    m_intro = wrapped(new InkLabel(QStringLiteral("Everyone in the story. Change anyone at any time; the writer "
                                                  "picks it up in the next passage."),
                                   Fonts::ui(TypeScale::note), Ink::muted, this));
    m_autoPortraits = new AutoPortraitsRow(store, inspector.story().settings.autoPortraits, this);
    m_pending = wrapped(new InkLabel(QStringLiteral("Cast changes apply from the next passage."),
                                     Fonts::ui(TypeScale::note), Tint::info, this));
    m_pending->setObjectName(QStringLiteral("cast.pending"));
    m_add = EmberButton::quiet(QStringLiteral("Add a companion"), this);
    m_add->setLeadingSymbol(QStringLiteral("plus"));
    m_add->setObjectName(QStringLiteral("cast.add"));
    m_alsoRule = new Rule(0, this);
    m_alsoLabel = new SectionLabel(QStringLiteral("Also in the story"), Ink::muted, this);

    // A companion target without a position stands for someone not in the cast yet: the editor is
    // titled "New companion" and the save request gets no index.
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        m_inspector.setCastEditing(CastEditing{CastEditing::Companion{}, Domain::CharacterSeed{}});
    });
    connect(&inspector, &StoryInspectorView::storyChanged, this, &CastPane::redraw);
    connect(&store, &StoryStore::portraitsAvailableChanged, this, &CastPane::redraw);
    connect(&store, &StoryStore::busyChanged, this, &CastPane::redraw);
    // The signals report later changes, so the first fill is made here, once every widget the pass
    // touches exists.
    redraw();
}

// Returns null for an unknown identifier. The two hashes cannot hold the same key, since
// storyteller cards have a prefix of their own.
QWidget* CastPane::card(const QString& identifier) const
{
    if (CastDossierCard* card = m_dossiers.value(identifier))
        return card;
    return m_characters.value(identifier);
}

// While the pass runs, `shown` gathers the widgets in display order and `order` the card
// identifiers. Nothing is removed from the layout until both are complete.
void CastPane::redraw()
{
    const Domain::Story& story = m_inspector.story();
    // The closures below stay with the cards after this call returns, so they hold a guarded
    // pointer to the inspector and copies of the data, not the `story` reference.
    QPointer<StoryInspectorView> inspector(&m_inspector);
    // A seeded card's memory record: by position, and only while the names agree.
    auto recordID = [&story](int position, const Domain::CharacterSeed& seed) {
        const std::optional<Domain::Character> character = Cast::seededCharacter(story, position, seed);
        return character ? character->id : QString();
    };
    // Gives an empty action when visuals are off, when the continuity has no record at this
    // position, or when the record there has another name.
    auto bibleFor = [&story, inspector](int position, const Domain::CharacterSeed& seed) -> CastAction {
        std::optional<Domain::Character> character = Cast::visualBible(story, position);
        if (!character || !Cast::seededCharacter(story, position, seed))
            return {};
        return [inspector, character] {
            if (inspector)
                inspector->setVisualBibleFor(character);
        };
    };
    auto editing = [inspector](CastEditing::Target target, Domain::CharacterSeed dossier) -> CastAction {
        return [inspector, target, dossier] {
            if (inspector)
                inspector->setCastEditing(CastEditing{target, dossier});
        };
    };

    QList<QWidget*> shown{m_intro};
    m_autoPortraits->setOn(story.settings.autoPortraits);
    // With portraits unavailable the row still shows if the setting is on, so there is a way to
    // turn it off.
    m_autoPortraits->setVisible(m_store.portraitsAvailable() || story.settings.autoPortraits);
    shown.append(m_autoPortraits);
    // Before the first passage there is no text the changes could lag behind, so the note needs at
    // least one turn as well as a change.
    m_pending->setVisible(!story.seed.castChanges.isEmpty() && !story.turns.isEmpty());
    shown.append(m_pending);

    QHash<QString, CastDossierCard*> dossiers;
    QStringList order;
    auto dossierCard = [&](CastDossierArgs args) {
        // Copied first, because `args` is moved from before the identifier is used as a key.
        const QString identifier = args.identifier;
        // Taking the card out of the old hash is what saves it from the discard at the end of the
        // pass.
        CastDossierCard* card = m_dossiers.take(identifier);
        if (card)
            card->update(std::move(args));
        else
            card = new CastDossierCard(m_store, std::move(args), this);
        dossiers.insert(identifier, card);
        order.append(identifier);
        shown.append(card);
    };

    dossierCard({.dossier = story.seed.protagonist,
                 .isReader = true,
                 .identifier = QStringLiteral("cast.protagonist"),
                 .characterID = recordID(Cast::protagonistPosition(), story.seed.protagonist),
                 .onEdit = editing(CastEditing::Protagonist{}, story.seed.protagonist),
                 .onVisualBible = bibleFor(Cast::protagonistPosition(), story.seed.protagonist)});
    // Identifiers count positions, not people. If the first of three companions is removed, cards
    // 0 and 1 are updated to show the two who remain, and card 2 is discarded.
    for (int i = 0; i < story.seed.companions.size(); ++i) {
        const int position = Cast::companionPosition(story, i);
        dossierCard({.dossier = story.seed.companions[i],
                     .isReader = false,
                     .identifier = QStringLiteral("cast.companion.") + QString::number(i),
                     .characterID = recordID(position, story.seed.companions[i]),
                     .onEdit = editing(CastEditing::Companion{i}, story.seed.companions[i]),
                     .onRemove = [inspector, i] {
                         if (inspector)
                             inspector->setRemovingCompanion(i);
                     },
                     .onVisualBible = bibleFor(position, story.seed.companions[i])});
    }
    m_add->setEnabled(!m_store.isBusy(StoryStore::Busy::cast));
    shown.append(m_add);

    const QList<Domain::Character> people = Cast::storytellerPeople(story);
    // The rule and its label go into the layout either way, but are visible only when at least one
    // person follows them.
    const bool also = !story.seed.others.isEmpty() || !people.isEmpty();
    m_alsoRule->setVisible(also);
    m_alsoLabel->setVisible(also);
    shown.append(m_alsoRule);
    shown.append(m_alsoLabel);
    // These cards get no removal action; of the cards built here, only companions have one.
    for (int j = 0; j < story.seed.others.size(); ++j) {
        const int position = Cast::otherPosition(story, j);
        dossierCard({.dossier = story.seed.others[j],
                     .isReader = false,
                     .identifier = QStringLiteral("cast.other.") + QString::number(j),
                     .characterID = recordID(position, story.seed.others[j]),
                     .onEdit = editing(CastEditing::Other{j}, story.seed.others[j]),
                     .onVisualBible = bibleFor(position, story.seed.others[j])});
    }

    QHash<QString, CharacterCard*> characters;
    for (const Domain::Character& character : people) {
        QString identifier = QStringLiteral("cast.storyteller.") + character.id;
        // Two records with one id would fight over a single card. With id "a", the second becomes
        // "cast.storyteller.a+" and a third "cast.storyteller.a++".
        while (characters.contains(identifier))
            identifier += QStringLiteral("+");
        CastAction bible;
        if (story.settings.visualsEnabled)
            bible = [inspector, character] {
                if (inspector)
                    inspector->setVisualBibleFor(character);
            };
        CharacterCardArgs args{.character = character,
                               .continuity = story.continuity,
                               .provenance = Inspector::provenance(story, character.sourceTurnID),
                               .onVisualBible = bible,
                               .onEdit = editing(CastEditing::Storyteller{character.id}, character.dossier())};
        CharacterCard* card = m_characters.take(identifier);
        if (card)
            card->update(std::move(args));
        else
            card = new CharacterCard(m_store, std::move(args), this);
        characters.insert(identifier, card);
        order.append(identifier);
        shown.append(card);
    }

    // Cards no longer in the story go; the rest are put in order.
    for (QWidget* gone : m_dossiers)
        discard(gone);
    for (QWidget* gone : m_characters)
        discard(gone);
    // This has to follow the discards, because the old hashes hold the pointers to the leftover
    // cards.
    m_dossiers = std::move(dossiers);
    m_characters = std::move(characters);
    m_order = order;
    // Deleting a layout item does not delete its widget, so the cards survive and can be added
    // again in the new order.
    while (m_column->count() > 0)
        delete m_column->takeAt(0);
    for (QWidget* widget : shown)
        m_column->addWidget(widget);
    // A child made under a parent already on screen stays hidden until shown. The four left out
    // had their visibility decided above, and showing them here would undo it.
    for (QWidget* widget : shown)
        if (widget != m_autoPortraits && widget != m_pending && widget != m_alsoRule && widget != m_alsoLabel)
            widget->show();
}
