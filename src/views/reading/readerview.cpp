#include "readerview.h"

#include "announcer.h"
#include "common/firstcontrol.h"
#include "composerview.h"
#include "emberbutton.h"
#include "eraseundobar.h"
#include "filesaver.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inspector/storyinspectorview.h"
#include "helper/helperview.h"
#include "inkfield.h"
#include "inklabel.h"
#include "kit.h"
#include "notice.h"
#include "pagebackground.h"
#include "passagecontrols.h"
#include "passageeditorview.h"
#include "passageview.h"
#include "readerfoot.h"
#include "readingcolumn.h"
#include "retire.h"
#include "root/readerpowersholder.h"
#include "sheets/sheet.h"
#include "spacing.h"
#include "storysettings/storysettingsview.h"
#include "storysearchbar.h"
#include "media/imagestudioview.h"
#include "storystore.h"
#include "theme.h"
#include "sheetbar.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QSpacerItem>
#include <QSplitter>

#include <algorithm>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The band over the last lines of the column, fading them into the dock.
class FadeBand : public QWidget {
public:
    explicit FadeBand(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        Kit::hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        QColor page = Ink::page.resolve();
        QColor clear = page;
        clear.setAlphaF(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, page);
        painter.fillRect(rect(), gradient);
    }
};

struct SurfaceLook {
    QString symbol;
    QString caption;
};

SurfaceLook lookOf(ReaderSurface surface)
{
    switch (surface) {
    case ReaderSurface::helper: return {QStringLiteral("ellipsis.bubble"), QStringLiteral("Ask")};
    case ReaderSurface::authorship: return {QStringLiteral("square.and.pencil"), QStringLiteral("Shape")};
    case ReaderSurface::images: return {QStringLiteral("photo.on.rectangle"), QStringLiteral("Images")};
    case ReaderSurface::settings: break;
    }
    return {QStringLiteral("slider.horizontal.3"), QStringLiteral("Settings")};
}

const QString sheetNames[3] = {QStringLiteral("sheet.helper"), QStringLiteral("sheet.settings"),
                               QStringLiteral("sheet.images")};

} // namespace

QList<ReaderSurface> ReaderView::offered(const Domain::StorySettings& settings)
{
    QList<ReaderSurface> list{ReaderSurface::helper, ReaderSurface::authorship};
    if (settings.visualsEnabled)
        list.append(ReaderSurface::images);
    list.append(ReaderSurface::settings);
    return list;
}

QString ReaderView::rawValue(ReaderSurface surface)
{
    switch (surface) {
    case ReaderSurface::helper: return QStringLiteral("helper");
    case ReaderSurface::authorship: return QStringLiteral("authorship");
    case ReaderSurface::images: return QStringLiteral("images");
    case ReaderSurface::settings: break;
    }
    return QStringLiteral("settings");
}

