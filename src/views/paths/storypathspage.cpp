/*
 * Shows story families as a picker, a name search and a tree map, with a preview of one path.
 * Handlers for clicks, typing, folding and loading write their result into m_state and call
 * refresh(), which copies that state out to the widgets. Catalogues arrive through the load()
 * coroutine or ready-made through adopt(). The focus is the story id given to the page, or else
 * the open story; it guides the choice of family and the row that is centred. resizeEvent() sets
 * m_wide, which decides whether a chosen path fills the pane beside the map or goes out as a page
 * through previewPushed.
 */
#include "storypathspage.h"

#include "inklabel.h"
#include "common/plainbutton.h"
#include "common/smallspinner.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "pathmaplayout.h"
#include "pathpreviewpage.h"
#include "pathspieces.h"
#include "pathtreemodel.h"
#include "pathtreeview.h"
#include "retire.h"
#include "scrollpane.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storyclient.h"
#include "storystore.h"
#include "symbolmark.h"
#include "symbols.h"
#include "tint.h"
#include "picker.h"
#include "problemvoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString loadTrouble()
{
    return QStringLiteral("Paths couldn’t be loaded. Nothing has changed.");
}

// Builds the picker's text from title and count: a title of only spaces with one path gives
// "Untitled · 1 path", and "Harbor" with three gives "Harbor · 3 paths". A title that has visible
// text is shown untrimmed.
QString familyLabel(const Domain::PathFamily& family)
{
    // An untitled story reads as it does in every other list.
    const QString title = family.title.trimmed().isEmpty() ? QStringLiteral("Untitled") : family.title;
    return title + QStringLiteral(" · ") + QString::number(family.storyCount) +
           QLatin1Char(' ') +
           (family.storyCount == 1 ? QStringLiteral("path") : QStringLiteral("paths"));
}

QWidget* symbolLabel(const QString& symbol, qreal size, AdaptiveColor color, QWidget* parent)
{
    return new SymbolMark(symbol, size, color, parent);
}

} // namespace

// The page keeps a reference to the store, so the store must outlive it. The widgets are built
// before the first refresh(), which uses them without null checks.
StoryPathsPage::StoryPathsPage(StoryStore& store, std::optional<QString> focusStoryID,
                               std::function<void(QString)> openPath, std::function<void()> close,
                               QWidget* parent)
    : QWidget(parent), m_store(store), m_focusStoryID(std::move(focusStoryID)),
      m_openPath(std::move(openPath)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("paths.page"));
    build();
    // The focus handler runs on later changes only: the first value is seeded silently.
    m_seenFocus = focusID();
    // refresh() runs even when the focus stays put: with an explicit focus id, opening another
    // story changes openID() alone, and the locate button and the tree model still depend on it.
    connect(&m_store, &StoryStore::storyChanged, this, [this] {
        refresh();
        focusChanged();
    });
    refresh();
    load();
}

// The load() coroutine writes to members after its wait, so its ticket is cancelled before they go
// away.
StoryPathsPage::~StoryPathsPage()
{
    m_load.cancel();
}

std::optional<QString> StoryPathsPage::openID() const
{
    const auto& story = m_store.story();
    return story ? std::optional(story->id) : std::nullopt;
}

// An explicit id wins over the open story: with focus "a" and "b" open the result is "a", and with
// no explicit id it is "b". It is empty only when neither exists.
std::optional<QString> StoryPathsPage::focusID() const
{
    return m_focusStoryID ? m_focusStoryID : openID();
}

void StoryPathsPage::setFocusStoryID(std::optional<QString> id)
{
    m_focusStoryID = std::move(id);
    focusChanged();
}

// Compares the resulting focus, not the stored id: with "b" open and no explicit id, setting "b"
// explicitly changes nothing and returns early. The locate count is raised before refresh(), so
// the same pass centres the new target.
void StoryPathsPage::focusChanged()
{
    const auto now = focusID();
    if (now == m_seenFocus)
        return;
    m_seenFocus = now;
    m_state.initializeFamily(now);
    ++m_state.locate;
    refresh();
}

