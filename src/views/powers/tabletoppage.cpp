/*
 * Edits a story's character sheets and rolls its dice against a working copy, m_game, which stays
 * apart from the saved sheets until Save. Edits go through setGame, which files the unsaved state
 * with the store, marks the recovery copy as changed and redraws the page with refresh. Turning
 * the mode on or off, saving and rolling are coroutines that send a change through the store,
 * guarded by m_busy, and take up the saved state only if the working copy did not change
 * meanwhile. The store's storyChanged signal brings in changes from outside. The working copy is
 * set up at the first showing, not in the constructor.
 */
#include "powers/tabletoppage.h"

#include "announcer.h"
#include "common/hostcall.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "storyclient.h"
#include "clickguard.h"
#include "inklabel.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "fonts.h"
#include "inkfield.h"
#include "kit.h"
#include "powers/charactersheeteditor.h"
#include "powers/powertask.h"
#include "powers/tabletoprules.h"
#include "prose.h"
#include "readercontracts.h"
#include "settingscontracts.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "wraprow.h"
#include "picker.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <QPointer>

#include <memory>

namespace {

// The working sheets' recovery copy, with the saved sheets they were made from.
struct SheetsCopy {
    // The working state as edited, and the half that firstLoad puts back on the page.
    Domain::GameState game;
    // The saved state the edits started from. It becomes the session's baseline again when the
    // copy is restored, and a copy without it is passed over by firstLoad.
    std::optional<Domain::GameState> opened;

    static constexpr auto wireFields()
    {
        using T = SheetsCopy;
        // "opened" is optional on the wire, so its absence has to be checked before use, as
        // firstLoad does.
        return wire::fields(wire::required("game", &T::game), wire::optional("opened", &T::opened));
    }
};

// Sheets compare by the sheets alone: a roll made elsewhere changes no sheet.
bool sameSheets(const Domain::GameState& a, const Domain::GameState& b)
{
    return a.sheets == b.sheets;
}

} // namespace

namespace {

// Shared by the two "Save sheets" buttons; refresh moves it to the one in use, so a lookup by name
// finds a single button.
const QString saveName = QStringLiteral("game.save");

// A labelled picker: a small heading over the kit's picker.
QWidget* pickerBox(const QString& label, QComboBox* picker, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);
    column->addWidget(new SectionLabel(label, Ink::muted, box));
    // The picker arrives without a parent and belongs to the box from here on. Its accessible name
    // is set apart, as the heading is only a separate label to assistive tools.
    picker->setParent(box);
    picker->setAccessibleName(label);
    picker->setMinimumWidth(200);
    column->addWidget(picker, 0, Qt::AlignLeft);
    return box;
}

void dropWidget(QWidget* widget)
{
    // Out of the tree at once, so names are only found on what is shown.
    widget->hide();
    widget->setParent(nullptr);
    // Deletion waits for the event loop, because the widget may be the one whose signal is still
    // being handled further up the call stack.
    widget->deleteLater();
}

// A roll as its result reads: the total, then what was at stake.
QString spokenResult(const Domain::GameRoll& roll)
{
    // A total of 17 with the title "Climb" reads "17, Climb". The row's accessible name and the
    // announcement after a roll both come from here, so they agree.
    return QString::number(roll.total) + QStringLiteral(", ") + Tabletop::rollTitle(roll);
}

} // namespace


