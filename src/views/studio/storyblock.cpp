/*
 * Builds the story-level fields and ties each to its value in the draft. The plain text fields all
 * go through addField, which connects them and records them in m_fields, so the refresh methods
 * can loop over that list; themes and tone suggestions are other widget types and are wired by
 * hand in the constructor. Edits go to the draft, whose signals bring the widgets up to date,
 * while locks and the store's drafting state go through refreshStates. The draft and the store
 * must be set before construction.
 */
#include "studio/storyblock.h"

#include "fonts.h"
#include "spacing.h"
#include "storystore.h"
#include "studio/settingpicker.h"
#include "studio/studiofields.h"
#include "studio/studiotokens.h"
#include "studio/worldsuggestions.h"

#include <QVBoxLayout>

using HostAPI::DraftField;

StoryBlock::StoryBlock(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("create.storyBlock"));
    StoryDraft* draft = m_context.draft;

    // The widgets are made in the order they are shown, because Qt's default tab order follows
    // creation, not the layout. Keep the two in step when adding one.
    StudioField* title = addField(DraftField::title, tr("Leave blank to get one"), std::nullopt, &StoryDraft::title,
                                  &StoryDraft::setTitle, &StoryDraft::titleChanged);
    m_setting = new SettingPicker(m_context, this);
    StudioField* world = addField(DraftField::world, tr("Coastal, late autumn, no magic"), std::nullopt,
                                  &StoryDraft::world, &StoryDraft::setWorld, &StoryDraft::worldChanged);
    StudioField* tone = addField(DraftField::tone, tr("For example: tense, humorous, or matter-of-fact"), std::nullopt,
                                 &StoryDraft::tone, &StoryDraft::setTone, &StoryDraft::toneChanged);
    // A chip writes the tone and saves nothing, like typing.
    m_tones = new WorldSuggestions({.label = tr("Or one of these"),
                                    .identifierRoot = QStringLiteral("create.tones"),
                                    .text = [draft] { return draft->tone(); },
                                    // A chosen suggestion saves, as every choice does.
                                    .setText =
                                        [this, draft](const QString& text) {
                                            draft->setTone(text);
                                            m_context.changed();
                                        }},
                                   this);
    // Each edit hands the whole list to the draft and does not call changed(), so adding a theme
    // saves nothing, like typing.
    m_themes = new StudioTokens({.field = DraftField::themes,
                                 .prompt = tr("Add a theme"),
                                 .tokens = [draft] { return QStringList(draft->themes()); },
                                 .setTokens = [draft](const QStringList& list) { draft->setThemes(list); }},
                                this);
    StudioField* opening = addField(DraftField::openingImage, tr("Describe the first scene."), LineRange{1, 3},
                                    &StoryDraft::openingImage, &StoryDraft::setOpeningImage,
                                    &StoryDraft::openingImageChanged);

    // Tone and its suggestions share an inner layout, so they are spaced as one group within the
    // column.
    auto* toneStack = new QVBoxLayout;
    toneStack->setContentsMargins(0, 0, 0, 0);
    toneStack->setSpacing(Spacing::row);
    toneStack->addWidget(tone);
    toneStack->addWidget(m_tones);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::inset);
    column->addWidget(title);
    column->addWidget(m_setting);
    column->addWidget(world);
    column->addLayout(toneStack);
    column->addWidget(m_themes);
    column->addWidget(opening);

    // The same lock and write wiring that addField gives the text fields, repeated because this
    // widget is not a StudioField.
    connect(m_themes, &StudioTokens::lockClicked, this, [this] {
        m_context.draft->toggleLock(DraftField::themes);
        m_context.changed();
    });
    connect(m_themes, &StudioTokens::generateClicked, this, [this] { m_context.write({DraftField::themes}); });
    connect(draft, &StoryDraft::themesChanged, m_themes, &StudioTokens::refresh);
    connect(draft, &StoryDraft::toneChanged, m_tones, &WorldSuggestions::refresh);
    // The suggestions depend on both the draft's theme id and the store's list of themes, which
    // can change independently, so either one looks them up again.
    connect(draft, &StoryDraft::worldThemeChanged, this, &StoryBlock::refreshTones);
    connect(m_context.store, &StoryStore::worldThemesChanged, this, &StoryBlock::refreshTones);
    connect(draft, &StoryDraft::lockedChanged, this, &StoryBlock::refreshStates);
    connect(m_context.store, &StoryStore::draftingFieldsChanged, this, &StoryBlock::refreshStates);
    // Signals report only later changes, so what the draft and store hold now is shown once by
    // hand.
    refreshTexts();
    refreshStates();
    refreshTones();
}

// Takes the draft's getter, setter and change signal as member pointers, so one body serves each
// text field. For the title these are title, setTitle and titleChanged: typing calls setTitle, and
// titleChanged runs refreshTexts, which reads title again. The three must belong to the same
// value, or the field would show one and edit another. Without lines, the range is passed on as
// nullopt.
StudioField* StoryBlock::addField(DraftField which, const QString& prompt, std::optional<LineRange> lines,
                                  const QString& (StoryDraft::*read)() const,
                                  void (StoryDraft::*write)(const QString&), void (StoryDraft::*changed)())
{
    StudioField* field = makeStudioField(
        which, {.prompt = prompt, .lineRange = lines, .face = Fonts::ui(TypeScale::emphasis)},
        this);
    // From here on refreshTexts, refreshStates and field() can reach the field; one left out of
    // this list would not follow the draft.
    m_fields.append({which, field, read});
    StoryDraft* draft = m_context.draft;
    // Typing edits the draft and saves nothing; holding saves the copy.
    connect(field, &StudioField::textChanged, this, [draft, write](const QString& text) { (draft->*write)(text); });
    connect(field, &StudioField::lockClicked, this, [this, which] {
        // The lock is flipped before changed(), so that the saved copy has the new state.
        m_context.draft->toggleLock(which);
        m_context.changed();
    });
    connect(field, &StudioField::generateClicked, this, [this, which] { m_context.write({which}); });
    connect(draft, changed, this, &StoryBlock::refreshTexts);
    return field;
}

StudioField* StoryBlock::field(DraftField which) const
{
    for (const TextField& entry : m_fields)
        if (entry.which == which)
            return entry.field;
    // Themes end here as well: they live in m_themes, not in m_fields.
    return nullptr;
}

void StoryBlock::refreshTexts()
{
    // A change to one value goes over all the fields, as the slot is not told which it was. Each
    // getter is called through its stored pointer on the current draft.
    for (const TextField& entry : m_fields)
        showText(entry.field, (m_context.draft->*entry.read)());
}

void StoryBlock::refreshStates()
{
    for (const TextField& entry : m_fields)
        followFieldState(entry.field, entry.which, m_context);
    // Themes are not in m_fields, so the loop above misses them.
    followFieldState(m_themes, DraftField::themes, m_context);
}

void StoryBlock::refreshTones()
{
    const std::optional<HostAPI::WorldTheme> theme = m_context.store->worldTheme(m_context.draft->worldTheme());
    // An unknown theme gives an empty list, which clears the suggestions of the theme before it.
    // The options are set before refresh, so that the current tone is compared with the new ones.
    m_tones->setOptions(theme ? QStringList(theme->tones) : QStringList());
    m_tones->refresh();
}