// Creates the page's lasting widgets once and wires their signals. Which of them show, and most of
// the changing text, is left to refresh(); only the preview pane is made and replaced later, in
// refreshPane().
void StoryPathsPage::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(Spacing::margin);

    // Header: glyph, title block, refresh.
    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::group);
    QWidget* glyph = symbolLabel(QStringLiteral("arrow.triangle.branch"), 26, Ink::ember, this);
    glyph->setFixedSize(30, 30);
    header->addWidget(glyph, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    QLabel* title = new InkLabel(QStringLiteral("Every story and its branches."),
                                 Fonts::prose(TypeScale::display), Ink::prose, this);
    title->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(new InkLabel(QStringLiteral("Pick a path to preview it."),
                                   Fonts::ui(TypeScale::note), Ink::muted, this));
    header->addLayout(titles, 1);
    m_refresh = new GlyphButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh paths"),
                                std::nullopt, Ink::muted, this);
    m_refresh->setObjectName(QStringLiteral("paths.refresh"));
    connect(m_refresh, &GlyphButton::triggered, this, &StoryPathsPage::reload);
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    column->addLayout(header);

    // Error notice.
    m_errorNotice = new QWidget(this);
    m_errorNotice->setObjectName(QStringLiteral("paths.error"));
    auto* notice = new QVBoxLayout(m_errorNotice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(Spacing::item);
    m_errorText = new InkLabel(QString(), Fonts::ui(TypeScale::body), Tint::danger, m_errorNotice);
    m_errorText->setWordWrap(true);
    notice->addWidget(m_errorText);
    auto* retry = EmberButton::quiet(QStringLiteral("Try again"), m_errorNotice);
    retry->setObjectName(QStringLiteral("paths.retry"));
    connect(retry, &QAbstractButton::clicked, this, &StoryPathsPage::reload);
    notice->addWidget(retry, 0, Qt::AlignLeft);
    column->addWidget(m_errorNotice);
    // The callback reads the label when it is asked, so the voice keeps no copy of the words that
    // could fall out of step. refresh() finds this object again through ProblemVoice::of().
    new ProblemVoice(m_errorNotice, ProblemVoice::FirstShow::quiet, [this] { return m_errorText->text(); });

    // Holds three pages: loading, empty catalogue, and controls with map. refresh() picks one by
    // pointer, so the order in which they are added doesn't matter.
    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    // Loading.
    m_loadingPage = new QWidget(m_body);
    auto* loading = new QHBoxLayout(m_loadingPage);
    loading->addStretch(1);
    m_loadingRow = new QWidget(m_loadingPage);
    m_loadingRow->setObjectName(QStringLiteral("paths.loading"));
    auto* loadingRow = new QHBoxLayout(m_loadingRow);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->addWidget(new SmallSpinner(Ink::muted, m_loadingRow));
    loadingRow->addWidget(new InkLabel(QStringLiteral("Opening your paths…"),
                                       Fonts::ui(TypeScale::body), Ink::muted, m_loadingRow));
    loading->addWidget(m_loadingRow);
    loading->addStretch(1);
    m_body->addWidget(m_loadingPage);

    // Empty catalogue.
    m_emptyPage = new QWidget(m_body);
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->addStretch(1);
    auto* emptyState = new EmptyState(
        {.title = QStringLiteral("No stories yet"),
         .detail = QStringLiteral("Your stories will appear here. New paths show where you tried a "
                                  "different direction."),
         .identifier = QStringLiteral("paths.empty")},
        m_emptyPage);
    emptyState->setMaximumWidth(380);
    // Centred by the spaces beside it, not by the layout's alignment: an
    // aligned widget gets its preferred width and loses what does not fit.
    auto* emptyRow = new QHBoxLayout;
    // The 1:100:1 stretch gives the text nearly all of a narrow row and centres it in a wide one.
    // In a 600-pixel row it stops at its 380 maximum and the spaces take about 110 each; in a
    // 300-pixel row it gets about 294.
    emptyRow->addStretch(1);
    emptyRow->addWidget(emptyState, 100);
    emptyRow->addStretch(1);
    empty->addLayout(emptyRow);
    empty->addStretch(1);
    m_body->addWidget(m_emptyPage);

    // Controls and map.
    m_contentPage = new QWidget(m_body);
    auto* content = new QVBoxLayout(m_contentPage);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(Spacing::margin);
    m_controls = new QWidget(m_contentPage);
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(Spacing::group);
    auto* familyRow = new QHBoxLayout;
    familyRow->setSpacing(Spacing::group);
    m_picker = new Picker(m_controls);
    m_picker->setObjectName(QStringLiteral("paths.family"));
    m_picker->setAccessibleName(QStringLiteral("Story family"));
    // QComboBox emits activated for the user's choice only, not for setCurrentIndex(), so
    // refresh() can move the picker without choosing a family here.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_state.chooseFamily(m_picker->itemData(index).toString(), focusID());
        refresh();
    });
    familyRow->addWidget(m_picker);
    familyRow->addStretch(1);
    m_locate = EmberButton::quiet(QStringLiteral("Find my path"), m_controls);
    m_locate->setObjectName(QStringLiteral("paths.locate"));
    connect(m_locate, &QAbstractButton::clicked, this, [this] {
        if (m_state.findCurrent(openID()))
            refresh();
    });
    familyRow->addWidget(m_locate);
    controls->addLayout(familyRow);
    m_search = new SearchField(QStringLiteral("Find a path"), QStringLiteral("Search by name"),
                               m_controls);
    m_search->entry()->setObjectName(QStringLiteral("paths.search"));
    connect(m_search, &SearchField::textChanged, this, [this](const QString& text) {
        // refresh() may write the query into the field itself. That echo must not start another
        // change, and text equal to the stored query needs no work.
        if (m_refreshing || text == m_state.query)
            return;
        m_state.query = text;
        refresh();
    });
    // Return only takes the keyboard out of the field.
    connect(m_search->entry(), &QLineEdit::returnPressed, m_search->entry(),
            [this] { m_search->entry()->clearFocus(); });
    controls->addWidget(m_search);
    content->addWidget(m_controls);

    // Nothing found anywhere: the kit's empty state, centred in the page by
    // the spaces around it (an aligned widget would lose what does not fit).
    m_noResults = new QWidget(m_contentPage);
    auto* noResultsColumn = new QVBoxLayout(m_noResults);
    noResultsColumn->setContentsMargins(0, 0, 0, 0);
    noResultsColumn->addStretch(1);
    auto* noResultsRow = new QHBoxLayout;
    noResultsRow->addStretch(1);
    m_noResultsText = new EmptyState({.identifier = QStringLiteral("paths.noResults")}, m_noResults);
    m_noResultsText->setMaximumWidth(380);
    noResultsRow->addWidget(m_noResultsText, 100);
    noResultsRow->addStretch(1);
    noResultsColumn->addLayout(noResultsRow);
    noResultsColumn->addStretch(1);
    content->addWidget(m_noResults, 1);

    m_map = new QWidget(m_contentPage);
    auto* map = new QHBoxLayout(m_map);
    map->setContentsMargins(0, 0, 0, 0);
    map->setSpacing(22);
    auto* treeColumn = new QWidget(m_map);
    auto* tree = new QVBoxLayout(treeColumn);
    tree->setContentsMargins(0, 0, 0, 0);
    tree->setSpacing(Spacing::group);
    auto* treeHeader = new QHBoxLayout;
    m_count = new SectionLabel(QString(), Ink::muted, treeColumn);
    m_count->setObjectName(QStringLiteral("paths.count"));
    treeHeader->addWidget(m_count);
    treeHeader->addStretch(1);
    m_expandAll = plainButton(QStringLiteral("Expand all"), Ink::proseDim,
                              Fonts::ui(TypeScale::note), treeColumn);
    m_expandAll->setObjectName(QStringLiteral("paths.expandAll"));
    connect(m_expandAll, &QPushButton::clicked, this, [this] {
        if (const Domain::PathFamily* family = m_state.family(focusID())) {
            m_state.expandAll(*family);
            refresh();
        }
    });
    treeHeader->addWidget(m_expandAll);
    tree->addLayout(treeHeader);
    m_model = new PathTreeModel(this);
    m_tree = new PathTreeView(m_model, treeColumn);
    DrawnScrollbar::attach(m_tree);
    connect(m_tree, &PathTreeView::foldToggled, this, [this](const QString& id) {
        m_state.toggleFold(id);
        refresh();
    });
    connect(m_tree, &PathTreeView::activatedPath, this, &StoryPathsPage::activate);
    // A row folded away loses its current index, not the page's focused node:
    // it comes back with the row.
    connect(m_tree, &PathTreeView::focusedNodeChanged, this,
            [this](const std::optional<QString>& id) {
                // Updating the model can move the view's current index during refresh(). Taking
                // that as the reader's choice would overwrite the node that refresh() is about to
                // restore.
                if (id && !m_refreshing)
                    m_state.focusedNode = id;
            });
    tree->addWidget(m_tree, 1);
    m_noMatch = new QWidget(treeColumn);
    auto* noMatchColumn = new QVBoxLayout(m_noMatch);
    noMatchColumn->setContentsMargins(18, 18, 18, 18);
    noMatchColumn->addWidget(new EmptyState({.title = QStringLiteral("No paths match that name."),
                                             .identifier = QStringLiteral("paths.noMatch")},
                                            m_noMatch));
    tree->addWidget(m_noMatch);
    m_hint = new InkLabel(
        QStringLiteral("One path so far. Use “Create another path” to try a different direction."),
        Fonts::ui(TypeScale::caption), Ink::muted, treeColumn);
    m_hint->setObjectName(QStringLiteral("paths.hint"));
    m_hint->setWordWrap(true);
    tree->addWidget(m_hint);
    map->addWidget(treeColumn, 1);
    m_paneHolder = new FilledPanel(Ink::sunken, PathPreviewPage::paneRadius, Ink::hairline, m_map);
    auto* holder = new QVBoxLayout(m_paneHolder);
    // One pixel on each side keeps the pane from covering the panel's edge.
    holder->setContentsMargins(1, 1, 1, 1);
    // Equal stretch splits the width evenly between tree and preview. A hidden widget takes no
    // room in a box layout, so without a pane the tree gets the full width.
    map->addWidget(m_paneHolder, 1);
    content->addWidget(m_map, 1);
    m_body->addWidget(m_contentPage);
}

