/*
 * Builds the column of inputs that edits the draft's protagonist: seven text fields, role
 * suggestions, a list of secrets and, when library content is given, a voice section. Edits look
 * the protagonist up at the moment they happen, so they reach whichever character the draft holds
 * then. Changes come back through signals: bindProtagonist moves the watches when the character is
 * replaced, refreshTexts copies values into the fields, refreshStates follows locks and drafting,
 * and refreshRoles follows the world theme. The text fields are kept in m_fields, the table that
 * the first three of these walk.
 */
#include "studio/characterdetailsblock.h"

#include "fonts.h"
#include "settingrow.h"
#include "spacing.h"
#include "storystore.h"
#include "studio/studiofields.h"
#include "studio/studiotokens.h"
#include "studio/voicesection.h"
#include "studio/worldsuggestions.h"

#include <QVBoxLayout>

using HostAPI::DraftField;

CharacterDetailsBlock::CharacterDetailsBlock(StudioContext context, std::function<void()> onPickVoice, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_onPickVoice(std::move(onPickVoice))
{
    setObjectName(QStringLiteral("create.characterDetails"));
    StoryDraft* draft = m_context.draft;
    using C = CharacterDraft;
    const LineRange grows{2, 5};

    StudioField* age = addField(DraftField::protagonistAge, tr("late thirties"), std::nullopt, &C::age, &C::setAge,
                                &C::ageChanged);
    StudioField* role = addField(DraftField::protagonistRole, tr("Their role in the story"), std::nullopt, &C::role,
                                 &C::setRole, &C::roleChanged);
    // A chip writes the role of the protagonist of the moment and saves nothing.
    m_roles = new WorldSuggestions({.label = tr("Or one of these"),
                                    .identifierRoot = QStringLiteral("create.archetypes"),
                                    .text = [draft] { return draft->protagonist()->role(); },
                                    // A chosen suggestion saves, as every choice does.
                                    .setText =
                                        [this, draft](const QString& text) {
                                            // Typing in the role field only calls setRole; a
                                            // chosen suggestion also calls m_context.changed(),
                                            // once the role is in place.
                                            draft->protagonist()->setRole(text);
                                            m_context.changed();
                                        }},
                                   this);
    StudioField* appearance =
        addField(DraftField::protagonistAppearance, QString(), grows, &C::appearance, &C::setAppearance,
                 &C::appearanceChanged);
    StudioField* nature = addField(DraftField::protagonistNature, tr("Careful, stubborn, funny"), grows, &C::nature,
                                   &C::setNature, &C::natureChanged);
    StudioField* history = addField(DraftField::protagonistHistory, tr("Grew up here, moved away, came back"), grows,
                                    &C::history, &C::setHistory, &C::historyChanged);
    StudioField* wants = addField(DraftField::protagonistDesire, tr("To find her sister"), std::nullopt, &C::desire,
                                  &C::setDesire, &C::desireChanged);
    StudioField* fears = addField(DraftField::protagonistFear, tr("Being found out"), std::nullopt, &C::fear,
                                  &C::setFear, &C::fearChanged);
    m_pair = new FieldPair(wants, fears, this);
    // Secrets are a list rather than one text, so they bypass addField and m_fields; their lock,
    // generate and refresh wiring is written out separately.
    m_secrets = new StudioTokens({.field = DraftField::protagonistSecrets,
                                  .prompt = tr("Add a secret"),
                                  .tokens = [draft] { return QStringList(draft->protagonist()->secrets()); },
                                  .setTokens = [draft](const QStringList& list) {
                                      draft->protagonist()->setSecrets(list);
                                  }},
                                 this);

    // The role field and its suggestions share a stack of their own, so that Spacing::row applies
    // between them and Spacing::inset between the column's entries.
    auto* roleStack = new QVBoxLayout;
    roleStack->setContentsMargins(0, 0, 0, 0);
    roleStack->setSpacing(Spacing::row);
    roleStack->addWidget(role);
    roleStack->addWidget(m_roles);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::inset);
    m_column->addWidget(age);
    m_column->addLayout(roleStack);
    m_column->addWidget(appearance);
    m_column->addWidget(nature);
    m_column->addWidget(history);
    m_column->addWidget(m_pair);
    m_column->addWidget(m_secrets);

    connect(m_secrets, &StudioTokens::lockClicked, this, [this] {
        m_context.draft->toggleLock(DraftField::protagonistSecrets);
        m_context.changed();
    });
    connect(m_secrets, &StudioTokens::generateClicked, this,
            [this] { m_context.write({DraftField::protagonistSecrets}); });
    connect(draft, &StoryDraft::protagonistChanged, this, &CharacterDetailsBlock::bindProtagonist);
    // The draft names its theme, but the theme itself is looked up in the store, so a change on
    // either side can alter the suggestions.
    connect(draft, &StoryDraft::worldThemeChanged, this, &CharacterDetailsBlock::refreshRoles);
    connect(m_context.store, &StoryStore::worldThemesChanged, this, &CharacterDetailsBlock::refreshRoles);
    connect(draft, &StoryDraft::lockedChanged, this, &CharacterDetailsBlock::refreshStates);
    connect(m_context.store, &StoryStore::draftingFieldsChanged, this, &CharacterDetailsBlock::refreshStates);
    // Signals report only later changes, so the first fill is done by hand. m_fields, m_secrets,
    // m_roles and m_column must be set up by now, since bindProtagonist uses all four.
    bindProtagonist();
    refreshStates();
    refreshRoles();
}

