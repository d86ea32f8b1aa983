/*
 * Builds the studio controls that decide how a story is told and ties them to the draft in both
 * directions. A control's callback writes to the draft and often calls changed() for the recovery
 * copy; the draft's signals then set the controls again, so a value changed elsewhere shows here
 * too. What is visible is worked out separately, from the connection's health, the visuals switch
 * and the developer tools. Showing the block or changing the visuals value queues a request for
 * image capabilities, whose result comes back through the store's signal.
 */
#include "studio/tellingblock.h"

#include "choicegroup.h"
#include "disclosure.h"
#include "inkfield.h"
#include "inspector/charactercontrolpicker.h"
#include "media/imagefrequencypicker.h"
#include "media/imagerunnerpicker.h"
#include "selectchip.h"
#include "settingrow.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "developertools.h"
#include "telling/choicesswitch.h"
#include "telling/passagelengthpicker.h"
#include "telling/writerpicker.h"
#include "toggleswitch.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using Domain::Expression;
using Domain::ImageFrequency;
using Domain::QualityMode;
using Domain::RulesMode;

namespace {
// Chips are created in the order of these tables and later matched to them by index, so the
// building loops and refreshChips must use the same table. A value added here gets its chip
// without further code, but needs its words in the matching text() below.
const RulesMode ruleModes[] = {RulesMode::freeform, RulesMode::gentle, RulesMode::strict};
const Expression expressions[] = {Expression::follow, Expression::restrained, Expression::explicit_};
const QualityMode qualities[] = {QualityMode::immersive, QualityMode::studio};

struct ChipText {
    QString title;
    QString detail;
};

// The switch has no default, so compilers that check enum switches can point out a mode left out;
// the empty text after it serves a value outside those listed.
ChipText text(RulesMode mode)
{
    switch (mode) {
    case RulesMode::freeform: return {QObject::tr("Freeform"), QObject::tr("anything goes")};
    case RulesMode::gentle: return {QObject::tr("Gentle"), QObject::tr("choices have consequences")};
    case RulesMode::strict: return {QObject::tr("Strict"), QObject::tr("you can fail")};
    }
    return {};
}

ChipText text(Expression expression)
{
    switch (expression) {
    case Expression::follow: return {QObject::tr("Follows the story"), QObject::tr("matches the story so far")};
    case Expression::restrained: return {QObject::tr("Restrained"), QObject::tr("implied, not shown")};
    case Expression::explicit_: return {QObject::tr("Explicit"), QObject::tr("shown in full")};
    }
    return {};
}

ChipText text(QualityMode quality)
{
    switch (quality) {
    case QualityMode::immersive: return {QObject::tr("Immersive"), QObject::tr("prose only")};
    case QualityMode::studio: return {QObject::tr("Studio"), QObject::tr("models, tokens, advisor notes")};
    }
    return {};
}

// A chip that takes the column's width, its text at the leading edge.
SelectChip* wideChip(const ChipText& text, QWidget* parent)
{
    auto* chip = new SelectChip({.title = text.title, .detail = text.detail}, parent);
    chip->setSizePolicy(QSizePolicy::Expanding, chip->sizePolicy().verticalPolicy());
    return chip;
}

// Passing the box installs the layout on it and gives the box ownership, so callers just add
// widgets.
QVBoxLayout* columnOf(QWidget* box, int spacing)
{
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The list is empty until the host's health is known; the connectionChanged handler hands the
// picker a new one later.
QList<HostAPI::WriterProfile> offeredWriters(const Store::Connection& connection)
{
    const HostAPI::HealthResponse* health = connection.health();
    return health ? health->writers : QList<HostAPI::WriterProfile>();
}
} // namespace

// Depends on nothing but its arguments. With health known, comfyReady true and visuals off,
// `visuals` is true and `images` false: the switch's row stays, so the reader can turn the images
// section on. Without health both are false, while `runner` and `reading` follow `revealed` alone.
TellingBlock::Shown TellingBlock::shown(const Store::Connection& connection, bool visualsEnabled, bool revealed)
{
    const HostAPI::HealthResponse* health = connection.health();
    const bool canDraw = health && health->comfyReady;
    return {.writers = health != nullptr,
            .visuals = canDraw,
            .images = canDraw && visualsEnabled,
            .runner = revealed,
            .reading = revealed};
}

QString TellingBlock::frequencySummary(ImageFrequency frequency)
{
    switch (frequency) {
    case ImageFrequency::off: return tr("Off");
    case ImageFrequency::sparse: return tr("Sparse");
    case ImageFrequency::cinematic: return tr("Cinematic");
    case ImageFrequency::lavish: return tr("Lavish");
    case ImageFrequency::unlimited: return tr("Unlimited");
    }
    return {};
}

// A value other than studio reads as Immersive, unlike the chips, which compare exactly.
QString TellingBlock::readingSummary(QualityMode quality)
{
    return quality == QualityMode::studio ? tr("Studio") : tr("Immersive");
}

// Gives a placeholder only; the draft's imageStyle is not filled from it.
QString TellingBlock::lookPrompt(const QString& worldImageStyle)
{
    return worldImageStyle.isEmpty() ? tr("ink wash, low light, no text") : worldImageStyle;
}

// Builds the controls from top to bottom, connects the signals, then runs each refresh once, so
// the first state comes from the same code as later ones. The context's draft and store must be
// set, as they are used without a check; developer may be null.
TellingBlock::TellingBlock(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    StoryDraft* draft = m_context.draft;
    StoryStore* store = m_context.store;
    QVBoxLayout* column = columnOf(this, 18);

    m_control = new CharacterControlPicker(draft->protagonist()->name(), draft->agency(), this);
    connect(m_control, &CharacterControlPicker::chosen, this, [this](const QString& agency) {
        m_context.draft->setAgency(agency);
        m_context.changed();
    });
    column->addWidget(m_control);

    m_writers = new WriterPicker({.writers = offeredWriters(store->connection()),
                                  .writer = draft->writer(),
                                  .identifier = QStringLiteral("create.writer"),
                                  .choose =
                                      [this](const QString& id) {
                                          m_context.draft->setWriter(id);
                                          m_context.changed();
                                      }},
                                 this);
    column->addWidget(m_writers);

    auto* play = new QWidget(this);
    buildPlay(play);
    column->addWidget(play);

    auto* rules = new QWidget(this);
    QVBoxLayout* rulesColumn = columnOf(rules, 8);
    rulesColumn->addWidget(new SectionLabel(tr("Rules"), Ink::muted, rules));
    auto* rulesGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, rules);
    for (RulesMode mode : ruleModes) {
        SelectChip* chip = wideChip(text(mode), rules);
        rulesColumn->addWidget(chip);
        rulesGroup->add(chip);
        m_rules.append(chip);
        // The mode is captured by value, since the loop variable is gone by the time of a click.
        connect(chip, &QAbstractButton::clicked, this, [this, mode] {
            m_context.draft->setRules(mode);
            m_context.changed();
        });
    }
    column->addWidget(rules);