void StoryPathsPage::reload()
{
    ++m_state.reload;
    load();
}

// Fetches the catalogue without clearing the one on show, so during a reload the old map stays up
// and only the refresh button is disabled. The loading page appears only while there is no
// catalogue yet.
QCoro::Task<> StoryPathsPage::load()
{
    // Starting a new run makes any earlier one stale, so a slow old answer can't replace a newer
    // one.
    const HostCall::Ticket ticket = m_load.restart();
    m_state.loading = true;
    m_state.trouble.clear();
    refresh();
    StoryStore& store = m_store;
    // Held by value in the coroutine's frame, so the client stays alive across the wait even if
    // the session lets go of it.
    const std::shared_ptr<StoryClientApi> client = sessionClient(store);
    // Only the newest run of a page still there writes anything, `loading` included.
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::PathCatalog>> catalogCall = runHostCall(ticket, client->pathCatalog(ticket.cancel()),
                             {.store = &store, .tell = [this](const std::exception_ptr&) {
                                  // Failure sets the message and ends the loading state but leaves
                                  // the catalogue alone, which is what the message promises. The
                                  // exception's own text isn't shown.
                                  m_state.trouble = loadTrouble();
                                  m_state.loading = false;
                                  refresh();
                              }});
    std::optional<HostAPI::PathCatalog> catalog = co_await std::move(catalogCall);
    // An empty result means the run failed, which the handler above has dealt with, or no longer
    // counts. In the second case the page may be gone, so no member may be touched here.
    if (!catalog)
        co_return;
    m_state.catalog = std::move(*catalog);
    m_state.initializeFamily(focusID());
    m_state.loading = false;
    refresh();
}

