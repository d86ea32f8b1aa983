/*
 * Lists the open story's saved points and lets the reader save, restore, branch from one or undo
 * the last change. Each showing of the page starts load(), which fills m_places; refresh() and
 * rebuildList() draw the page from that. The four actions go through act(), which lets one run at
 * a time, tells a failure on the problem line and reads the list again after a success. m_showing
 * ties a read to the current showing, so an answer that comes after hiding is dropped.
 */
#include "powers/savedplacespage.h"

#include "inklabel.h"
#include "common/plainmessagebox.h"
#include "common/smallspinner.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "fonts.h"
#include "inkfield.h"
#include "powers/powertask.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "wraplabel.h"
#include "wraprow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

SavedPlacesPage::SavedPlacesPage(PowersContext context, QWidget* parent)
    : AuthorPage(parent), m_context(std::move(context))
{
    add(new AuthorHeading(
        QStringLiteral("Saved points"),
        QStringLiteral("Save the current state before trying a different direction.")));
    m_name = new InkField(QStringLiteral("Point name"), QStringLiteral("Before the interview"),
                          std::nullopt, QStringLiteral("places.name"));
    add(m_name);
    m_save = EmberButton::primary(QStringLiteral("Save point"));
    m_save->setObjectName(QStringLiteral("places.save"));
    add(m_save);
    column()->setAlignment(m_save, Qt::AlignLeft);
    m_undo = EmberButton::quiet(QStringLiteral("Undo the last change"));
    m_undo->setObjectName(QStringLiteral("places.undo"));
    add(m_undo);
    column()->setAlignment(m_undo, Qt::AlignLeft);

    m_loading = new QWidget;
    m_loading->setObjectName(QStringLiteral("places.loading"));
    auto* loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(Spacing::row);
    loadingRow->addWidget(new SmallSpinner(Ink::muted, m_loading));
    loadingRow->addWidget(new InkLabel(QStringLiteral("Loading saved points"),
                                       Fonts::ui(TypeScale::body), Ink::muted, m_loading));
    loadingRow->addStretch(1);
    m_loading->setAccessibleName(QStringLiteral("Loading saved points"));
    add(m_loading);
    // The kit's empty state, as the saved items beside it in the same sheet.
    m_empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 24, 0, 24);
    emptyColumn->addWidget(new EmptyState({.title = QStringLiteral("Saved points and recoverable changes will appear here."),
                                           .identifier = QStringLiteral("places.empty")},
                                          m_empty));
    add(m_empty);
    m_list = new QVBoxLayout;
    m_list->setSpacing(22);
    add(m_list);
    m_trouble = new TroubleLine(QStringLiteral("places.error"));
    add(m_trouble);
    column()->addStretch(1);

    connect(m_save, &QAbstractButton::clicked, this, [this] { savePlace(); });
    connect(m_undo, &QAbstractButton::clicked, this, [this] { undo(); });
    // Save waits while a passage is being generated, so its state has to follow the store's
    // signal.
    if (StoryStore* store = m_context.store)
        connect(store, &StoryStore::generationChanged, this, &SavedPlacesPage::refresh);
    // Both need the widgets above. With m_places still unset they show the loading row and an
    // empty list.
    refresh();
    rebuildList();
}

SavedPlacesPage::~SavedPlacesPage()
{
    // Cancels a read still under way, since destruction need not come with a hide event.
    m_showing.cancel();
}

void SavedPlacesPage::showEvent(QShowEvent* event)
{
    AuthorPage::showEvent(event);
    m_showing.cancel();
    // A cancelled token stays cancelled, so every showing needs a new one. A load from an earlier
    // showing keeps its own copy of the old token and stays cancelled.
    m_showing = CancelToken();
    load();
}

void SavedPlacesPage::hideEvent(QHideEvent* event)
{
    AuthorPage::hideEvent(event);
    m_showing.cancel();
}