std::optional<ReaderSurface> ReaderView::surface(const QString& raw)
{
    for (ReaderSurface s : {ReaderSurface::helper, ReaderSurface::authorship, ReaderSurface::images,
                            ReaderSurface::settings})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QString ReaderView::name(ReaderSurface surface, int activeJobs)
{
    switch (surface) {
    case ReaderSurface::helper: return QStringLiteral("Helper");
    case ReaderSurface::authorship: return QStringLiteral("Story tools");
    case ReaderSurface::images:
        if (activeJobs == 1)
            return QStringLiteral("Images, 1 shot running");
        if (activeJobs > 1)
            return QStringLiteral("Images, ") + QString::number(activeJobs) + QStringLiteral(" shots running");
        return QStringLiteral("Images");
    case ReaderSurface::settings: break;
    }
    return QStringLiteral("Story settings");
}

bool ReaderView::opensHearth(const PauseState& state)
{
    return state.resting && !state.openingPath && !state.showsPaths && !state.sheetOpen && !state.targetSet;
}

ReaderView::ReaderView(Args args)
    : QWidget(args.parent), m_store(*args.store), m_developer(args.developer), m_storyID(args.storyID), m_powers(*args.powers)
{
    setObjectName(QStringLiteral("reader.view"));
    if (args.announcer) {
        m_announcer = args.announcer;
    } else {
        m_ownAnnouncer = std::make_unique<StatusAnnouncer>(this);
        m_announcer = m_ownAnnouncer.get();
    }
    if (args.fileSaver) {
        m_saver = args.fileSaver;
    } else {
        m_ownSaver = std::make_unique<PackageFileSaver>();
        m_saver = m_ownSaver.get();
    }
    Domain::Story story;
    if (args.story)
        story = std::move(*args.story);
    else if (m_store.story() && m_store.story()->id == m_storyID)
        story = *m_store.story();
    else
        story.id = m_storyID;

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("reader.toolbar"));
    auto* tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(12, 6, 12, 6);
    tools->setSpacing(Spacing::tight);
    whole->addWidget(m_toolbar);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    whole->addWidget(m_splitter, 1);

    // The page and the inspector column join the splitter while they are
    // empty: the splitter measures each child it takes, and the filled page
    // would have its passages laid out for that at a width they never take.
    m_main = new PageBackground(m_splitter);
    m_splitter->addWidget(m_main);
    m_inspector = new QWidget(m_splitter);
    m_inspector->setObjectName(QStringLiteral("reader.inspectorPanel"));
    m_inspector->setMinimumWidth(260);
    m_inspector->setMaximumWidth(420);
    auto* inspectorColumn = new QVBoxLayout(m_inspector);
    inspectorColumn->setContentsMargins(0, 0, 0, 0);
    m_splitter->addWidget(m_inspector);
    // Read as shown: the page, then the inspector beside it.
    Kit::orderChildrenBySplit(m_splitter);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_inspector->hide();
    // The splitter drops the hidden column's handle only as it is first
    // shown, after the screen was laid out with the handle still there: the
    // page then widens by that pixel and lays every passage out again.
    // Settled now, while the page is still empty, the first layout is the last.
    QEvent settle(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_splitter, &settle);

    // The column on the page, with the composer docked under it.
    auto* mainColumn = new QVBoxLayout(m_main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    // The search bar stands above the column, made when the reader first searches.
    m_column = new ReadingColumn(m_store, std::move(story), m_main,
                                 args.finishInSteps ? ReadingColumn::Build::rowsLater : ReadingColumn::Build::whole);
    m_column->foot()->setAnnouncer(m_announcer);
    mainColumn->addWidget(m_column, 1);
    if (args.finishInSteps) {
        // The composer stays docked at the foot of the page, at the height it
        // will keep, while the column is not yet shown above it.
        m_column->hide();
        mainColumn->addStretch(1);
        m_columnRoom = mainColumn->itemAt(mainColumn->count() - 1)->spacerItem();
    }
    m_dock = new QWidget(m_main);
    m_dock->setObjectName(QStringLiteral("reader.dock"));
    auto* dock = new QVBoxLayout(m_dock);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->setSpacing(0);
    m_undoSlot = new QWidget(m_dock); // the erase undo bar stands here
    m_undoSlot->setObjectName(QStringLiteral("reader.undoSlot"));
    auto* undo = new QVBoxLayout(m_undoSlot);
    undo->setContentsMargins(0, 0, 0, 0);
    m_undoSlot->hide();
    dock->addWidget(m_undoSlot);
    m_composer = new ComposerView(m_store, *m_announcer, m_dock);
    dock->addWidget(m_composer);
    // "Try again" sends the failed move as the composer shows it, where it
    // came back to; with nothing there to send, the keyboard goes there.
    m_column->foot()->setShownMove([this](const TurnGeneration::Origin& failed) {
        std::optional<TurnGeneration::Origin> shown = m_composer->shownMove(failed);
        if (!shown)
            m_composer->field()->setFocus(Qt::OtherFocusReason);
        return shown;
    });
    mainColumn->addWidget(m_dock);
    m_fade = new FadeBand(m_main);
    m_dock->installEventFilter(this);
    m_main->installEventFilter(this);

    connect(m_column, &ReadingColumn::footInViewChanged, this, &ReaderView::refreshToolbar);
    connect(m_column->actions(), &PassageActions::shapeRequested, this, [this](const QString& turnID) {
        m_powers.setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::shape, .turnID = turnID});
    });
    connect(m_column->actions(), &PassageActions::editRequested, this,
            [this](const PassageEdit& edit) { setEditing(edit); });
    connect(m_column, &ReadingColumn::searchNavigationFinished, this, &ReaderView::searchNavigationFinished);
    connect(&m_store, &StoryStore::pendingEraseChanged, this, &ReaderView::followPendingErase);
    connect(&m_store, &StoryStore::storyChanged, this, &ReaderView::storyChanged);
    connect(&m_store, &StoryStore::imageJobsChanged, this, &ReaderView::refreshToolbar);
    connect(&m_store, &StoryStore::busyChanged, this, &ReaderView::refreshToolbar);
    connect(&m_powers, &ReaderPowersHolder::openingPathChanged, this, [this] {
        if (m_openingWatch.update(m_powers.isOpeningPath()) && !m_powers.isOpeningPath())
            showHearthIfResting();
    });
    m_openingWatch.update(m_powers.isOpeningPath());
    const auto rest = [this]() -> std::optional<QString> {
        const Domain::Story& s = m_column->story();
        if (!s.reader || !s.reader->rest)
            return std::nullopt;
        return s.reader->rest->variantID;
    };
    m_restWatch.update(rest());
    m_visualsEnabled = m_column->story().settings.visualsEnabled;
    rebuildToolbar();
    followPendingErase();
    // As the screen first shows its story (after the shell placed it and
    // showed it, which it may do in a later turn than this one).
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() && window()->isVisible())
            m_hearthWhenShown = true;
        else
            showHearthIfResting();
    });
}

