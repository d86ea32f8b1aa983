/*
 * Builds the column of settings controls once, then keeps it in step with the story. The
 * constructor adds the controls from top to bottom and ends with refresh and refreshDeveloper,
 * which put the story's values, the busy state and what the connection offers into them. A click
 * leaves m_story alone: it sends a request with one field, and the new value is shown when
 * setStory brings a story that has it. Passage lengths take their own path through a queue shared
 * with a coroutine. The developer panel is the one part built and deleted as it is revealed and
 * hidden.
 */
#include "storysettings/storysettingssections.h"

#include "choicegroup.h"
#include "common/hostcall.h"
#include "developertools.h"
#include "fonts.h"
#include "inklabel.h"
#include "inspector/charactercontrolpicker.h"
#include "selectchip.h"
#include "settingrow.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storysettings/developersection.h"
#include "storysettings/settingschange.h"
#include "storysettings/voicesettingssection.h"
#include "storystore.h"
#include "telling/choicesswitch.h"
#include "telling/passagelengthpicker.h"
#include "telling/writerpicker.h"
#include "theme.h"
#include "toggleswitch.h"
#include "tint.h"

#include <QCoroTask>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Both the value sent when the switch goes on and the one tabletopOn compares with, so the two
// must stay the same string.
const QString tabletopMode = QStringLiteral("tabletop");

// The product's name across the whole column; every click is one tap.
class Colophon final : public QAbstractButton {
public:
    explicit Colophon(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("settings.colophon"));
        setAccessibleName(QStringLiteral("Quillmere"));
        setFont(Fonts::tracked(Fonts::ui(9.5, Fonts::Weight::medium), 1.4));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        // The ink is resolved while painting, so a repaint is all a theme change needs.
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    // The 10 added to the text height is the top inset paintEvent uses. The width is only a
    // starting point, since the size policy lets the button expand.
    QSize sizeHint() const override { return {120, QFontMetrics(font()).height() + 10}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Ink::faint.resolve());
        p.drawText(rect().adjusted(0, 10, 0, 0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("QUILLMERE"));
    }
};

// Makes a request with just one field set, picked by the member pointer. For example,
// one(&HostAPI::UpdateSettingsRequest::choices, true) sets choices and leaves every other field at
// its default.
HostAPI::UpdateSettingsRequest one(auto HostAPI::UpdateSettingsRequest::*field, auto value)
{
    HostAPI::UpdateSettingsRequest request;
    request.*field = std::move(value);
    return request;
}

} // namespace

// Shared by the widget and the running sendLengths task, so it can outlive the widget.
struct StorySettingsSections::LengthQueue {
    // True from the start of a sendLengths task until it finds nothing left to send. sendLength
    // starts a task only while this is false, which keeps it to one task at a time.
    bool inFlight = false;
    // The newest length asked for while a request is running; an older one is overwritten.
    std::optional<int> waiting;
    // The length most recently handed to the store, whatever came of the request.
    std::optional<int> lastSent;
};

namespace {

// Kept alive by the queue it shares, so a length still waiting when the
// sheet closes is sent all the same.
QCoro::Task<> sendLengths(StoryStore* store, std::shared_ptr<StorySettingsSections::LengthQueue> queue, int words);

} // namespace