// Builds the widgets once and wires them; what they show is set by refresh. m_loaded is still
// false here, so nothing done in the constructor can file a draft or a recovery copy.
TabletopPage::TabletopPage(PowersContext context, QWidget* parent)
    : AuthorPage(parent), m_context(std::move(context))
{
    m_heading = new AuthorHeading(QStringLiteral("Character sheets & dice"), QString());
    add(m_heading);

    m_activeBox = new QWidget;
    // Named, as the focus may rest on it when a button it holds is disabled
    // under the reader's key ("Save sheets" once saved).
    m_activeBox->setAccessibleName(QStringLiteral("Character sheets & dice"));
    auto* active = new QVBoxLayout(m_activeBox);
    active->setContentsMargins(0, 0, 0, 0);
    active->setSpacing(22);

    // The sheets.
    m_character = new Picker;
    m_character->setObjectName(QStringLiteral("game.character"));
    m_characterBox = pickerBox(QStringLiteral("Character"), m_character, m_activeBox);
    active->addWidget(m_characterBox);
    auto* addCharacter = EmberButton::quiet(QStringLiteral("Add character"), m_activeBox,
                                            QStringLiteral("game.addCharacter"));
    active->addWidget(addCharacter, 0, Qt::AlignLeft);
    m_editorSlot = new QVBoxLayout;
    m_editorSlot->setContentsMargins(0, 0, 0, 0);
    active->addLayout(m_editorSlot);
    m_sheetActions = new QWidget(m_activeBox);
    m_actionRow = new WrapRow(10, 8, m_sheetActions);
    m_save = EmberButton::primary(QStringLiteral("Save sheets"), m_sheetActions, saveName);
    m_reload = EmberButton::quiet(QStringLiteral("Reload saved sheets"), m_sheetActions,
                                  QStringLiteral("game.reload"));
    m_removeCharacter = EmberButton::quiet(QStringLiteral("Remove character"), m_sheetActions,
                                           QStringLiteral("game.removeCharacter"));
    m_actionRow->addWidget(m_save);
    m_actionRow->addWidget(m_reload);
    m_actionRow->addWidget(m_removeCharacter);
    active->addWidget(m_sheetActions);
    m_emptyBox = new QWidget(m_activeBox);
    m_emptyLayout = new QVBoxLayout(m_emptyBox);
    m_emptyLayout->setContentsMargins(0, 0, 0, 0);
    m_emptyLayout->setSpacing(Spacing::inset);
    m_emptyLayout->addWidget(new EmptyState({.title = QStringLiteral("Give a character a sheet to start with."),
                                             .identifier = QStringLiteral("tabletop.empty")},
                                            m_emptyBox));
    // Starts without an object name; refresh gives it the shared one while there are no sheets.
    m_saveEmpty = EmberButton::primary(QStringLiteral("Save sheets"), m_emptyBox, QString());
    m_emptyLayout->addWidget(m_saveEmpty, 0, Qt::AlignLeft);
    active->addWidget(m_emptyBox);
    active->addWidget(new Rule(0, m_activeBox));

    // The dice.
    auto* dice = new QVBoxLayout;
    dice->setSpacing(Spacing::block);
    dice->addWidget(new InkLabel(QStringLiteral("Roll the dice"), Prose::proseFont(24), Ink::prose,
                                 m_activeBox));
    m_dice = new InkField(QStringLiteral("Dice"), QStringLiteral("d20 or 2d6+1"), std::nullopt,
                          QStringLiteral("game.dice"), m_activeBox);
    m_dice->setText(QStringLiteral("d20"));
    dice->addWidget(m_dice);
    m_target = new InkField(QStringLiteral("Meet or beat"), QStringLiteral("Optional"), std::nullopt,
                            QStringLiteral("game.target"), m_activeBox);
    dice->addWidget(m_target);
    m_modifier = new Picker;
    m_modifier->setObjectName(QStringLiteral("game.attribute"));
    dice->addWidget(pickerBox(QStringLiteral("Use a saved modifier"), m_modifier, m_activeBox));
    m_purpose = new InkField(QStringLiteral("What is at stake?"), QStringLiteral("Optional"), std::nullopt,
                             QStringLiteral("game.purpose"), m_activeBox);
    dice->addWidget(m_purpose);
    m_roll = EmberButton::primary(QStringLiteral("Roll"), m_activeBox, QStringLiteral("game.roll"));
    // A double-click on Roll rolls once.
    ClickGuard::guard(m_roll);
    dice->addWidget(m_roll, 0, Qt::AlignLeft);
    m_rollNote = new InkLabel(QStringLiteral("Save the sheet before using its modifiers."),
                              Fonts::ui(TypeScale::note), Ink::muted, m_activeBox);
    m_rollNote->setWordWrap(true);
    dice->addWidget(m_rollNote);
    m_rolls = new QVBoxLayout;
    m_rolls->setSpacing(Spacing::inset);
    dice->addLayout(m_rolls);
    active->addLayout(dice);
    active->addWidget(new Rule(0, m_activeBox));
    m_disable = EmberButton::quiet(QStringLiteral("Turn off Tabletop"), m_activeBox,
                                   QStringLiteral("game.disable"));
    active->addWidget(m_disable, 0, Qt::AlignLeft);
    add(m_activeBox);

    m_enable = EmberButton::primary(QStringLiteral("Turn on Tabletop"), nullptr,
                                    QStringLiteral("game.enable"));
    add(m_enable);
    column()->setAlignment(m_enable, Qt::AlignLeft);
    m_trouble = new TroubleLine(QStringLiteral("game.error"));
    add(m_trouble);
    m_announcer = std::make_unique<StatusAnnouncer>(this);
    column()->addStretch(1);

    connect(addCharacter, &QAbstractButton::clicked, this, &TabletopPage::addCharacter);
    connect(m_removeCharacter, &QAbstractButton::clicked, this, &TabletopPage::removeCharacter);
    connect(m_reload, &QAbstractButton::clicked, this, &TabletopPage::reload);
    // The returned task is dropped on purpose: a QCoro task starts when called and runs on without
    // its handle.
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    connect(m_saveEmpty, &QAbstractButton::clicked, this, [this] { save(); });
    connect(m_roll, &QAbstractButton::clicked, this, [this] { roll(); });
    connect(m_enable, &QAbstractButton::clicked, this, [this] { turnOn(); });
    connect(m_disable, &QAbstractButton::clicked, this, [this] { turnOff(); });
    // The signal also fires when refreshCharacters fills the picker, so m_updating marks those
    // changes as the page's own. An index of -1 means no choice, as after a clear, and has no
    // sheet to select.
    connect(m_character, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_updating && index >= 0)
            select(m_character->itemData(index).toString());
    });
    connect(m_modifier, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_updating && index >= 0)
            m_attribute = m_modifier->itemData(index).toString();
    });
    if (StoryStore* store = m_context.store; store && !m_context.story) {
        // Kept while the reader edits, after a pause, for a process killed outright.
        m_copy = new RecoveryCopy(
            store->clock(), [this](RecoveryCopy::Told told) { return keepCopy(std::move(told)); }, this);
        // The end of a session does not wait for the pause after the last edit, so the copy is
        // flushed at once.
        connect(store, &StoryStore::sessionEnding, m_copy, &RecoveryCopy::flush);
    }
    if (StoryStore* store = m_context.store) {
        connect(store, &StoryStore::storyChanged, this, &TabletopPage::storyChanged);
        connect(store, &StoryStore::generationChanged, this, &TabletopPage::refreshWriteButtons);
        connect(store, &StoryStore::connectionChanged, this, &TabletopPage::refreshWriteButtons);
    }
    const auto& story = m_context.openStory();
    // The baseline storyChanged compares with. It is taken before the first refresh, so a signal
    // that comes before the page is ever shown already has a story and a state to compare against.
    m_saved = Tabletop::savedGame(story);
    m_storyID = story ? story->id : QString();
    refresh();
}