ReaderView::~ReaderView() = default;

bool ReaderView::nextHiddenStep()
{
    if (m_column->rowsBuilt())
        return false;
    m_column->buildRows();
    return true;
}

bool ReaderView::isFinished() const
{
    return m_column->rowsBuilt() && !m_columnRoom;
}

bool ReaderView::nextShownStep()
{
    if (!m_columnRoom)
        return false;
    m_main->layout()->removeItem(m_columnRoom);
    delete std::exchange(m_columnRoom, nullptr);
    // The passages are laid out in this turn, at the width they keep.
    m_column->buildRows();
    m_column->show();
    return true;
}

StoryInspectorView* ReaderView::storyInspector() const
{
    // It takes the story when first shown: building it, or rebuilding its rows
    // for every change, while the column is closed would be most of the cost
    // of opening a story.
    if (!m_storyInspector) {
        m_storyInspector = new StoryInspectorView(m_store, StoryInspectorView::Placement::column, m_inspector);
        m_inspector->layout()->addWidget(m_storyInspector);
    }
    return m_storyInspector;
}

QString ReaderView::navigationTitle() const
{
    const QString& title = m_column->story().title;
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

void ReaderView::applyTitle()
{
    if (isVisible())
        window()->setWindowTitle(navigationTitle());
}

void ReaderView::enterWhenShown()
{
    m_enterWhenShown = true;
    if (isVisible())
        QTimer::singleShot(0, this, &ReaderView::enter);
}

void ReaderView::enter()
{
    if (!std::exchange(m_enterWhenShown, false) || !isVisible())
        return;
    m_composer->field()->setFocus(Qt::OtherFocusReason);
    m_announcer->announce(navigationTitle());
}

void ReaderView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyTitle();
    placeFade();
    if (m_enterWhenShown)
        QTimer::singleShot(0, this, &ReaderView::enter);
    if (std::exchange(m_hearthWhenShown, false))
        QTimer::singleShot(0, this, &ReaderView::showHearthIfResting);
}