    auto* expression = new QWidget(this);
    QVBoxLayout* expressionColumn = columnOf(expression, 8);
    expressionColumn->addWidget(new SectionLabel(tr("Expression"), Ink::muted, expression));
    auto* expressionGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, expression);
    for (Expression kind : expressions) {
        SelectChip* chip = wideChip(text(kind), expression);
        // The name comes from the wire value, so it does not change with the interface language.
        chip->setObjectName(QStringLiteral("create.expression.") + wire::rawValue(kind));
        expressionColumn->addWidget(chip);
        expressionGroup->add(chip);
        m_expressions.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, kind] {
            m_context.draft->setExpression(kind);
            m_context.changed();
        });
    }
    column->addWidget(expression);

    m_length = new PassageLengthPicker(draft->responseWords(), false,
                                       [this](int words) {
                                           m_context.draft->setResponseWords(words);
                                           m_context.changed();
                                       },
                                       this);
    column->addWidget(m_length);

    // Visuals follow the switch alone: flipping it saves nothing by itself.
    m_visuals = new ToggleSwitch(draft->visualsEnabled());
    m_visuals->setObjectName(QStringLiteral("create.visuals"));
    m_visuals->setAccessibleName(tr("Visuals"));
    connect(m_visuals, &ToggleSwitch::toggleRequested, this,
            [this](bool on) { m_context.draft->setVisualsEnabled(on); });
    m_visualsRow = new SettingRow(tr("Visuals"), m_visuals, this);
    column->addWidget(m_visualsRow);

    // Each builder creates the section that the line after it adds, so the order within these
    // pairs matters.
    buildImages();
    column->addWidget(m_images);
    buildReading();
    column->addWidget(m_reading);

    connect(draft, &StoryDraft::agencyChanged, this, [this] { m_control->setAgency(m_context.draft->agency()); });
    connect(draft, &StoryDraft::protagonistChanged, this, &TellingBlock::bindProtagonist);
    connect(draft, &StoryDraft::writerChanged, this, [this] { m_writers->setWriter(m_context.draft->writer()); });
    connect(draft, &StoryDraft::choicesChanged, this, [this] { m_choices->setOn(m_context.draft->choices()); });
    for (auto signal : {&StoryDraft::gameModeChanged, &StoryDraft::rulesChanged, &StoryDraft::expressionChanged,
                        &StoryDraft::qualityChanged})
        connect(draft, signal, this, &TellingBlock::refreshChips);
    connect(draft, &StoryDraft::responseWordsChanged, this,
            [this] { m_length->setWords(m_context.draft->responseWords()); });
    // A flip changes which sections show and, when it turns visuals on, may need the capabilities
    // that an earlier ask skipped.
    connect(draft, &StoryDraft::visualsEnabledChanged, this, [this] {
        m_visuals->setOn(m_context.draft->visualsEnabled());
        refreshShown();
        askForCapabilities();
    });
    for (auto signal : {&StoryDraft::imageFrequencyChanged, &StoryDraft::imageStyleChanged,
                        &StoryDraft::worldImageStyleChanged, &StoryDraft::autoIllustrateChanged,
                        &StoryDraft::imageProviderChanged, &StoryDraft::imageWorkflowChanged})
        connect(draft, signal, this, &TellingBlock::refreshImages);
    connect(store, &StoryStore::imageCapabilitiesChanged, this, &TellingBlock::refreshImages);
    // A connection change can bring or take away the health answer, and with it the writers and
    // the image controls.
    connect(store, &StoryStore::connectionChanged, this, [this] {
        m_writers->setWriters(offeredWriters(m_context.store->connection()));
        refreshShown();
    });
    if (m_context.developer)
        connect(m_context.developer, &DeveloperTools::isRevealedChanged, this, &TellingBlock::refreshShown);

    bindProtagonist();
    refreshChips();
    refreshImages();
    refreshShown();
}