QCoro::Task<> SavedPlacesPage::load()
{
    QPointer<SavedPlacesPage> self(this);
    const CancelToken cancel = m_showing;
    StoryStore* store = m_context.store;
    // During this wait the page can go, be hidden, or the store can lose its story, hence the
    // three checks that follow. The story id is read only afterwards.
    co_await store->flushPendingErase();
    if (!self || cancel.isCancelled() || !store->story())
        co_return;
    const QString storyID = store->story()->id;
    // A load cancelled by hiding the page tells nothing.
    const auto tell = [this, cancel](const QString& text) {
        // Using `this` here relies on runPowerTask(), which calls `tell` only while the page
        // exists.
        if (!cancel.isCancelled())
            m_trouble->setTrouble(text);
    };
    // Named, so no temporary of the call lives across the wait.
    // A refused key on the read goes to the store, which signs the reader out.
    QCoro::Task<bool> running = runPowerTask({.page = this, .tell = tell, .store = store}, [&]() -> QCoro::Task<> {
        const std::shared_ptr<StoryClientApi> client = sessionClient(*store);
        auto answer = co_await client->savepoints(storyID, cancel);
        // The page may have gone or been hidden while the host answered. m_places is replaced only
        // past this point, so a failed or dropped read leaves the earlier list standing.
        if (!self || cancel.isCancelled())
            co_return;
        self->m_places = std::move(answer);
        self->refresh();
        self->rebuildList();
    });
    // The work refers to this function's locals by reference, so the frame must stay alive until
    // the task has ended.
    co_await std::move(running);
}

void SavedPlacesPage::refresh()
{
    m_save->setText(m_busy ? QStringLiteral("Saving…") : QStringLiteral("Save point"));
    m_save->setAccessibleName(m_save->text());
    // Only Save looks at generation. Restore and "Create path" stay enabled even while busy; act()
    // ignores their presses then.
    m_save->setEnabled(!m_busy && !m_context.isGenerating());
    m_undo->setVisible(m_places && m_places->undoID.has_value());
    m_undo->setEnabled(!m_busy);
    // m_places unset means not read yet and shows the loading row; set but without savepoints
    // shows the empty state instead.
    m_loading->setVisible(!m_places);
    m_empty->setVisible(m_places && m_places->savepoints.isEmpty());
}

void SavedPlacesPage::rebuildList()
{
    // takeAt() hands over the layout item but not its widget, so both are disposed of here. The
    // widget is hidden at once because its deletion waits for the event loop, and it would
    // otherwise show along with the new rows.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!m_places)
        return;
    for (const Domain::Savepoint& point : m_places->savepoints) {
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("places.point.") + point.id);
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing::group);
        // A point saved without a name is shown as the other lists show an unnamed item.
        const QString name = point.label.trimmed().isEmpty() ? QStringLiteral("Untitled") : point.label;
        auto* label = new WrapLabel(name, Fonts::prose(21), Ink::prose, block);
        label->setObjectName(QStringLiteral("places.label.") + point.id);
        block->setAccessibleName(name);
        column->addWidget(label);
        // A turnCount of 0 reads "Before the first passage", and 3 reads "Through passage 3".
        column->addWidget(new InkLabel(
            point.turnCount == 0 ? QStringLiteral("Before the first passage")
                                 : QStringLiteral("Through passage %1").arg(point.turnCount),
            Fonts::ui(TypeScale::note), Ink::muted, block));
        auto* buttons = new WrapRow(10, 8);
        auto* restore = EmberButton::quiet(QStringLiteral("Restore"), block);
        restore->setObjectName(QStringLiteral("places.restore.") + point.id);
        auto* fork = EmberButton::quiet(QStringLiteral("Create path"), block);
        fork->setObjectName(QStringLiteral("places.fork.") + point.id);
        buttons->addWidget(restore);
        buttons->addWidget(fork);
        column->addLayout(buttons);
        column->addWidget(new Rule(0, block));
        // The point is captured by value, because the next load() replaces m_places and the list
        // this loop refers into.
        connect(restore, &QAbstractButton::clicked, this, [this, point] { confirmRestore(point); });
        connect(fork, &QAbstractButton::clicked, this, [this, point] { createPath(point); });
        m_list->addWidget(block);
    }
}