void TabletopPage::showEvent(QShowEvent* event)
{
    AuthorPage::showEvent(event);
    // Loads at the first showing only. Showing the page again keeps the working copy and the
    // selection as they were.
    if (!m_loaded)
        firstLoad();
}

TabletopPage::~TabletopPage()
{
    // Done in the destructor's body, while the members keepCopy reads (m_game, m_session,
    // m_context) still exist.
    if (m_copy)
        m_copy->flush();
}

// Chooses the working copy for the open story, and runs again when another story opens. An unsaved
// draft held by the store comes first, then a recovery copy that still holds something unsaved,
// then the saved sheets through reload.
void TabletopPage::firstLoad()
{
    const auto& story = m_context.openStory();
    const auto& drafts = m_context.store->readerGameDrafts();
    // Set before any call to setGame, since keepUnsaved and the recovery copy ignore changes while
    // it is false.
    m_loaded = true;
    const Domain::GameState saved = Tabletop::savedGame(story);
    // The baseline for spotting changes made elsewhere, replaced below if a recovery copy is
    // restored.
    m_session.emplace(story ? story->id : QString(), saved, sameSheets);
    // A copy comes back only if its sheets differ both from those it was opened from and from
    // those saved now. Opened with strength 10 and edited to 12, it is restored while the saved
    // sheet says 10 or 11; if the saved sheet already says 12, there is nothing to recover, and
    // reload drops the copy.
    std::optional<SheetsCopy> copy;
    if (story && m_copy)
        copy = m_context.store->draftStore().read<SheetsCopy>(m_context.store->draftIdentity(), story->id,
                                                              DraftEditor::tabletopSheets);
    if (story && drafts.contains(story->id)) {
        const Domain::GameState draft = drafts.value(story->id);
        // The selection is set before setGame, whose refresh looks up the selected sheet to build
        // the editor.
        m_selectedID = draft.sheets.isEmpty() ? QString() : draft.sheets.first().id;
        setGame(draft);
    } else if (copy && copy->opened && !sameSheets(copy->game, *copy->opened) && !sameSheets(copy->game, saved)) {
        // Sheets edited before the app ended: they come back, made against
        // the saved sheets they were edited from, so a Save never goes over
        // sheets changed elsewhere since unseen.
        m_session.emplace(story->id, *copy->opened, sameSheets);
        m_selectedID = copy->game.sheets.isEmpty() ? QString() : copy->game.sheets.first().id;
        setGame(copy->game);
    } else {
        reload();
    }
}

// The writer given to RecoveryCopy. True without a write means there was nothing to keep;
// otherwise the draft store's own answer is returned and told is handed on to it.
bool TabletopPage::keepCopy(std::function<void(bool)> told)
{
    const auto& story = m_context.openStory();
    if (!m_loaded || !story || !m_session)
        return true;
    StoryStore& store = *m_context.store;
    if (!isDirty()) {
        // Edits that were undone by hand leave the page clean, so an earlier copy must not come
        // back at the next start.
        store.draftStore().remove(store.draftIdentity(), story->id, DraftEditor::tabletopSheets);
        return true;
    }
    // The session's baseline is stored beside the edits, not the sheets saved at this moment, so a
    // restored copy still knows what it was made against.
    return store.draftStore().keep(store.draftIdentity(), story->id, DraftEditor::tabletopSheets,
                                   SheetsCopy{.game = m_game, .opened = m_session->opened()}, std::move(told));
}

// Clears both places a copy can be: the helper's own pending state and the draft store's entry for
// this story.
void TabletopPage::dropCopy()
{
    if (m_copy)
        m_copy->drop();
    const auto& story = m_context.openStory();
    if (m_copy && story)
        m_context.store->draftStore().remove(m_context.store->draftIdentity(), story->id,
                                             DraftEditor::tabletopSheets);
}