// The last three arguments point to a CharacterDraft getter, setter and signal, so one function
// serves every text field. For the age, typing calls setAge, and ageChanged makes refreshTexts
// read age back into the field.
StudioField* CharacterDetailsBlock::addField(DraftField which, const QString& prompt, std::optional<LineRange> lines,
                                             Read read, Write write, Changed changed)
{
    StudioField* field = makeStudioField(
        which, {.prompt = prompt, .lineRange = lines, .face = Fonts::ui(TypeScale::emphasis)},
        this);
    // This entry lets bindProtagonist watch the value and the refresh functions update the field;
    // a field left out would not follow changes made elsewhere.
    m_fields.append({which, field, read, changed});
    StoryDraft* draft = m_context.draft;
    // Typing edits the protagonist of the moment and saves nothing.
    connect(field, &StudioField::textChanged, this,
            [draft, write](const QString& text) { (draft->protagonist().get()->*write)(text); });
    connect(field, &StudioField::lockClicked, this, [this, which] {
        // The lock is flipped before changed() is called, so that call finds the new state.
        m_context.draft->toggleLock(which);
        m_context.changed();
    });
    connect(field, &StudioField::generateClicked, this, [this, which] { m_context.write({which}); });
    return field;
}

// Gives null for a field that addField did not make, such as protagonistSecrets, which m_secrets
// handles.
StudioField* CharacterDetailsBlock::field(DraftField which) const
{
    for (const TextField& entry : m_fields)
        if (entry.which == which)
            return entry.field;
    return nullptr;
}

void CharacterDetailsBlock::pickVoice() const
{
    if (m_onPickVoice)
        m_onPickVoice();
}

void CharacterDetailsBlock::bindProtagonist()
{
    // Each run makes nine watches: seven for the text fields, one for the secrets and one for the
    // role suggestions. The old nine go first, or an earlier character that is still alive would
    // keep triggering refreshes here.
    for (const QMetaObject::Connection& watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    CharacterDraft* protagonist = m_context.draft->protagonist().get();
    for (const TextField& entry : std::as_const(m_fields))
        m_watches.append(connect(protagonist, entry.changed, this, &CharacterDetailsBlock::refreshTexts));
    m_watches.append(connect(protagonist, &CharacterDraft::secretsChanged, m_secrets, &StudioTokens::refresh));
    // roleChanged has two listeners: the role field's entry above runs refreshTexts, and this one
    // updates the suggestions.
    m_watches.append(connect(protagonist, &CharacterDraft::roleChanged, m_roles, &WorldSuggestions::refresh));
    // The watches report nothing about values the new character already holds, so these are pulled
    // in now.
    refreshTexts();
    m_secrets->refresh();
    m_roles->refresh();

    // The voice section follows the new protagonist in place, open or closed.
    if (!m_context.content)
        return;
    if (m_voice) {
        m_voice->setCharacter(m_context.draft->protagonist());
        return;
    }
    // Built once and only pointed at another character afterwards. The other widgets are in the
    // column by then, so the section lands at the bottom.
    m_voice = new VoiceSection(*m_context.content, m_context.draft->protagonist(), [this] { pickVoice(); }, this);
    m_column->addWidget(m_voice);
}

// A change to one value rewrites all the texts, so the same function serves a single edit and a
// whole new character.
void CharacterDetailsBlock::refreshTexts()
{
    const CharacterDraft* protagonist = m_context.draft->protagonist().get();
    for (const TextField& entry : std::as_const(m_fields))
        showText(entry.field, (protagonist->*entry.read)());
}

void CharacterDetailsBlock::refreshStates()
{
    for (const TextField& entry : std::as_const(m_fields))
        followFieldState(entry.field, entry.which, m_context);
    followFieldState(m_secrets, DraftField::protagonistSecrets, m_context);
}

void CharacterDetailsBlock::refreshRoles()
{
    // When the store has no theme for the draft's choice, the options become empty instead of
    // staying those of an earlier theme; worldThemesChanged runs this again when the store's
    // themes change.
    const std::optional<HostAPI::WorldTheme> theme = m_context.store->worldTheme(m_context.draft->worldTheme());
    m_roles->setOptions(theme ? QStringList(theme->archetypes) : QStringList());
    m_roles->refresh();
}