void ReaderView::storyChanged()
{
    applyTitle();
    const Domain::Story& s = m_column->story();
    if (m_showsInspector)
        m_storyInspector->setStory(s);
    if (auto* settings = qobject_cast<StorySettingsView*>(m_sheets[1].data()))
        settings->setStory(s);
    if (m_showsSearch)
        m_searchBar->setTurns(s.turns);
    if (s.settings.visualsEnabled != m_visualsEnabled) {
        m_visualsEnabled = s.settings.visualsEnabled;
        rebuildToolbar();
    }
    std::optional<QString> rest;
    if (s.reader && s.reader->rest)
        rest = s.reader->rest->variantID;
    if (m_restWatch.update(rest))
        showHearthIfResting();
}

void ReaderView::showHearthIfResting()
{
    const Domain::Story& s = m_column->story();
    const PauseState state{.resting = s.reader && s.reader->rest,
                           .openingPath = m_powers.isOpeningPath(),
                           .showsPaths = m_store.showsPaths(),
                           .sheetOpen = showsHelper() || showsSettings() || showsImages() || m_editing,
                           .targetSet = m_powers.target().has_value()};
    if (opensHearth(state))
        m_powers.setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::hearth, .turnID = std::nullopt});
}

GlyphButton* ReaderView::toolbarButton(const QString& identifier) const
{
    for (GlyphButton* button : m_buttons)
        if (button->objectName() == identifier)
            return button;
    return nullptr;
}

QStringList ReaderView::toolbarIdentifiers() const
{
    QStringList ids;
    for (GlyphButton* button : m_buttons)
        if (!button->isHidden())
            ids.append(button->objectName());
    return ids;
}

QDialog* ReaderView::sheet(ReaderSurface surface) const
{
    switch (surface) {
    case ReaderSurface::helper: return m_sheets[0];
    case ReaderSurface::settings: return m_sheets[1];
    case ReaderSurface::images: return m_sheets[2];
    case ReaderSurface::authorship: break;
    }
    return nullptr;
}

void ReaderView::rebuildToolbar()
{
    auto* tools = static_cast<QHBoxLayout*>(m_toolbar->layout());
    for (GlyphButton* button : std::as_const(m_buttons))
        delete button;
    m_buttons.clear();
    while (QLayoutItem* item = tools->takeAt(0))
        delete item;
    auto add = [&](const QString& symbol, const QString& name, const QString& caption, const QString& identifier,
                   std::function<void()> action) {
        auto* button = new GlyphButton(symbol, name, caption, Ink::proseDim, m_toolbar);
        button->setObjectName(identifier);
        connect(button, &GlyphButton::triggered, this, std::move(action));
        tools->addWidget(button);
        m_buttons.append(button);
        return button;
    };
    // It shows and hides the inspector column, and says which it does now.
    GlyphButton* memory = add(QStringLiteral("book.closed"), QStringLiteral("Memory"), QStringLiteral("Memory"),
                              QStringLiteral("reader.inspector"), [this] {
                                  m_showsInspector = !m_showsInspector;
                                  if (m_showsInspector) {
                                      storyInspector()->setStory(m_column->story());
                                      m_inspector->show();
                                      // 330 for the column where the page keeps
                                      // 380 beside it; in a narrower screen the
                                      // column gives way first, down to its
                                      // least. The two shares add up to the
                                      // room, which the splitter would
                                      // otherwise scale down together.
                                      const int room = m_splitter->width() - m_splitter->handleWidth();
                                      const int column = std::clamp(room - 380, m_inspector->minimumWidth(), 330);
                                      m_splitter->setSizes({std::max(1, room - column), column});
                                  } else {
                                      m_inspector->hide();
                                  }
                                  if (GlyphButton* button = toolbarButton(QStringLiteral("reader.inspector")))
                                      button->setOn(m_showsInspector);
                              });
    memory->setOn(m_showsInspector);
    tools->addStretch(1);
    add(QStringLiteral("magnifyingglass"), QStringLiteral("Search"), QStringLiteral("Search"),
        QStringLiteral("reader.search"), [this] { setShowsSearch(true); });
    add(QStringLiteral("arrow.down.to.line"), QStringLiteral("Latest passage"), QStringLiteral("Latest"),
        QStringLiteral("reader.latest"), [this] {
            ++m_jumpLatest;
            m_column->jumpToLatest();
        });
    tools->addSpacing(Spacing::item);
    for (ReaderSurface surface : offered(m_column->story().settings)) {
        const SurfaceLook look = lookOf(surface);
        add(look.symbol, name(surface), look.caption, QStringLiteral("reader.") + rawValue(surface),
            [this, surface] { open(surface); });
    }
    add(QStringLiteral("square.and.arrow.up"), QStringLiteral("Export this story"), QStringLiteral("Transfer"),
        QStringLiteral("reader.transfer"), [this] { prepareTransfer(); });
    refreshToolbar();
}