// Asks the host for the story as it stands now, without changing the working copy or the store's
// story. An empty result means the call failed or no story came back; tells decides whether a
// failure is shown in the trouble line.
QCoro::Task<std::optional<Domain::GameState>> TabletopPage::readSaved(bool tells)
{
    StoryStore* store = m_context.store;
    const std::shared_ptr<StoryClientApi> client = sessionClient(*store);
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::TurnPageResponse>> reading =
        runHostCall(HostCall::Ticket::of(this), client->storyPage(m_storyID, CancelToken()),
                    {.store = store, .tell = [self = QPointer<TabletopPage>(this), tells](const std::exception_ptr& error) {
                         if (self && tells)
                             self->m_trouble->setTrouble(userText(error));
                     }});
    // The page may be gone after this wait. Nothing below reads its members, and callers test
    // their own QPointer before going on.
    const std::optional<HostAPI::TurnPageResponse> page = co_await std::move(reading);
    if (!page || !page->story)
        co_return std::nullopt;
    co_return Tabletop::savedGame(page->story);
}

bool TabletopPage::isActive() const
{
    return Tabletop::isActive(m_context.openStory());
}

bool TabletopPage::isDirty() const
{
    // Worked out afresh each time rather than kept as a flag, so changing a value and then
    // changing it back makes the page clean again. The whole game state is compared here, where
    // sameSheets looks at the sheets alone.
    return !(m_game == Tabletop::savedGame(m_context.openStory()));
}

std::optional<int> TabletopPage::sheetIndex() const
{
    // Empty when no sheet has the selected id, as when there are no sheets at all. Callers check
    // this before indexing into m_game.
    return Tabletop::sheetIndex(m_game, m_selectedID);
}

QSet<QString> TabletopPage::usedRolls() const
{
    return Tabletop::usedRolls(m_context.openStory());
}

// Throws away the working copy in favour of the store's saved state. The selection stays if its
// sheet is still there: with "b" selected and sheets "a" and "c" saved, it moves to "a".
void TabletopPage::reload()
{
    Domain::GameState saved = Tabletop::savedGame(m_context.openStory());
    bool kept = false;
    for (const Domain::CharacterSheet& sheet : saved.sheets)
        kept = kept || sheet.id == m_selectedID;
    if (!kept)
        m_selectedID = saved.sheets.isEmpty() ? QString() : saved.sheets.first().id;
    // Clean against the saved state, so the story's unsaved copy goes with it.
    if (m_session)
        m_session->seen(saved);
    setGame(std::move(saved));
    // Comes after setGame, which has just told the recovery copy of a change; dropped earlier, the
    // copy would be marked as changed again.
    dropCopy();
}

// Adds the sheet to the working copy only; it reaches the host with the next Save.
void TabletopPage::addCharacter()
{
    Domain::GameState game = m_game;
    Domain::CharacterSheet sheet = Tabletop::newSheet(game, m_context.openStory());
    // Selected before setGame, so the refresh inside it opens the new sheet's editor.
    m_selectedID = sheet.id;
    game.sheets.append(std::move(sheet));
    setGame(std::move(game));
}

void TabletopPage::removeCharacter()
{
    const std::optional<int> index = sheetIndex();
    if (!index)
        return;
    Domain::GameState game = m_game;
    game.sheets.removeAt(*index);
    // The first remaining sheet takes over the selection. After the last one goes, the empty id
    // matches no sheet and refreshEditor takes the editor away.
    m_selectedID = game.sheets.isEmpty() ? QString() : game.sheets.first().id;
    setGame(std::move(game));
}

// Only the view changes, so this goes to refresh and not setGame: choosing a sheet is no edit and
// leaves drafts alone.
void TabletopPage::select(const QString& sheetID)
{
    m_selectedID = sheetID;
    refresh();
}

// The way in for a changed working copy. The draft is filed before the redraw, and the recovery
// copy is told only once the page has loaded.
void TabletopPage::setGame(Domain::GameState game)
{
    m_game = std::move(game);
    keepUnsaved();
    if (m_copy && m_loaded)
        m_copy->changed();
    refresh();
}

// Brings the store's drafts, kept by story id, in line with the working copy: a dirty state is put
// in, a clean one taken out. The map is written back only if it changed, so a clean page with no
// draft on file leaves the store untouched.
void TabletopPage::keepUnsaved()
{
    // A stand-in story (still pictures) is not the store's to keep.
    if (!m_loaded || m_context.story)
        return;
    const auto& story = m_context.store->story();
    if (!story)
        return;
    QMap<QString, Domain::GameState> drafts = m_context.store->readerGameDrafts();
    if (isDirty()) {
        if (drafts.contains(story->id) && drafts.value(story->id) == m_game)
            return;
        drafts.insert(story->id, m_game);
    } else if (!drafts.remove(story->id)) {
        return;
    }
    m_context.store->setReaderGameDrafts(std::move(drafts));
}