// All controls must exist before refresh runs, since it uses their pointers unchecked; a new
// control has to be created above the connections at the end. The store is kept by reference and
// must outlive this widget.
StorySettingsSections::StorySettingsSections(StoryStore& store, DeveloperTools* developer, Domain::Story story,
                                             QWidget* parent)
    : QWidget(parent), m_store(store), m_developer(developer), m_story(std::move(story)),
      m_lengthQueue(std::make_shared<LengthQueue>())
{
    setObjectName(QStringLiteral("settings"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(22);
    const Domain::StorySettings& s = m_story.settings;
    // Makes a new divider on each call. The ones that go with the writer, visuals and developer
    // items are kept in members, so they can be hidden along with their item and two dividers
    // never end up next to each other.
    const auto rule = [this] { return new Rule(0, this); };

    m_choices = new ChoicesSwitch(s.choices, QStringLiteral("settings.choices"), [this](bool on) {
        sendSettingsChange(m_store, one(&HostAPI::UpdateSettingsRequest::choices, on));
    }, this);
    addItem(QStringLiteral("choices"), m_choices);
    addItem(QStringLiteral("rule"), rule());

    m_agency = new CharacterControlPicker(m_story.seed.protagonist.name, s.agency, this);
    connect(m_agency, &CharacterControlPicker::chosen, this, [this](const QString& agency) {
        sendSettingsChange(m_store, one(&HostAPI::UpdateSettingsRequest::agency, agency));
    });
    addItem(QStringLiteral("agency"), m_agency);
    addItem(QStringLiteral("rule"), rule());

    // Starts with no writers; refresh fills the list from the connection's health.
    m_writer = new WriterPicker({.writers = {},
                                 .writer = s.writer,
                                 .identifier = QStringLiteral("settings.writer"),
                                 .note = QStringLiteral("A new writer takes over from the next passage. Your story so "
                                                        "far stays as it is."),
                                 .choose =
                                     [this](const QString& id) {
                                         sendSettingsChange(m_store, one(&HostAPI::UpdateSettingsRequest::writer, id));
                                     }},
                                this);
    addItem(QStringLiteral("writer"), m_writer);
    m_writerRule = rule();
    addItem(QStringLiteral("rule"), m_writerRule);

    m_voices = new VoiceSettingsSection(m_store, m_story, this);
    addItem(QStringLiteral("voices"), m_voices);
    addItem(QStringLiteral("rule"), rule());

    m_visuals = switchGroup(QStringLiteral("Visuals"), &m_visualsSwitch, &m_visualsNote, QStringLiteral("settings.visuals"),
                            QStringLiteral("Visuals"), [this](bool on) {
                                sendSettingsChange(m_store, one(&HostAPI::UpdateSettingsRequest::visualsEnabled, on));
                            });
    addItem(QStringLiteral("visuals"), m_visuals);
    m_visualsRule = rule();
    addItem(QStringLiteral("rule"), m_visualsRule);

    using Perspective = Domain::Perspective;
    const QString protagonist = m_story.seed.protagonist.name;
    // The row's index is cast to Perspective here and in refresh, so the rows must stay in the
    // order of the enum's values, counted from 0. The rules and expression rows below depend on
    // their enums in the same way.
    m_perspective = choiceGroup(
        QStringLiteral("Point of view"), &m_perspectiveHeading, m_perspectiveChips,
        {{QStringLiteral("I"), Domain::blurb(Perspective::first, protagonist), QStringLiteral("first")},
         {QStringLiteral("You"), Domain::blurb(Perspective::second, protagonist), QStringLiteral("second")},
         {QStringLiteral("They"), Domain::blurb(Perspective::third, protagonist), QStringLiteral("third")}},
        QStringLiteral("settings.perspective."), [this](int i) {
            sendSettingsChange(m_store, one(&HostAPI::UpdateSettingsRequest::perspective, Perspective(i)));
        });
    addItem(QStringLiteral("perspective"), m_perspective);
    addItem(QStringLiteral("rule"), rule());

    // Lengths go through sendLength instead of sendSettingsChange, so that several quick changes
    // don't each become a request.
    m_length = new PassageLengthPicker(s.responseWords, m_store.isBusy(StoryStore::Busy::settings),
                                       [this](int words) { sendLength(words); }, this);
    addItem(QStringLiteral("length"), m_length);
    addItem(QStringLiteral("rule"), rule());

    // choiceGroup writes its label pointer unconditionally. The Rules and Expression headings
    // aren't changed later, so their pointers are dropped; the labels still belong to their
    // groups.
    SectionLabel* unused = nullptr;
    m_rules = choiceGroup(QStringLiteral("Rules"), &unused, m_rulesChips,
                          {{QStringLiteral("Freeform"), QStringLiteral("anything goes"), QString()},
                           {QStringLiteral("Gentle"), QStringLiteral("choices have consequences"), QString()},
                           {QStringLiteral("Strict"), QStringLiteral("you can fail"), QString()}},
                          QString(), [this](int i) {
                              sendSettingsChange(m_store,
                                                 one(&HostAPI::UpdateSettingsRequest::rules, Domain::RulesMode(i)));
                          });
    addItem(QStringLiteral("rules"), m_rules);
    addItem(QStringLiteral("rule"), rule());

    m_tabletop = new ToggleSwitch(tabletopOn(s.gameMode), this);
    m_tabletop->setObjectName(QStringLiteral("settings.tabletop"));
    connect(m_tabletop, &ToggleSwitch::toggleRequested, this, [this](bool on) {
        // Off is an empty mode, not a missing one.
        sendSettingsChange(m_store, one(&HostAPI::UpdateSettingsRequest::gameMode, on ? tabletopMode : QStringLiteral("")));
    });
    addItem(QStringLiteral("tabletop"), new SettingRow(QStringLiteral("Tabletop"), m_tabletop, this));
    addItem(QStringLiteral("rule"), rule());

    m_expression = choiceGroup(QStringLiteral("Expression"), &unused, m_expressionChips,
                               {{QStringLiteral("Follows the story"), QStringLiteral("matches the story so far"),
                                 QStringLiteral("follow")},
                                {QStringLiteral("Restrained"), QStringLiteral("implied, not shown"),
                                 QStringLiteral("restrained")},
                                {QStringLiteral("Explicit"), QStringLiteral("shown in full"), QStringLiteral("explicit")}},
                               QStringLiteral("settings.expression."), [this](int i) {
                                   sendSettingsChange(m_store, one(&HostAPI::UpdateSettingsRequest::expression,
                                                                   Domain::Expression(i)));
                               });
    addItem(QStringLiteral("expression"), m_expression);
    addItem(QStringLiteral("rule"), rule());

    m_mature = switchGroup(QStringLiteral("Adult range"), &m_matureSwitch, &m_matureNote, QStringLiteral("settings.mature"),
                           QStringLiteral("Adult range"), [this](bool on) {
                               sendSettingsChange(m_store, one(&HostAPI::UpdateSettingsRequest::mature, on));
                           });
    m_matureNote->setObjectName(QStringLiteral("settings.mature.note"));
    addItem(QStringLiteral("mature"), m_mature);

    m_developerRule = rule();
    addItem(QStringLiteral("rule"), m_developerRule);
    // An empty holder keeps the panel's place in the column; refreshDeveloper fills and empties
    // it.
    m_developerHolder = new QWidget(this);
    auto* holder = new QVBoxLayout(m_developerHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    addItem(QStringLiteral("developer"), m_developerHolder);

    m_colophon = new Colophon(this);
    // A tap is only registered here, with the time from the store's clock. The panel itself
    // appears through isRevealedChanged.
    connect(m_colophon, &QAbstractButton::clicked, this, [this] {
        if (m_developer)
            m_developer->registerTap(m_store.clock().now());
    });
    addItem(QStringLiteral("colophon"), m_colophon);
    // Takes up spare height, so the items stay together at the top.
    m_column->addStretch(1);

    // The busy state decides which controls are enabled, and the connection decides whether the
    // writer and visuals items are shown, so a change in either calls for a full refresh.
    connect(&m_store, &StoryStore::busyChanged, this, &StorySettingsSections::refresh);
    connect(&m_store, &StoryStore::connectionChanged, this, &StorySettingsSections::refresh);
    if (m_developer)
        connect(m_developer, &DeveloperTools::isRevealedChanged, this, &StorySettingsSections::refreshDeveloper);
    // The signals above report only later changes, so the first state has to be filled in by hand.
    refresh();
    refreshDeveloper();
}

StorySettingsSections::~StorySettingsSections() = default;

// Records the widget under its name as it is added, which keeps m_items in column order. Names may
// repeat, as "rule" does.
void StorySettingsSections::addItem(const QString& name, QWidget* widget)
{
    m_items.append({name, widget});
    m_column->addWidget(widget);
}

// Asks isHidden rather than isVisible, because a widget inside a sheet that isn't on screen yet is
// not visible even when nothing has hidden it.
QStringList StorySettingsSections::shownItems() const
{
    QStringList names;
    for (const Item& item : m_items)
        if (!item.widget->isHidden())
            names.append(item.name);
    return names;
}

QString StorySettingsSections::visualsNote(bool on)
{
    return on ? QStringLiteral("Pictures are drawn as the story goes.") : QStringLiteral("No pictures anywhere in the app.");
}

QString StorySettingsSections::matureNote(bool on)
{
    return on ? QStringLiteral("Adult scenes may be written as plainly as Expression allows.")
              : QStringLiteral("New passages and pictures stay non-explicit.");
}

bool StorySettingsSections::tabletopOn(const QString& gameMode)
{
    return gameMode == tabletopMode;  // exactly: letter case and spaces count
}

// Builds a heading over a column of chips. Each choice holds a title, a detail and a suffix for
// the object name: the stem "settings.perspective." with "first" gives
// "settings.perspective.first", while an empty stem leaves the chips unnamed. The heading and
// chips are handed back for refresh to update. Chips are appended, so the list must come in empty
// for a chip's position to match the index passed to send.
QWidget* StorySettingsSections::choiceGroup(const QString& heading, SectionLabel** label, QList<SelectChip*>& chips,
                                            const QList<std::tuple<QString, QString, QString>>& choices,
                                            const QString& identifierStem,
                                            std::function<void(int)> send)
{
    auto* group = new QWidget(this);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::row);
    *label = new SectionLabel(heading, Ink::muted, group);
    column->addWidget(*label);
    auto* list = new QVBoxLayout;
    list->setSpacing(Spacing::snug);
    auto* chipGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, group);
    for (int i = 0; i < choices.size(); ++i) {
        const auto& [title, detail, raw] = choices.at(i);
        auto* chip = new SelectChip({.title = title, .detail = detail}, group);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (!identifierStem.isEmpty())
            chip->setObjectName(identifierStem + raw);
        list->addWidget(chip);
        chipGroup->add(chip);
        // Each connection holds its own copy of send and i, since both are gone by the time a chip
        // is clicked.
        connect(chip, &QAbstractButton::clicked, this, [send, i] { send(i); });
        chips.append(chip);
    }
    // The list layout was made without a parent; this hands it to the column.
    column->addLayout(list);
    return group;
}

// Builds a titled switch with a note below it, and hands both back through the pointers. They
// start off and empty, and show nothing of the story until refresh sets them.
QWidget* StorySettingsSections::switchGroup(const QString& title, ToggleSwitch** toggle, InkLabel** note,
                                            const QString& identifier, const QString& accessibleName,
                                            std::function<void(bool)> send)
{
    auto* group = new QWidget(this);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    *toggle = new ToggleSwitch(false, group);
    (*toggle)->setObjectName(identifier);
    (*toggle)->setAccessibleName(accessibleName);
    // The signal carries the state the reader asks for, and send gets it as it is.
    connect(*toggle, &ToggleSwitch::toggleRequested, this, std::move(send));
    column->addWidget(new SettingRow(title, *toggle, group));
    *note = wrapped(new InkLabel(QString(), Fonts::ui(11.5), Ink::muted, group));
    column->addWidget(*note);
    return group;
}

// m_story is replaced first, because everything after it reads the new value. The voices and the
// developer panel are passed the story separately, as refresh doesn't reach them; the panel may
// not exist.
void StorySettingsSections::setStory(Domain::Story story)
{
    m_story = std::move(story);
    m_voices->setStory(m_story);
    if (m_developerSection)
        m_developerSection->setStory(m_story);
    refresh();
}

// Writes the stored values into the controls each time, even if just the busy state changed. A
// control therefore goes back to the story's value when a request ends without bringing a new
// story.
void StorySettingsSections::refresh()
{
    const Domain::StorySettings& s = m_story.settings;
    const bool busy = m_store.isBusy(StoryStore::Busy::settings);
    const Store::Connection& connection = m_store.connection();
    // A connection that isn't ready counts as having no health, which hides the writer and visuals
    // items.
    const HostAPI::HealthResponse* health = connection.isReady() ? connection.health() : nullptr;

    m_choices->setOn(s.choices);
    m_choices->setEnabled(!busy);
    m_agency->setName(m_story.seed.protagonist.name);
    m_agency->setAgency(s.agency);
    m_agency->setEnabled(!busy);

    // With fewer than two writers there is nothing to choose, so the picker and its divider go
    // away together.
    const bool showsWriters = health && health->writers.size() >= 2;
    m_writer->setVisible(showsWriters);
    m_writerRule->setVisible(showsWriters);
    m_writer->setWriters(health ? health->writers : QList<HostAPI::WriterProfile>{});
    m_writer->setWriter(s.writer);
    m_writer->setEnabled(!busy);

    // The switch and note are still updated while hidden, so they are right when the item comes
    // back.
    const bool showsVisuals = health && health->comfyReady;
    m_visuals->setVisible(showsVisuals);
    m_visualsRule->setVisible(showsVisuals);
    m_visualsSwitch->setOn(s.visualsEnabled);
    m_visualsNote->setText(visualsNote(s.visualsEnabled));
    m_visuals->setEnabled(!busy);

    const QString protagonist = m_story.seed.protagonist.name;
    // A story with no point of view set gets the other accent on its heading, and no chip is on.
    m_perspectiveHeading->setAccent(s.perspective ? Tint::heading : Tint::info);
    for (int i = 0; i < m_perspectiveChips.size(); ++i) {
        m_perspectiveChips[i]->setOn(s.perspective == Domain::Perspective(i));
        // The details are worded with the protagonist's name, which a newer story may have
        // changed.
        m_perspectiveChips[i]->setDetail(Domain::blurb(Domain::Perspective(i), protagonist));
    }
    m_perspective->setEnabled(!busy);

    m_length->setWords(s.responseWords);
    // The picker is told about the busy state instead of being disabled from here. A length it
    // passes on while another is in flight waits in the queue.
    m_length->setBusy(busy);

    for (int i = 0; i < m_rulesChips.size(); ++i)
        m_rulesChips[i]->setOn(s.rules == Domain::RulesMode(i));
    m_rules->setEnabled(!busy);

    m_tabletop->setOn(tabletopOn(s.gameMode));

    // A story with no expression set is shown as following the story; nothing is sent to fill the
    // gap.
    const Domain::Expression expression = s.expression.value_or(Domain::Expression::follow);
    for (int i = 0; i < m_expressionChips.size(); ++i)
        m_expressionChips[i]->setOn(expression == Domain::Expression(i));
    m_expression->setEnabled(!busy);

    m_matureSwitch->setOn(s.mature);
    m_matureNote->setText(matureNote(s.mature));
    m_mature->setEnabled(!busy);
}

// Makes the panel exist exactly while the tools are revealed. Missing or destroyed tools count as
// not revealed, since m_developer is then null.
void StorySettingsSections::refreshDeveloper()
{
    const bool revealed = m_developer && m_developer->isRevealed();
    m_developerRule->setVisible(revealed);
    m_developerHolder->setVisible(revealed);
    // Checking for an existing panel keeps a repeated signal from building a second one.
    if (revealed && !m_developerSection) {
        // The callback holds its own guarded pointer, so it does nothing once the tools are gone.
        m_developerSection = new DeveloperSection(m_store, m_story, [developer = m_developer] {
            if (developer)
                developer->hide();
        }, m_developerHolder);
        m_developerHolder->layout()->addWidget(m_developerSection);
    } else if (!revealed && m_developerSection) {
        delete m_developerSection;
        // Cleared so that setStory skips the panel and the next reveal builds a new one from the
        // current story.
        m_developerSection = nullptr;
    }
}

// Sends a length at once, or leaves it for the running task. If 200 is in flight and 300 and then
// 400 are asked for, waiting ends up as 400; the task sends 400 next and 300 is never sent.
void StorySettingsSections::sendLength(int words)
{
    LengthQueue& queue = *m_lengthQueue;
    if (queue.inFlight) {
        queue.waiting = words;
        return;
    }
    // The returned task is dropped, but the coroutine runs on with its own share of the queue.
    sendLengths(&m_store, m_lengthQueue, words);
}

namespace {

QCoro::Task<> sendLengths(StoryStore* store, std::shared_ptr<StorySettingsSections::LengthQueue> queue, int words)
{
    // Set before the first co_await. The coroutine runs up to there inside the call, so the next
    // sendLength already finds a request in flight.
    queue->inFlight = true;
    std::optional<int> next = words;
    while (next) {
        queue->lastSent = *next;
        // Emptied before the wait, so that whatever is found afterwards was asked for during this
        // request.
        queue->waiting.reset();
        // Reported by the store.
        QCoro::Task<std::optional<bool>> applying =
            runHostCall(HostCall::Ticket(), store->apply(one(&HostAPI::UpdateSettingsRequest::responseWords, qint64(*next))));
        co_await std::move(applying);
        next.reset();
        // Compares with the length last sent, not with the story's. If 200 is in flight and the
        // reader goes to 300 and back to 200, nothing more is sent. The result of the request
        // isn't looked at, so this holds after a failure too.
        if (queue->waiting && queue->waiting != queue->lastSent)
            next = queue->waiting;
        // The waiting length has now been either taken or dropped as a repeat.
        queue->waiting.reset();
    }
    // Nothing suspends between the last look at waiting and this line, so no call on the same
    // thread can leave a length behind in the queue.
    queue->inFlight = false;
}

} // namespace