void TellingBlock::buildPlay(QWidget* box)
{
    QVBoxLayout* playColumn = columnOf(box, 8);
    playColumn->addWidget(new SectionLabel(tr("Play"), Ink::muted, box));
    m_fiction = new SelectChip({.title = tr("Fiction")}, box);
    m_fiction->setObjectName(QStringLiteral("create.gameMode.fiction"));
    m_tabletop = new SelectChip({.title = tr("Tabletop"), .detail = tr("Adds character sheets and dice.")}, box);
    m_tabletop->setObjectName(QStringLiteral("create.gameMode.tabletop"));
    playColumn->addWidget(m_fiction, 0, Qt::AlignLeft);
    playColumn->addWidget(m_tabletop, 0, Qt::AlignLeft);
    auto* playGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, box);
    playGroup->add(m_fiction);
    playGroup->add(m_tabletop);
    // Fiction is stored as an empty game mode and Tabletop as "tabletop". refreshChips tests for
    // the same two texts, so a change to either must be made there too, or the chip would not
    // light up.
    for (auto [chip, mode] : {std::pair{m_fiction, QString()}, std::pair{m_tabletop, QStringLiteral("tabletop")}}) {
        connect(chip, &QAbstractButton::clicked, this, [this, mode] {
            m_context.draft->setGameMode(mode);
            m_context.changed();
        });
    }
    m_choices = new ChoicesSwitch(m_context.draft->choices(), QStringLiteral("create.choices"),
                                  [this](bool on) {
                                      m_context.draft->setChoices(on);
                                      m_context.changed();
                                  },
                                  box);
    playColumn->addSpacing(Spacing::snug);
    playColumn->addWidget(m_choices);
}