// Tells two cases apart: another story opened, or new saved sheets for the same one. For anything
// else, such as a new passage, it only redraws.
void TabletopPage::storyChanged()
{
    const auto& story = m_context.openStory();
    const QString storyID = story ? story->id : QString();
    // The old saved state is needed after m_saved is replaced, as it is what shows whether the
    // working copy had edits. If saved went from A to B, a working copy equal to A moves to B, and
    // one that differs from A stays.
    const Domain::GameState before = m_saved;
    m_saved = Tabletop::savedGame(story);
    if (storyID != m_storyID) {
        // Another story: its own sheets, never the last one's working copy.
        m_storyID = storyID;
        if (m_loaded)
            firstLoad();
        else
            refresh();
        return;
    }
    if (m_loaded && !(m_saved == before)) {
        // A clean working copy follows the saved sheets; unsaved edits stay,
        // made against the sheets they were edited from.
        if (m_game == before) {
            // Assigned directly, as the saved state is no edit to put in the recovery copy. The
            // draft and the redraw that setGame would see to follow below.
            m_game = m_saved;
            if (m_session)
                m_session->seen(m_saved);
        }
        keepUnsaved();
    }
    refresh();
}

void TabletopPage::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// What runPowerTask needs from this page: the owner, a way to show it busy, and the line for
// errors.
PowerTask TabletopPage::powerTask()
{
    return {.page = this, .busy = [this](bool busy) { setBusy(busy); }, .line = m_trouble};
}

QCoro::Task<> TabletopPage::turnOn()
{
    return changeMode(true);
}

QCoro::Task<> TabletopPage::turnOff()
{
    return changeMode(false);
}

// Turns the mode on with "tabletop" and off with an empty mode. A second press while busy is
// dropped.
QCoro::Task<> TabletopPage::changeMode(bool on)
{
    if (m_busy)
        co_return;
    // The page can be destroyed during a wait while this coroutine lives on, so its members are
    // used after one only if self still holds.
    QPointer<TabletopPage> self(this);
    m_trouble->setTrouble(QString());
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = runPowerTask(powerTask(), [&]() -> QCoro::Task<> {
        const QString mode = on ? QStringLiteral("tabletop") : QString();
        // The mode is captured by value, so the change does not depend on the locals around it
        // when it runs.
        StoryStore::ReaderChange change = [mode](StoryClientApi& client, Domain::Story story,
                                                  CancelToken cancel) -> QCoro::Task<Domain::Story> {
            HostAPI::UpdateSettingsRequest request;
            request.gameMode = mode;
            co_return co_await client.updateSettings(story.id, std::move(request), std::move(cancel));
        };
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<> changing = m_context.store->changeReader(change);
        co_await std::move(changing);
        if (self && on)
            self->reload();
    });
    co_await std::move(running);
}