// Takes a catalogue obtained elsewhere in place of a fetched one. The running load is cancelled
// first so it can't overwrite this one later; as a cancelled run doesn't reset `loading`, that is
// done here, and an old error message is cleared too.
void StoryPathsPage::adopt(HostAPI::PathCatalog catalog)
{
    m_load.cancel();
    m_state.catalog = std::move(catalog);
    m_state.initializeFamily(focusID());
    m_state.loading = false;
    m_state.trouble.clear();
    refresh();
}

// In the wide layout the path becomes the selection and refreshPane() shows it. In the narrow one
// a preview page is built and handed over through previewPushed, with the selection unchanged. An
// id outside the shown family has no effect in the narrow case.
void StoryPathsPage::activate(const QString& id)
{
    const Domain::PathFamily* family = m_state.family(focusID());
    if (!family)
        return;
    if (m_wide) {
        m_state.selectedID = id;
        m_state.focusedNode = id;
        refresh();
        // Comes after refresh(), so the model already holds the current rows when the view looks
        // up the id.
        m_tree->setFocusedNode(id);
        return;
    }
    for (const Domain::StoryPath& node : family->nodes) {
        if (node.id != id)
            continue;
        auto* page = new PathPreviewPage({.store = &m_store,
                                          .node = node,
                                          .family = *family,
                                          .currentID = openID(),
                                          .openPath = m_openPath,
                                          .close = m_close,
                                          .selectAncestor = {},
                                          .inNavigation = true},
                                         this);
        // Hidden explicitly so that it doesn't appear on top of this page as an ordinary child;
        // whoever receives the signal decides where it shows. Until it is given another parent,
        // this page owns it.
        page->hide();
        emit previewPushed(page);
        return;
    }
}