// Fills the section's content first and wraps it in m_images last. The frequency and runner
// callbacks save the recovery copy, while the look and the automatic switch just write to the
// draft.
void TellingBlock::buildImages()
{
    StoryDraft* draft = m_context.draft;
    auto* content = new QWidget;
    QVBoxLayout* imagesColumn = columnOf(content, 14);
    m_frequency = new ImageFrequencyPicker({.frequency = draft->imageFrequency(),
                                            .onChange =
                                                [this](ImageFrequency frequency) {
                                                    m_context.draft->setImageFrequency(frequency);
                                                    m_context.changed();
                                                }},
                                           content);
    imagesColumn->addWidget(m_frequency);

    m_look = new InkField(tr("Look"), lookPrompt(draft->worldImageStyle()), std::nullopt, std::nullopt, content);
    // Set before the connection below, so filling in the starting text does not come back as an
    // edit.
    m_look->setText(draft->imageStyle());
    connect(m_look, &InkField::textChanged, this, [this](const QString& style) { m_context.draft->setImageStyle(style); });
    imagesColumn->addWidget(m_look);

    m_autoIllustrate = new ToggleSwitch(draft->autoIllustrate());
    m_autoIllustrate->setAccessibleName(tr("Add pictures automatically"));
    connect(m_autoIllustrate, &ToggleSwitch::toggleRequested, this,
            [this](bool on) { m_context.draft->setAutoIllustrate(on); });
    imagesColumn->addWidget(new SettingRow(tr("Add pictures automatically"), m_autoIllustrate, content));

    m_runner = new ImageRunnerPicker(
        {.capabilities = m_context.store->imageCapabilities(),
         .provider = draft->imageProvider(),
         .workflow = draft->imageWorkflow(),
         // A new runner starts from the host's own workflow, also when the same runner is picked again.
         .onProvider =
             [this](Domain::ImageProvider provider) {
                 // Both values are set before changed(), so this save can't pair the new runner
                 // with the old workflow.
                 m_context.draft->setImageProvider(provider);
                 m_context.draft->setImageWorkflow(QStringLiteral("auto"));
                 m_context.changed();
             },
         .onWorkflow =
             [this](const QString& workflow) {
                 m_context.draft->setImageWorkflow(workflow);
                 m_context.changed();
             }},
        content);
    imagesColumn->addWidget(m_runner);

    m_images = new Disclosure(tr("Images"), frequencySummary(draft->imageFrequency()), false, content, this);
}

void TellingBlock::buildReading()
{
    auto* content = new QWidget;
    QVBoxLayout* readingColumn = columnOf(content, 8);
    auto* readingGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, content);
    for (QualityMode quality : qualities) {
        SelectChip* chip = wideChip(text(quality), content);
        readingColumn->addWidget(chip);
        readingGroup->add(chip);
        m_readingChips.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, quality] {
            m_context.draft->setQuality(quality);
            m_context.changed();
        });
    }
    m_reading = new Disclosure(tr("Reading"), readingSummary(m_context.draft->quality()), false, content, this);
}