void ReaderView::refreshToolbar()
{
    if (GlyphButton* latest = toolbarButton(QStringLiteral("reader.latest")))
        latest->setVisible(!m_column->footInView());
    if (GlyphButton* images = toolbarButton(QStringLiteral("reader.images"))) {
        const int jobs = int(m_store.activeImageJobs().size());
        const QString label = name(ReaderSurface::images, jobs);
        images->setAccessibleName(label);
        images->setToolTip(Kit::plainToolTip(label));
        images->setBusy(m_column->story().settings.visualsEnabled && jobs > 0);
    }
    if (GlyphButton* transfer = toolbarButton(QStringLiteral("reader.transfer"))) {
        const bool busy = m_store.isBusy(StoryStore::Busy::transferring);
        transfer->setBusy(busy);
        transfer->setEnabled(!busy);
    }
}

void ReaderView::open(ReaderSurface surface)
{
    switch (surface) {
    case ReaderSurface::helper:
        openSheet(0, QStringLiteral("Helper"), sheetNames[0], {560, 560});
        break;
    case ReaderSurface::settings:
        openSheet(1, QStringLiteral("Story settings"), sheetNames[1], {520, 560});
        break;
    case ReaderSurface::images:
        openSheet(2, QStringLiteral("Images"), sheetNames[2], {620, 560});
        break;
    case ReaderSurface::authorship:
        m_powers.setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::shape, .turnID = std::nullopt});
        break;
    }
}

void ReaderView::openSheet(int index, const QString& title, const QString& identifier, QSize ideal)
{
    if (m_sheets[index])
        return;
    // The story settings sheet is its own dialog.
    if (index == 1) {
        presentSheet(index, new StorySettingsView(m_store, m_developer, m_column->story(), this));
        return;
    }
    auto* dialog = new Sheet({.identifier = identifier,
                              .title = title,
                              .frame = sheetFrame(ideal, QSize(380, 320), std::nullopt)},
                             this);
    auto* page = new QVBoxLayout(dialog->body());
    page->setContentsMargins(0, 0, 0, 0);
    if (index == 0 && m_store.story()) {
        auto* helper = new HelperView(m_store, *m_store.story(), dialog);
        page->addWidget(helper);
        connect(helper, &HelperView::doneRequested, dialog, &QDialog::accept);
    } else if (index == 2) {
        auto* studio = new ImageStudioView(m_store, m_developer, m_column->story(), dialog);
        studio->doneButton()->setObjectName(identifier + QStringLiteral(".done"));
        page->addWidget(studio);
        connect(studio, &ImageStudioView::doneRequested, dialog, &QDialog::accept);
    } else {
        // Without a story there is nothing to show yet: the sheet's bar alone.
        auto* bar = new SheetBar({.title = title, .leading = QStringLiteral("Done")}, dialog);
        bar->leadingButton()->setObjectName(identifier + QStringLiteral(".done"));
        page->addWidget(bar);
        page->addStretch(1);
        connect(bar->leadingButton(), &QAbstractButton::clicked, dialog, &QDialog::accept);
    }
    presentSheet(index, dialog);
}