void SavedPlacesPage::confirmRestore(const Domain::Savepoint& point)
{
    // Holds the point until the box is answered; the finished handler takes it out again.
    m_restoring = point;
    if (m_restoreBox)
        m_restoreBox->deleteLater();
    auto* box = plainMessageBox(
        QMessageBox::Question, QStringLiteral("Restore this saved point?"),
        QStringLiteral("Your current state will be saved so you can undo this restore."), this);
    box->setObjectName(QStringLiteral("places.restore.dialog"));
    QPushButton* confirm = box->addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("places.restore.confirm"));
    // A plain Cancel: the style's stock one carries a red cross.
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setEscapeButton(cancel);
    keepPlain(box);
    m_restoreBox = box;
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        // Emptied whichever button was pressed, so one answer can start at most one restore.
        const auto point = std::exchange(m_restoring, std::nullopt);
        // The pressed button is compared because a message box with custom buttons gives no
        // standard result code to test.
        if (box->clickedButton() == confirm && point)
            restore(*point);
    });
    // Returns at once; the answer comes through the finished signal.
    box->open();
}

QCoro::Task<> SavedPlacesPage::act(std::function<QCoro::Task<>(PowersContext)> work)
{
    // m_busy is set by the busy callback before the work starts and cleared only after the list is
    // reloaded, so a press in between does nothing.
    if (m_busy)
        co_return;
    QPointer<SavedPlacesPage> self(this);
    // A copy, so the work can still reach the store and callbacks if the page goes away meanwhile.
    const PowersContext context = m_context;
    m_trouble->setTrouble(QString());
    // May use `this`, since runPowerTask() checks that the page exists before it ends the busy
    // state.
    const auto busy = [this](bool busy) {
        m_busy = busy;
        refresh();
    };
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = runPowerTask({.page = this, .busy = busy, .line = m_trouble}, [&]() -> QCoro::Task<> {
        // An error thrown here skips the reload and is told on m_trouble. If the page was hidden
        // meanwhile, load() returns without reading the list.
        co_await work(context);
        // The list is read again before the page stops being busy.
        if (self)
            co_await self->load();
    });
    co_await std::move(running);
}

QCoro::Task<> SavedPlacesPage::savePlace()
{
    QPointer<SavedPlacesPage> self(this);
    const QString label = m_name->text();
    // A plain function: the work is handed over before anything waits.
    return act([label, self](PowersContext context) -> QCoro::Task<> {
        co_await context.store->saveReaderPlace(label);
        // The field is cleared only if it still holds the saved name: when "Before the trial" was
        // saved and the reader has since typed something else, the new text stays.
        if (self && self->m_name->text() == label)
            self->m_name->setText(QString());
    });
}

QCoro::Task<> SavedPlacesPage::undo()
{
    // A plain function: the work is handed over before anything waits.
    return act([](PowersContext context) -> QCoro::Task<> {
        // The id and revision sent are those of the story changeReader() passes in, not of one the
        // page read earlier.
        StoryStore::ReaderChange change = [](StoryClientApi& client, Domain::Story story,
                                             CancelToken cancel) -> QCoro::Task<Domain::Story> {
            co_return co_await client.undo(story.id, story.revision, std::move(cancel));
        };
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<> changing = context.store->changeReader(change);
        co_await std::move(changing);
    });
}

QCoro::Task<> SavedPlacesPage::restore(Domain::Savepoint point)
{
    // Only the id is needed, so the work carries that and not the whole point.
    const QString pointID = point.id;
    // A plain function: the work is handed over before anything waits.
    return act([pointID](PowersContext context) -> QCoro::Task<> {
        StoryStore::ReaderChange change =
            [pointID](StoryClientApi& client, Domain::Story story, CancelToken cancel) -> QCoro::Task<Domain::Story> {
            co_return co_await client.restoreSavepoint(story.id, pointID, story.revision, std::move(cancel));
        };
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<> changing = context.store->changeReader(change);
        co_await std::move(changing);
    });
}

QCoro::Task<> SavedPlacesPage::createPath(Domain::Savepoint point)
{
    const QString pointID = point.id;
    // A plain function: the work is handed over before anything waits.
    return act([pointID](PowersContext context) -> QCoro::Task<> {
        // Forks by the saved point alone: the other three arguments stay unset.
        QCoro::Task<QString> forking =
            context.store->forkReaderStory(std::nullopt, std::nullopt, std::nullopt, pointID);

        const QString storyID = co_await std::move(forking);
        // Reached only if the fork succeeded. In the sheet this stores the choice and clears the
        // target, which closes the sheet; having no direction, the choice then opens the new story
        // with its map of paths. The page may be gone afterwards, which act() checks before it
        // reloads.
        if (context.openPath)
            context.openPath(ReaderPathChoice{.storyID = storyID});
    });
}