// Follows the name of the current protagonist. The old watch is cut first, otherwise connections
// would pile up with each replacement; on the first call there is none yet and disconnect does
// nothing. The name is also set directly at the end, because a new protagonist sends no signal for
// the name it already has.
void TellingBlock::bindProtagonist()
{
    disconnect(m_nameWatch);
    const StoryDraft::Character& hero = m_context.draft->protagonist();
    m_nameWatch = connect(hero.get(), &CharacterDraft::nameChanged, this,
                          [this] { m_control->setName(m_context.draft->protagonist()->name()); });
    m_control->setName(hero->name());
}

void TellingBlock::refreshChips()
{
    const StoryDraft& draft = *m_context.draft;
    // A play mode the studio does not offer leaves both chips off.
    m_fiction->setOn(draft.gameMode().isEmpty());
    m_tabletop->setOn(draft.gameMode() == QStringLiteral("tabletop"));
    // With gentle rules the chips become off, on, off, following freeform, gentle, strict. The
    // chip count is a valid bound for the table, as the constructor adds one chip for each entry.
    for (int i = 0; i < m_rules.size(); ++i)
        m_rules[i]->setOn(draft.rules() == ruleModes[i]);
    for (int i = 0; i < m_expressions.size(); ++i)
        m_expressions[i]->setOn(draft.expression() == expressions[i]);
    for (int i = 0; i < m_readingChips.size(); ++i)
        m_readingChips[i]->setOn(draft.quality() == qualities[i]);
    m_reading->setSummary(readingSummary(draft.quality()));
}

void TellingBlock::refreshImages()
{
    const StoryDraft& draft = *m_context.draft;
    m_frequency->setFrequency(draft.imageFrequency(), false);
    m_images->setSummary(frequencySummary(draft.imageFrequency()));
    m_look->setPrompt(lookPrompt(draft.worldImageStyle()));
    // Typing in this field reaches the draft and can come back here through imageStyleChanged; by
    // then both texts agree and the field is left alone.
    if (m_look->text() != draft.imageStyle())
        m_look->setText(draft.imageStyle());
    m_autoIllustrate->setOn(draft.autoIllustrate());
    m_runner->setValues(m_context.store->imageCapabilities(), draft.imageProvider(), draft.imageWorkflow(), false);
}

// Applies the answer of shown() to the widgets. The runner picker sits inside the images section,
// so revealing it has no effect on screen until that section is shown and open.
void TellingBlock::refreshShown()
{
    const bool revealed = m_context.developer && m_context.developer->isRevealed();
    const Shown now = shown(m_context.store->connection(), m_context.draft->visualsEnabled(), revealed);
    m_visualsRow->setVisible(now.visuals);
    m_images->setVisible(now.images);
    m_runner->setVisible(now.runner);
    m_reading->setVisible(now.reading);
}

void TellingBlock::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The widget already counts as visible here, so the check in askForCapabilities passes.
    askForCapabilities();
}

void TellingBlock::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Makes a waiting timer stale, so an ask queued just before the block was hidden is not
    // carried out; a later show queues its own.
    ++m_askGeneration;
}

// Lets only the latest ask through: each call raises the counter, and a timer acts only if its
// number is still the current one. If a show makes it 5 and a flip makes it 6, the first timer
// finds 5 against 6 and stops, and the second goes on. The counter rises before the visibility
// check, so a call on a hidden block also cancels a waiting one.
void TellingBlock::askForCapabilities()
{
    const quint64 generation = ++m_askGeneration;
    if (!isVisible())
        return;
    // Starts once the current event is over, so a show and a flip together ask once.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_askGeneration && isVisible())
            capabilitiesTask();
    });
}

// Loads nothing while visuals are off or when the store already has providers. An empty provider
// list does not count as loaded, so the next show or flip may ask again.
QCoro::Task<> TellingBlock::capabilitiesTask()
{
    if (!m_context.draft->visualsEnabled())
        co_return;
    if (!m_context.store->imageCapabilities().providers.isEmpty())
        co_return;
    const QPointer<StoryStore> store(m_context.store);
    // The block reads nothing back: the runner picker follows the store.
    co_await store->loadImageCapabilities();
}