void ReaderView::presentSheet(int index, QDialog* dialog)
{
    connect(dialog, &QDialog::finished, this, [this, index] {
        if (QDialog* closed = m_sheets[index]) {
            m_sheets[index] = nullptr;
            closed->deleteLater();
        }
    });
    m_sheets[index] = dialog;
    dialog->open();
}

bool ReaderView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_dock || watched == m_main) && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeFade();
    // Scene images may take up to 0.62 of the screen's height, and at least 180.
    if (watched == m_main && event->type() == QEvent::Resize)
        m_column->setIllustrationHeight(std::max(180.0, m_main->height() * 0.62));
    return QWidget::eventFilter(watched, event);
}

void ReaderView::placeFade()
{
    if (!m_fade || !m_dock)
        return;
    m_fade->setGeometry(0, m_dock->y() - 27, m_main->width(), 27);
    m_fade->raise();
}

void ReaderView::setEditing(std::optional<PassageEdit> edit)
{
    const bool sameSheet = edit && m_editing && edit->variantID == m_editing->variantID && m_editor;
    m_editing = std::move(edit);
    if (sameSheet)
        return;
    if (m_editor) {
        PassageEditorView* old = m_editor;
        m_editor = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!m_editing)
        return;
    // One sheet per version: another version's item replaces it.
    m_editor = new PassageEditorView(m_store, *m_editing, this);
    connect(m_editor, &QDialog::finished, this, [this] { setEditing(std::nullopt); });
    m_editor->open();
}

void ReaderView::followPendingErase()
{
    const std::optional<StoryStore::PendingErase>& pending = m_store.pendingErase();
    // The window's own focus, kept while a question asked over it is in front.
    QWidget* had = window()->focusWidget();
    if (m_undoBar && (!pending || m_undoBar->pending() != *pending)) {
        // Its own Undo may be what cleared the erase: it goes once that click is done.
        EraseUndoBar* gone = m_undoBar;
        m_undoBar = nullptr;
        // A keyboard on Undo goes to the passage it brought back, or to the
        // composer once the erase is carried out, before the bar hides and
        // Qt passes it down the chain to the toolbar or the library.
        if (had && gone->isAncestorOf(had))
            focusAfterUndoBar(gone->pending().turnID, gone->undone());
        // The passage comes back without a word otherwise, as its erase was told.
        if (gone->undone())
            m_announcer->announce(QStringLiteral("Passage %1 restored.").arg(gone->pending().sequence));
        discard(gone);
    }
    if (pending && !m_undoBar) {
        m_undoBar = new EraseUndoBar(m_store, *pending, m_undoSlot);
        m_undoSlot->layout()->addWidget(m_undoBar);
        // The erased passage's controls, focus among them, are gone: a reader
        // who does not see the bar hears what it says while Undo still can.
        m_announcer->announce(m_undoBar->notice()->accessibleName());
    }
    m_undoSlot->setVisible(pending.has_value());
    // A keyboard that was on the erased passage lands on Undo, not on the
    // window's first control when the question over it closes.
    if (pending && (!had || !had->isVisible() || !isAncestorOf(had)))
        if (EmberButton* undo = m_undoBar->notice()->actionButton())
            undo->setFocus(Qt::OtherFocusReason);
    placeFade();
}

void ReaderView::focusAfterUndoBar(const QString& erasedTurnID, bool undone)
{
    // The latest passage stands in the column's foot, or as a row of its own.
    PassageView* row = undone ? m_column->row(erasedTurnID) : nullptr;
    if (PassageView* foot = m_column->foot()->footPassage(); !row && undone && foot && foot->turnID() == erasedTurnID)
        row = foot;
    // The passage's first control, as for any passage that comes to stand
    // where the keyboard was; not its Erase, where the next Space would
    // start the erase just undone over again.
    if (row && FirstControl::focus(row))
        return;
    m_composer->field()->setFocus(Qt::OtherFocusReason);
}

PassageEditorView* ReaderView::passageEditor() const
{
    return m_editor;
}

EraseUndoBar* ReaderView::undoBar() const
{
    return m_undoBar;
}