void StoryPathsPage::locateTarget()
{
    if (const auto target = focusID())
        m_tree->centre(*target);
}

// Brings the widgets in line with m_state, so callers change the state first and then call this. A
// call made while a pass is running is dropped, not queued. Every way out after m_refreshing is
// set must clear it again, or all later calls would do nothing.
void StoryPathsPage::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_refresh->setEnabled(!m_state.loading);
    // The words first: the notice is heard as it shows.
    m_errorText->setText(m_state.trouble);
    m_errorNotice->setVisible(!m_state.trouble.isEmpty());
    ProblemVoice::of(m_errorNotice)->follow();

    // Stays null while there is no catalogue, when the catalogue is empty, or when the search
    // finds nothing. The steps below then give the model no family, forget the shown one and
    // remove the pane.
    const Domain::PathFamily* family = nullptr;
    if (!m_state.catalog) {
        m_body->setCurrentWidget(m_loadingPage);
        // Only a load under way turns: after a failed first load the notice stands alone.
        m_loadingRow->setVisible(m_state.loading);
    } else if (m_state.catalog->families.isEmpty()) {
        m_body->setCurrentWidget(m_emptyPage);
    } else {
        m_body->setCurrentWidget(m_contentPage);
        m_controls->setVisible(!m_state.singlePath());
        // The picker follows the state; only the reader's choice runs the family change.
        family = m_state.family(focusID());
        QStringList ids;
        for (const Domain::PathFamily& each : m_state.catalog->families)
            ids << each.id;
        QStringList shownIDs;
        for (int i = 0; i < m_picker->count(); ++i)
            shownIDs << m_picker->itemData(i).toString();
        {
            const QSignalBlocker quiet(m_picker);
            // The list is rebuilt only when the families or their order change. Otherwise the
            // texts alone are rewritten, since a title or count can change under the same id:
            // "Harbor · 1 path" may become "Harbor · 2 paths".
            if (ids != shownIDs || m_picker->count() != m_state.catalog->families.size()) {
                m_picker->clear();
                for (const Domain::PathFamily& each : m_state.catalog->families)
                    m_picker->addItem(familyLabel(each), each.id);
            } else {
                for (int i = 0; i < m_picker->count(); ++i)
                    m_picker->setItemText(i, familyLabel(m_state.catalog->families[i]));
            }
            // A search that matches nothing keeps the family chosen in the
            // picker: the map says "No results", the picker still names a family.
            int at = family ? int(ids.indexOf(family->id)) : int(ids.indexOf(m_state.familyID));
            // Reached when the search finds nothing and the stored family id isn't in the
            // catalogue. With families a, b and c and the focus inside c, `at` becomes 2; if no
            // family holds the focus it stays 0, a valid index because the catalogue isn't empty
            // here.
            if (at < 0 && !family) {
                // The family the map shows without a search: the one holding the focus, else the first.
                at = 0;
                if (const std::optional<QString> focus = focusID()) {
                    for (int i = 0; i < m_state.catalog->families.size(); ++i)
                        for (const Domain::StoryPath& node : m_state.catalog->families[i].nodes)
                            if (node.id == *focus)
                                at = i;
                }
            }
            m_picker->setCurrentIndex(at);
        }
        m_locate->setVisible(m_store.story().has_value());
        // Written only when different, because setting a line edit's text moves its cursor to the
        // end, which would disturb someone typing in the middle.
        if (m_search->text() != m_state.query)
            m_search->setText(m_state.query);
        // This area and the map share the same space in the layout, so exactly one of them is
        // shown.
        m_noResults->setVisible(!family);
        m_noResultsText->setTexts(QStringLiteral("No results for “") + m_state.query + QStringLiteral("”"));
        m_map->setVisible(family != nullptr);
    }

    // Runs in every pass, with or without a family. The family is passed as a copy, so the model
    // doesn't depend on the pointer used here.
    m_model->update({.family = family ? std::optional(*family) : std::nullopt,
                     .collapsed = m_state.collapsed,
                     .query = m_state.query,
                     .selectedID = m_state.selectedID,
                     .openID = openID(),
                     .wide = m_wide});
    // Puts the keyboard focus back once its row exists again. If the parent of "c" is folded, the
    // view loses "c" but m_state keeps it; after unfolding, the lookup succeeds and "c" is current
    // again. While the row is missing, nothing is changed.
    if (m_state.focusedNode && m_tree->focusedNode() != m_state.focusedNode) {
        const QModelIndex back = m_tree->indexFor(*m_state.focusedNode);
        if (back.isValid())
            m_tree->setCurrentIndex(back);
    }
    if (family) {
        m_count->setText(
            QString::number(family->storyCount) + QLatin1Char(' ') +
            (family->storyCount == 1 ? QStringLiteral("path") : QStringLiteral("paths")));
        // With two or more paths the expand button shows, and with exactly one the hint takes its
        // turn, so the two never appear together.
        m_expandAll->setVisible(family->storyCount >= 2);
        m_hint->setVisible(family->storyCount == 1);
        // A family can be shown while the model has no rows for it; the message then takes the
        // tree's place.
        m_noMatch->setVisible(m_model->rowCount() == 0);
        m_tree->setVisible(m_model->rowCount() > 0);
    }
    // The scroll task: a newly shown family centres the target after one queued turn.
    const std::optional<QString> shownFamily = family ? std::optional(family->id) : std::nullopt;
    // A search without results empties m_treeFamily, so clearing the search counts as a newly
    // shown family and centres the target again.
    if (shownFamily != m_treeFamily) {
        m_treeFamily = shownFamily;
        const auto target = focusID();
        bool member = false;
        if (family && target)
            for (const Domain::StoryPath& node : family->nodes)
                member = member || node.id == *target;
        if (member) {
            QPointer<StoryPathsPage> self(this);
            const QString family = *shownFamily;
            // Waiting a turn lets pending layout work give the tree its size before the row is
            // centred. The id is checked again when the timer fires: if the map went from a to b
            // in the meantime, the call queued for a does nothing.
            QTimer::singleShot(0, this, [self, family] {
                if (self && self->m_treeFamily == family)
                    self->locateTarget();
            });
        }
    }
    // The locate handler: later raises of `locate` centre the target at once.
    if (m_state.locate != m_seenLocate) {
        // Storing the count settles all raises so far: if it went from 1 to 3 since the last pass,
        // the target is centred once.
        m_seenLocate = m_state.locate;
        locateTarget();
    }
    refreshPane(family);
    m_refreshing = false;
}