// Saves in three steps: read what the host holds and stop if it changed elsewhere, send the
// working copy, and if no good answer came, read again to learn whether the sheets arrived after
// all. Edits made during a wait are never overwritten by the outcome.
QCoro::Task<> TabletopPage::save()
{
    if (m_busy)
        co_return;
    QPointer<TabletopPage> self(this);
    m_trouble->setTrouble(QString());
    // Whether the keyboard is on "Save sheets" and stays there, or goes only
    // where the page sent it as it took the button away; the reader's own
    // move elsewhere meanwhile is left alone.
    const auto keyboardOnSave = std::make_shared<bool>(m_save->hasFocus() || m_saveEmpty->hasFocus());
    // Each way out with the page still alive has to disconnect this, or watchers would pile up
    // with every save. If the page is destroyed, Qt drops the connection with it.
    const QMetaObject::Connection watch =
        connect(qApp, &QApplication::focusChanged, this, [this, keyboardOnSave](QWidget* old, QWidget*) {
            if ((old == m_save || old == m_saveEmpty) && old->isVisible() && old->isEnabled())
                *keyboardOnSave = false;
        });
    if (m_session && m_context.store && !m_context.story) {
        // The saved sheets as the host holds them now: another window may
        // have saved its own since these were opened, or the host may hold
        // these already from an answer that never came.
        setBusy(true);
        // Fixed before the wait, so the verdict is about the sheets as they were when Save was
        // pressed, and later edits can be told from them.
        const Domain::GameState mine = m_game;
        const std::optional<Domain::GameState> now = co_await readSaved(true);
        if (!self)
            co_return;
        // Released before the verdict, as a stop here must leave the buttons usable. The task that
        // sends the sheets is given its own hold on the busy state.
        setBusy(false);
        // The host could not be read, so nothing is sent: without its sheets there is no telling
        // what a save would replace.
        if (!now) {
            disconnect(watch);
            co_return;
        }
        const HostCopy::Now found = m_session->beforeSave(now, mine);
        if (found == HostCopy::Now::changedElsewhere) {
            // Seen now: a second Save saves over them, as the reader chooses.
            m_session->seen(*now);
            m_trouble->setTrouble(QStringLiteral("The sheets were changed elsewhere since you opened them. "
                                                 "Reload saved sheets to use those, or save yours over them."));
            disconnect(watch);
            co_return;
        }
        // The host already has these sheets, so only the store's story needs catching up. The page
        // reloads if nothing was edited during that wait.
        if (found == HostCopy::Now::readersOwn) {
            disconnect(watch);
            co_await m_context.store->refreshStory();
            if (self && self->m_game == mine) {
                self->reload();
            }
            co_return;
        }
    }
    // What went to the host: the working state once the change runs.
    auto sent = std::make_shared<Domain::GameState>(m_game);
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = runPowerTask(powerTask(), [&]() -> QCoro::Task<> {
        StoryStore::ReaderChange change = [self, sent](StoryClientApi& client, Domain::Story story,
                                                      CancelToken cancel) -> QCoro::Task<Domain::Story> {
            // Taken again when the change runs, so edits made since Save was pressed go along with
            // it.
            if (self)
                *sent = self->m_game;
            // The revision comes from the story handed to the change, not from one remembered when
            // Save was pressed.
            co_return co_await client.saveGame(story.id, story.revision, *sent, std::move(cancel));
        };
        QCoro::Task<> changing = m_context.store->changeReader(change);
        co_await std::move(changing);
        // Edits made while the answer was on its way stay, unsaved.
        if (self && self->m_game == *sent)
            self->reload();
    });
    const bool saved = co_await std::move(running);
    if (!self)
        co_return;
    disconnect(watch);
    if (saved) {
        // Still dirty means there were edits while the save was under way. Saying "Sheets saved."
        // would then mislead, so it ends quietly.
        if (isDirty())
            co_return;
        m_announcer->announce(QStringLiteral("Sheets saved."));
        // Saved, "Save sheets" is unavailable (or gone with the empty state's
        // copy): the keyboard it had goes to "Add character" at the head of the
        // sheets shown, not to the page's frame. A guarded button, it lets the
        // second half of a quick double press go by.
        auto* add = findChild<QWidget*>(QStringLiteral("game.addCharacter"));
        if (*keyboardOnSave && add && add->isVisibleTo(window()))
            add->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    if (!m_session || !m_context.store || m_context.story)
        co_return;
    // The answer failed or never came: the host may hold the sheets all the
    // same, and then they are saved, not sent again.
    const std::optional<Domain::GameState> after = co_await readSaved(false);
    // Goes on only if the host's sheets turn out to be the ones sent; otherwise the first error
    // stays and the working copy remains unsaved.
    if (!self || !after || !m_session->tookSent(after, *sent))
        co_return;
    co_await m_context.store->refreshStory();
    if (self) {
        // The save did happen, so the error shown for it no longer holds.
        self->m_trouble->setTrouble(QString());
        if (self->m_game == *sent)
            self->reload();
    }
}

// Rolls on the host and announces the result. The fields are read at the press and copied into the
// change, so typing during the wait does not alter the roll.
QCoro::Task<> TabletopPage::roll()
{
    if (m_busy)
        co_return;
    QPointer<TabletopPage> self(this);
    m_trouble->setTrouble(QString());
    // Compared after the roll: an untouched working copy takes up the new saved state, while one
    // edited meanwhile is left as it is.
    const Domain::GameState started = m_game;
    // The ids known before the roll. With r1 and r2 here and r3, r2, r1 listed afterwards, r3 is
    // the one to announce.
    QSet<QString> before;
    for (const Domain::GameRoll& known : Tabletop::rollsNewestFirst(m_context.openStory()))
        before.insert(known.id);
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = runPowerTask(powerTask(), [&]() -> QCoro::Task<> {
        const std::optional<qint64> target = Tabletop::parseTarget(m_target->text());
        std::optional<QString> sheetID;
        std::optional<QString> attribute;
        // An empty m_attribute is the "Dice only" entry, and then neither sheet nor attribute is
        // sent. With a modifier chosen, the selected sheet's id goes along to say whose it is.
        if (!m_attribute.isEmpty()) {
            attribute = m_attribute;
            if (const std::optional<int> index = sheetIndex())
                sheetID = m_game.sheets[*index].id;
        }
        const QString expression = m_dice->text();
        const QString label = m_purpose->text();
        StoryStore::ReaderChange change = [=](StoryClientApi& client, Domain::Story story, CancelToken cancel) -> QCoro::Task<Domain::Story> {
            HostAPI::RollRequest request{.revision = story.revision,
                                         .expression = expression,
                                         .label = label,
                                         .sheetID = sheetID,
                                         .attribute = attribute,
                                         .target = target};
            co_return co_await client.roll(story.id, std::move(request), std::move(cancel));
        };
        QCoro::Task<> changing = m_context.store->changeReader(change);
        co_await std::move(changing);
        if (self && self->m_game == started)
            self->reload();
    });
    if (!co_await std::move(running) || !self)
        co_return;
    // The result is heard as its row reads.
    for (const Domain::GameRoll& made : Tabletop::rollsNewestFirst(m_context.openStory()))
        if (!before.contains(made.id)) {
            // The list runs from the newest, so the first unknown id is the latest roll, and only
            // that one is spoken even if others arrived too.
            m_announcer->announce(spokenResult(made));
            break;
        }
}

// Asks the store to continue the story with the roll's label and id, then leaves the page if the
// context gives a way to. Whether the roll counts as used is read from the story, not noted here.
void TabletopPage::writeResult(const Domain::GameRoll& roll)
{
    m_context.store->send(Domain::ActionMode::continue_, roll.label, std::nullopt, roll.id);
    if (m_context.leave)
        m_context.leave();
}

// Redraws the whole page from m_game, the open story and m_busy. It is called after every kind of
// change, so the helpers below compare first and rebuild only what differs, which keeps focus and
// half-typed text in place.
void TabletopPage::refresh()
{
    const bool active = isActive();
    m_heading->setNote(active ? QStringLiteral("Edit sheets, roll dice, and write the result into the next passage.")
                              : QStringLiteral("Add character sheets and dice rolls without changing your writing style."));
    m_activeBox->setVisible(active);
    m_enable->setVisible(!active);

    refreshCharacters();
    refreshEditor();
    const bool hasSheets = !m_game.sheets.isEmpty();
    const bool dirty = isDirty();
    m_sheetActions->setVisible(hasSheets);
    m_emptyBox->setVisible(!hasSheets);
    // One "Save sheets" answers to the name: the row's with sheets, the empty state's without.
    m_save->setObjectName(hasSheets ? saveName : QString());
    m_saveEmpty->setObjectName(hasSheets ? QString() : saveName);
    m_save->setText(m_busy ? QStringLiteral("Saving…") : QStringLiteral("Save sheets"));
    m_save->setAccessibleName(m_save->text());
    // Busy, the buttons keep the focus and ignore presses: a disabled button
    // would hand the focus, and the reader's next key, to its neighbour.
    m_save->setEnabled(m_busy || dirty);
    m_save->setBusy(m_busy);
    m_saveEmpty->setBusy(m_busy);
    m_enable->setBusy(m_busy);
    m_disable->setBusy(m_busy);
    m_reload->setVisible(dirty);
    // Without sheets there is something to save only when the saved state differs, as after
    // removing the last saved character.
    m_saveEmpty->setVisible(dirty);

    refreshModifiers();
    m_roll->setText(m_busy ? QStringLiteral("Rolling…") : QStringLiteral("Roll"));
    m_roll->setAccessibleName(m_roll->text());
    // Off while there are unsaved edits, even for plain dice, and the note below the button says
    // why.
    m_roll->setEnabled(!dirty);
    m_roll->setBusy(m_busy);
    m_rollNote->setVisible(dirty);
    refreshRolls();
    // Rows and the sheet editor are made as they come: Tab still goes down the page.
    Kit::orderTabsByLayout(m_activeBox);
}

// Keeps the character picker in step with the sheets, matching by id because names can change or
// repeat.
void TabletopPage::refreshCharacters()
{
    m_characterBox->setVisible(!m_game.sheets.isEmpty());
    // Held until the index is set below, so filling the picker does not call select and start
    // another refresh.
    m_updating = true;
    bool same = m_character->count() == m_game.sheets.size();
    for (int i = 0; same && i < m_game.sheets.size(); ++i)
        same = m_character->itemData(i).toString() == m_game.sheets[i].id;
    if (!same) {
        m_character->clear();
        for (const Domain::CharacterSheet& sheet : m_game.sheets)
            m_character->addItem(sheet.name, sheet.id);
    } else {
        // Same sheets in the same order: only changed names are rewritten. Typing in a name field
        // would otherwise rebuild the list at each change.
        for (int i = 0; i < m_game.sheets.size(); ++i)
            if (m_character->itemText(i) != m_game.sheets[i].name)
                m_character->setItemText(i, m_game.sheets[i].name);
    }
    int current = -1;
    for (int i = 0; i < m_game.sheets.size(); ++i)
        if (m_game.sheets[i].id == m_selectedID) {
            current = i;
            break;
        }
    m_character->setCurrentIndex(current);
    m_updating = false;
}

// Keeps one editor, for the selected sheet. The same sheet updates it in place, another sheet
// replaces it, and no sheet removes it.
void TabletopPage::refreshEditor()
{
    const std::optional<int> index = sheetIndex();
    if (!index) {
        if (m_editor)
            dropWidget(m_editor);
        // Cleared along with the id, as the dropped editor is about to be deleted and must not be
        // reached by the next refresh.
        m_editor = nullptr;
        m_editorID.clear();
        return;
    }
    const Domain::CharacterSheet& sheet = m_game.sheets[*index];
    if (m_editor && m_editorID == sheet.id) {
        // Reused because this refresh often comes from the editor's own change; a new one would
        // take the cursor away in the middle of typing.
        m_editor->setSheet(sheet);
        return;
    }
    if (m_editor)
        dropWidget(m_editor);
    m_editor = new CharacterSheetEditor(sheet, m_activeBox);
    m_editorID = sheet.id;
    m_editorSlot->addWidget(m_editor);
    connect(m_editor, &CharacterSheetEditor::sheetChanged, this, [this](const Domain::CharacterSheet& edited) {
        // Looked up when the signal comes, not when it was connected, as sheets may have been
        // added or removed since. A signal from an editor whose sheet is no longer selected is
        // ignored.
        const std::optional<int> at = sheetIndex();
        if (!at || m_game.sheets[*at].id != edited.id)
            return;
        Domain::GameState game = m_game;
        game.sheets[*at] = edited;
        setGame(std::move(game));
    });
}

void TabletopPage::refreshModifiers()
{
    // The first entry carries an empty value, which matches an empty m_attribute, so a page with
    // no modifier chosen shows "Dice only".
    QList<QPair<QString, QString>> entries{{QStringLiteral("Dice only"), QString()}};
    if (const std::optional<int> index = sheetIndex())
        for (const Domain::GameAttribute& attribute : m_game.sheets[*index].attributes)
            entries.append({Tabletop::modifierEntry(attribute), attribute.name});
    m_updating = true;
    bool same = m_modifier->count() == entries.size();
    // Text and value both count: a bonus raised from 2 to 3 keeps the attribute's name but may
    // change its text, and then the list is rebuilt.
    for (int i = 0; same && i < entries.size(); ++i)
        same = m_modifier->itemText(i) == entries[i].first && m_modifier->itemData(i).toString() == entries[i].second;
    if (!same) {
        m_modifier->clear();
        for (const auto& [text, value] : entries)
            m_modifier->addItem(text, value);
    }
    // Looked up by value, so the chosen modifier stays chosen when its position moves.
    int current = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].second == m_attribute) {
            current = i;
            break;
        }
    m_modifier->setCurrentIndex(current);
    m_updating = false;
}