// Keeps at most one pane, and only in the wide layout with a node to preview. Turning narrow or
// losing the family discards it and hides its holder.
void StoryPathsPage::refreshPane(const Domain::PathFamily* family)
{
    const Domain::StoryPath* node =
        m_wide && family ? previewedNode(*family, m_state.selectedID, openID()) : nullptr;
    m_paneHolder->setVisible(node != nullptr);
    // The same node keeps its pane, so a refresh caused by folding or typing doesn't rebuild the
    // preview the reader is looking at.
    if (node && m_pane && node->id == m_paneNodeID)
        return;
    if (m_pane) {
        // Later: the old pane may be the one whose ancestor button asked for this.
        discard(m_pane);
        // Cleared at once because the old pane is disposed of later; the next pass must not take
        // it for the current one.
        m_pane = nullptr;
    }
    m_paneNodeID.clear();
    if (!node)
        return;
    m_paneNodeID = node->id;
    m_pane = new PathPreviewPage({.store = &m_store,
                                  .node = *node,
                                  .family = *family,
                                  .currentID = openID(),
                                  .openPath = m_openPath,
                                  .close = m_close,
                                  .selectAncestor =
                                      [this](QString id) {
                                          m_state.selectedID = id;
                                          m_state.focusedNode = id;
                                          // This replaces the pane whose callback is running. It
                                          // works because refreshPane() discards the old pane with
                                          // a delay and `id` is the callback's own copy, so the
                                          // next line can still use it.
                                          refresh();
                                          m_tree->setFocusedNode(id);
                                      },
                                  .inNavigation = false},
                                 m_paneHolder);
    m_paneHolder->layout()->addWidget(m_pane);
}

// Acts only when the width crosses kWideFrom, which itself counts as wide; resizing on one side of
// it rebuilds nothing. m_seenWidth lets the first event through even if its result equals the
// initial m_wide.
void StoryPathsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWideFrom;
    if (wide == m_wide && m_seenWidth)
        return;
    m_seenWidth = true;
    // Set before refresh(), which passes it to the model and uses it to decide whether the pane
    // exists.
    m_wide = wide;
    const int inset = wide ? 24 : 18;
    // Replaces the 18-pixel margin from build() with 24 when wide, and restores it when narrow.
    layout()->setContentsMargins(inset, inset, inset, inset);
    refresh();
}

void StoryPathsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}