// Rebuilds the rows of rolls only when the rolls or the used ones changed; otherwise just the
// buttons' state is brought up to date.
void TabletopPage::refreshRolls()
{
    const auto& story = m_context.openStory();
    const QList<Domain::GameRoll> rolls = Tabletop::rollsNewestFirst(story);
    const QSet<QString> used = usedRolls();
    if (rolls == m_shownRolls && used == m_shownUsed) {
        refreshWriteButtons();
        return;
    }
    m_shownRolls = rolls;
    m_shownUsed = used;
    // Emptied before the rows go, so refreshWriteButtons never meets a button from a dropped row.
    m_writeButtons.clear();
    while (QLayoutItem* item = m_rolls->takeAt(0)) {
        if (QWidget* w = item->widget())
            dropWidget(w);
        // takeAt hands over the layout item, which is separate from its widget: the widget goes
        // through dropWidget, the item is deleted here.
        delete item;
    }
    for (const Domain::GameRoll& roll : rolls) {
        auto* row = new QWidget(m_activeBox);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing::row);
        auto* result = new QWidget(row);
        result->setObjectName(QStringLiteral("game.result.") + roll.id);
        auto* line = new QHBoxLayout(result);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Spacing::inset);
        auto* total =
            new InkLabel(QString::number(roll.total), Fonts::mono(38), Ink::ember, result);
        line->addWidget(total, 0, Qt::AlignVCenter);
        auto* words = new QVBoxLayout;
        words->setSpacing(3);
        auto* title =
            new InkLabel(Tabletop::rollTitle(roll),
                         Fonts::ui(TypeScale::emphasis, Fonts::Weight::medium), Ink::prose, result);
        title->setWordWrap(true);
        words->addWidget(title);
        words->addWidget(
            new InkLabel(Tabletop::diceLine(roll), Fonts::ui(TypeScale::note), Ink::muted, result));
        // Without a target there was nothing to meet or beat, so there is no outcome to show.
        if (roll.target)
            words->addWidget(new InkLabel(Tabletop::outcomeLine(roll), Fonts::ui(TypeScale::note),
                                          Ink::proseDim, result));
        line->addLayout(words, 1);
        // The whole result carries one name, the same words that were announced when the roll was
        // made.
        result->setAccessibleName(spokenResult(roll));
        column->addWidget(result);
        if (used.contains(roll.id)) {
            column->addWidget(new InkLabel(QStringLiteral("Used in a passage"),
                                           Fonts::ui(TypeScale::note), Ink::muted, row));
        } else {
            auto* write = EmberButton::quiet(QStringLiteral("Write the result"), row,
                                             QStringLiteral("game.narrate.") + roll.id);
            // Writes a passage: never on the second click of the press that brought it up.
            ClickGuard::guard(write);
            // The roll is captured by value, since the list being walked is gone by the time of a
            // click.
            connect(write, &QAbstractButton::clicked, this, [this, roll] { writeResult(roll); });
            column->addWidget(write, 0, Qt::AlignLeft);
            m_writeButtons.append({write, roll.id});
        }
        column->addWidget(new Rule(0, row));
        m_rolls->addWidget(row);
    }
    refreshWriteButtons();
}

// Also connected to the store's generation and connection signals, so the buttons follow those
// without redrawing the page.
void TabletopPage::refreshWriteButtons()
{
    const bool ready = m_context.story || m_context.store->connection().isReady();
    const bool enabled = ready && !m_context.isGenerating();
    for (const auto& [button, id] : m_writeButtons)
        if (button)
            button->setEnabled(enabled);
}
