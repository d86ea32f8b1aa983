#include "library/libraryview.h"

#include "common/dialogwait.h"
#include "common/filechooser.h"
#include "inklabel.h"
#include "common/plainmessagebox.h"
#include "common/smallspinner.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "kit.h"
#include "library/emptyshelf.h"
#include "library/librarymodel.h"
#include "library/libraryrowdelegate.h"
#include "library/stocktoggle.h"
#include "notice.h"
#include "problemvoice.h"
#include "regularfile.h"
#include "retire.h"
#include "root/libraryselection.h"
#include "scrollpane.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "symbols.h"
#include "theme.h"
#include "welcome/servicestatusline.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QAction>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// The bar docked at the foot of the column: the surface colour with a hairline on top.
class DockedBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::surface.resolve());
        p.fillRect(QRect(0, 0, width(), 1), Ink::hairline.resolve());
    }
};

// The list of stories. Focus alone chooses nothing: Qt makes the first row
// current when the list takes the focus by the keyboard, and reports that row
// focused to assistive technology. It stays the current row, the one the
// reader was told of: the first key that moves or presses (Down, Up, Space,
// Return, Enter) chooses it, rather than the row after it, so a story found
// by the search opens with Tab, then Return.
//
// Only while the list has the keyboard focus has it a current row: a current
// row reports itself focused to assistive technology (and Qt tells it so as
// it becomes current), which would take a screen reader away from the field
// the reader types in. The chosen story stays selected; the list takes it
// up as its current row when the focus comes.
class StoryList final : public QListView {
public:
    using QListView::QListView;

    // Selects the row of `index` (none when invalid), current only while focused.
    void choose(const QModelIndex& index)
    {
        if (!index.isValid()) {
            selectionModel()->clear();
        } else if (hasFocus()) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        } else {
            selectionModel()->clearCurrentIndex();
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        }
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        const QModelIndexList chosen = selectionModel()->selectedIndexes();
        if (!currentIndex().isValid() && !chosen.isEmpty())
            selectionModel()->setCurrentIndex(chosen.first(), QItemSelectionModel::NoUpdate);
        const bool hadCurrent = currentIndex().isValid();
        QListView::focusInEvent(event);
        m_currentByFocus = !hadCurrent && currentIndex().isValid() && !selectionModel()->hasSelection();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const QModelIndex current = currentIndex();
        const bool moves = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
        const bool presses = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                             event->key() == Qt::Key_Enter || event->key() == Qt::Key_Select;
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool enters = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (current.isValid() && plain && !event->isAutoRepeat() && enters && onEnter) {
            // Return opens the story and goes into it; a row already chosen
            // is chosen again, for a story that is not open yet.
            onEnter(current);
            if (selectionModel()->isSelected(current)) {
                m_currentByFocus = false;
                if (onChosenAgain)
                    onChosenAgain(current);
                event->accept();
                return;
            }
        }
        // The row current by focus alone, or current and not chosen, is chosen
        // by the first key that moves or presses.
        if (current.isValid() && plain && !event->isAutoRepeat() &&
            ((m_currentByFocus && (moves || presses)) ||
             (presses && !selectionModel()->isSelected(current)))) {
            m_currentByFocus = false;
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
            event->accept();
            return;
        }
        m_currentByFocus = false;
        QListView::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_currentByFocus = false;
        QListView::mousePressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        m_currentByFocus = false;
        QListView::focusOutEvent(event);
        // A menu or a window over it keeps the place; the focus gone elsewhere in the window does not.
        if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason &&
            !hasFocus())
            selectionModel()->clearCurrentIndex();
    }

public:
    // Return on a row: the reader goes into its story.
    std::function<void(const QModelIndex&)> onEnter;
    // Return on the row already chosen.
    std::function<void(const QModelIndex&)> onChosenAgain;

private:
    // The current row came with the focus and was not chosen yet.
    bool m_currentByFocus = false;
};

// The account button: the symbol and "Account", plainly.
QPushButton* accountButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Account"), parent);
    button->setObjectName(QStringLiteral("library.account"));
    button->setFlat(true);
    button->setFont(Fonts::ui(11.5, Fonts::Weight::medium));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(32, 32);
    button->setAccessibleName(QStringLiteral("Account"));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0px 2px; }"));
    const auto restyle = [button] {
        QPalette p = button->palette();
        p.setColor(QPalette::ButtonText, Ink::proseDim.resolve());
        button->setPalette(p);
        button->setIcon(QIcon(Symbols::pixmap(QStringLiteral("person.crop.circle"), 14, Ink::proseDim.resolve(),
                                              button->devicePixelRatioF())));
    };
    restyle();
    QObject::connect(&Theme::instance(), &Theme::changed, button, restyle);
    // Never clipped: the status line beside it yields instead.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setMinimumWidth(qMax(32, button->sizeHint().width()));
    return button;
}

// What the reader is told when the chosen file cannot be read as a package.
QString importProblemText(const RegularFile::Read& read)
{
    switch (read.problem) {
    case RegularFile::Problem::notRegular:
        return QStringLiteral("That is not a file a story package can be read from.");
    case RegularFile::Problem::tooLarge:
        return QStringLiteral("That file is too large to be a story package.");
    case RegularFile::Problem::none:
    case RegularFile::Problem::cannotOpen:
    case RegularFile::Problem::unreadable:
        break;
    }
    return read.reason.isEmpty() ? QStringLiteral("That file could not be read.") : read.reason;
}

// The upload outlives the sidebar: its result sets the selection, and a
// refusal is told where the import started (`refused`), not as the open
// story's trouble at the foot of its column.
QCoro::Task<> upload(QPointer<StoryStore> store, QPointer<LibrarySelection> selection, QByteArray package,
                     std::function<void(QString)> refused)
{
    if (!store)
        co_return;
    auto reported = std::make_shared<std::optional<Store::Trouble>>();
    const QMetaObject::Connection watch =
        QObject::connect(store, &StoryStore::lastFailureChanged, store, [reported, s = store.data()] {
            *reported = s->lastFailure();
        });
    const std::optional<QString> id = co_await store->importStoryTransfer(std::move(package));
    QObject::disconnect(watch);
    if (id && selection)
        selection->set(*id);
    if (id || !store || !*reported || store->lastFailure() != *reported)
        co_return;
    const Store::Trouble trouble = **reported;
    store->clearLastFailure();
    refused(trouble.suggestion ? trouble.message + QLatin1Char(' ') + *trouble.suggestion : trouble.message);
}

} // namespace

LibraryView::LibraryView(Args args, QWidget* parent)
    : QWidget(parent), m_store(*args.store), m_selection(args.selection),
      m_clock(args.clock ? *args.clock : Clock::system()),
      m_chooseFile(args.chooseFile ? std::move(args.chooseFile) : FileChooser(&LibraryView::chooseWithDialog))
{
    setObjectName(QStringLiteral("library.column"));
    setAccessibleName(QStringLiteral("Library"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Title and toolbar.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(14, 10, 10, 6);
    top->setSpacing(Spacing::tight);
    top->addWidget(new InkLabel(QStringLiteral("Quillmere"),
                                Fonts::prose(TypeScale::heading, Fonts::Weight::semibold),
                                Ink::prose, this));
    top->addStretch(1);
    m_newStory = new GlyphButton(QStringLiteral("square.and.pencil"), QStringLiteral("New story"), std::nullopt,
                                 Theme::instance().palette().lit, this);
    m_newStory->setObjectName(QStringLiteral("library.newStory"));
    connect(&Theme::instance(), &Theme::changed, m_newStory,
            [this] { m_newStory->setTint(Theme::instance().palette().lit); });
    m_import = new GlyphButton(QStringLiteral("square.and.arrow.down"), QStringLiteral("Import a story"), std::nullopt,
                               Ink::proseDim, this);
    m_import->setObjectName(QStringLiteral("library.importTransfer"));
    top->addWidget(m_newStory);
    top->addWidget(m_import);
    column->addLayout(top);

    m_search = new SearchField(QStringLiteral("Find a story"), QStringLiteral("Find a story"), this);
    m_search->setObjectName(QStringLiteral("library.search"));
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 8);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    // The unreachable notice and the section header sit above the list.
    m_noticeHost = new QWidget(this);
    auto* noticeLayout = new QVBoxLayout(m_noticeHost);
    noticeLayout->setContentsMargins(12, 0, 12, 8);
    column->addWidget(m_noticeHost);
    m_header = new SectionLabel(QString(), Ink::muted, this);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(14, 4, 14, 4);
    headerRow->addWidget(m_header);
    column->addLayout(headerRow);

    m_body = new QStackedWidget(this);
    m_model = new LibraryModel(m_clock, this);
    m_list = new StoryList(m_body);
    m_list->setObjectName(QStringLiteral("library.list"));
    m_list->setAccessibleName(QStringLiteral("Stories"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LibraryRowDelegate(m_clock, m_list));
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContentsMargins(6, 0, 6, 0);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    DrawnScrollbar::attach(m_list, m_clock);
    m_body->addWidget(m_list);

    m_nothing = new QWidget(m_body);
    m_body->addWidget(m_nothing);
    // Until the host has answered, an empty list is no welcome: it is loading.
    m_loading = new QWidget(m_body);
    m_loading->setObjectName(QStringLiteral("library.loading"));
    m_loading->setAccessibleName(QStringLiteral("Loading your library."));
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->setContentsMargins(14, 12, 14, 0);
    auto* loadingRow = new QHBoxLayout;
    loadingRow->setSpacing(Spacing::item);
    loadingRow->addWidget(new SmallSpinner(Ink::muted, m_loading), 0, Qt::AlignVCenter);
    loadingRow->addWidget(new InkLabel(QStringLiteral("Loading your library…"),
                                       Fonts::ui(TypeScale::note), Ink::muted, m_loading),
                          1, Qt::AlignVCenter);
    loadingLayout->addLayout(loadingRow);
    loadingLayout->addStretch(1);
    m_body->addWidget(m_loading);
    m_loadProblemPage = new QWidget(m_body);
    auto* problemLayout = new QVBoxLayout(m_loadProblemPage);
    problemLayout->setContentsMargins(12, 4, 12, 0);
    problemLayout->addStretch(1);
    m_body->addWidget(m_loadProblemPage);
    column->addWidget(m_body, 1);

    // The docked bar.
    auto* bar = new DockedBar(this);
    bar->setMinimumHeight(111);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(0, 10, 0, 10);
    barLayout->setSpacing(Spacing::row);
    m_newStoryBar = EmberButton::primary(QStringLiteral("New story"), bar);
    m_newStoryBar->setObjectName(QStringLiteral("library.newStoryBar"));
    m_newStoryBar->setLeadingSymbol(QStringLiteral("plus"));
    m_newStoryBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* paths = EmberButton::quiet(QStringLiteral("Paths"), bar);
    paths->setObjectName(QStringLiteral("library.paths"));
    paths->setLeadingSymbol(QStringLiteral("arrow.triangle.branch"));
    paths->setContentAlignment(Qt::AlignLeft);
    paths->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (QWidget* wide : {static_cast<QWidget*>(m_newStoryBar), static_cast<QWidget*>(paths)}) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(12, 0, 12, 0);
        row->addWidget(wide);
        barLayout->addLayout(row);
    }
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(14, 0, 14, 0);
    statusRow->setSpacing(Spacing::row);
    statusRow->addWidget(new ServiceStatusLine(m_store, bar));
    statusRow->addStretch(1);
    auto* account = accountButton(bar);
    statusRow->addWidget(account);
    if (args.appearance)
        statusRow->addWidget(new StockToggle(*args.appearance, bar));
    barLayout->addLayout(statusRow);
    column->addWidget(bar);

    // F5 reads the library again.
    auto* refresh = new QAction(QStringLiteral("Refresh library"), this);
    refresh->setShortcut(QKeySequence::Refresh);
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(refresh);
    connect(refresh, &QAction::triggered, this, [this] { m_store.refreshLibrary(); });

    connect(m_newStory, &GlyphButton::triggered, this, [this] { m_store.setCreatingStory(true); });
    connect(m_newStoryBar, &QAbstractButton::clicked, this, [this] { m_store.setCreatingStory(true); });
    connect(m_import, &GlyphButton::triggered, this, [this] { importTransfer(); });
    connect(paths, &QAbstractButton::clicked, this, [this] {
        // The paths page always opens without a focused story.
        m_store.setPathsFocusID(std::nullopt);
        m_store.setShowsPaths(true);
    });
    connect(account, &QPushButton::clicked, this, [this] { m_store.setShowsAccount(true); });
    connect(m_search, &SearchField::textChanged, this, &LibraryView::rebuild);
    connect(m_list, &QAbstractItemView::clicked, this, &LibraryView::rowChosen);
    static_cast<StoryList*>(m_list)->onEnter = [this](const QModelIndex& index) {
        if (m_selection && index.isValid())
            m_selection->enter(index.data(LibraryModel::IdRole).toString());
    };
    static_cast<StoryList*>(m_list)->onChosenAgain = [this](const QModelIndex& index) { rowChosen(index); };
    // A row is chosen when it is selected (a click, an arrow key, Space),
    // never when it only becomes current.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        const QModelIndexList chosen = m_list->selectionModel()->selectedIndexes();
        if (!chosen.isEmpty())
            rowChosen(chosen.first());
    });
    connect(&m_store, &StoryStore::libraryChanged, this, &LibraryView::rebuild);
    connect(&m_store, &StoryStore::libraryLoadChanged, this, &LibraryView::rebuild);
    connect(&m_store, &StoryStore::connectionChanged, this, &LibraryView::followConnection);
    connect(&m_store, &StoryStore::busyChanged, this, &LibraryView::followBusy);
    if (m_selection)
        connect(m_selection, &LibrarySelection::changed, this, &LibraryView::followSelection);

    // Both trouble notices are made again as the column changes: the column,
    // which stays, tells their words once as they come or change.
    m_troubleVoice = new ProblemVoice(this, ProblemVoice::FirstShow::quiet, [this] {
        QStringList words;
        if (m_notice)
            words << ProblemVoice::wordsOf(static_cast<const Notice*>(m_notice));
        if (m_loadProblem && m_body->currentWidget() == m_loadProblemPage)
            words << ProblemVoice::wordsOf(static_cast<const Notice*>(m_loadProblem));
        return words.join(QLatin1Char(' '));
    });

    followConnection();
    followBusy();
}

LibraryView::~LibraryView() = default;

EmptyShelf* LibraryView::emptyShelf()
{
    if (!m_shelf) {
        // The pane it scrolls in comes with it: a library with rows never
        // shows either, and the pane is a scroll area with its drawn bar.
        auto* shelfContent = new QWidget;
        m_shelfLayout = new QVBoxLayout(shelfContent);
        m_shelfLayout->setContentsMargins(14, 0, 14, 0);
        m_shelfPane = new ScrollPane(shelfContent, m_clock, m_body);
        m_body->addWidget(m_shelfPane);
        m_shelf = new EmptyShelf(m_store);
        m_shelf->setQuery(m_search->text());
        m_shelfLayout->addWidget(m_shelf);
    }
    return m_shelf;
}

QString LibraryView::query() const
{
    return m_search->text();
}

void LibraryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_loadedOnce)
        return;
    m_loadedOnce = true;
    firstLoad();
}

QCoro::Task<> LibraryView::firstLoad()
{
    // A library already loaded is not read again on appear, nor one the store
    // is reading already or will read when the host answers the probe under
    // way (at launch): one read, not two at once.
    if (!m_store.library().isEmpty() || m_store.isBusy(Store::Busy::library) || m_store.connection().isProbing())
        co_return;
    QPointer<StoryStore> store(&m_store);
    co_await store->refreshLibrary();
}

void LibraryView::rebuild()
{
    const QString typed = m_search->text();
    const auto shown = LibraryModel::filtered(m_store.library(), typed);
    m_syncing = true;
    m_model->setRows(shown);
    m_syncing = false;
    if (m_shelf)
        m_shelf->setQuery(typed);
    placeBody();
    m_troubleVoice->follow();
    followSelection();
}

void LibraryView::placeBody()
{
    const QString typed = m_search->text();
    const int shown = m_model->rowCount();
    const Store::Connection& connection = m_store.connection();
    if (shown > 0) {
        m_header->setText(LibraryModel::rowsHeader(m_store.library().size(), typed, shown));
        m_header->show();
        m_body->setCurrentWidget(m_list);
        showLoadProblem(std::nullopt);
        return;
    }
    if (m_store.libraryLoaded() && connection.isReady()) {
        m_header->setText(LibraryModel::emptyHeader(typed));
        m_header->show();
        emptyShelf();
        m_body->setCurrentWidget(m_shelfPane);
        showLoadProblem(std::nullopt);
        return;
    }
    m_header->hide();
    // An unreachable host has its own notice above; a library never read
    // shows that it is loading, or why it could not be read.
    const std::optional<Store::Trouble>& trouble = m_store.libraryTrouble();
    if (m_store.libraryLoaded() || connection.trouble()) {
        m_body->setCurrentWidget(m_nothing);
        showLoadProblem(std::nullopt);
    } else if (trouble && !m_store.isBusy(Store::Busy::library)) {
        showLoadProblem(trouble);
        m_body->setCurrentWidget(m_loadProblemPage);
    } else {
        m_body->setCurrentWidget(m_loading);
        showLoadProblem(std::nullopt);
    }
}

void LibraryView::showLoadProblem(const std::optional<Store::Trouble>& trouble)
{
    if (trouble == m_shownLoadProblem && (m_loadProblem != nullptr) == trouble.has_value())
        return;
    m_shownLoadProblem = trouble;
    // Possibly inside its own "Try again": it goes once the click is over.
    if (m_loadProblem) {
        discard(m_loadProblem);
        m_loadProblem = nullptr;
    }
    if (!trouble)
        return;
    QPointer<StoryStore> store(&m_store);
    m_loadProblem = new Notice({.kind = Notice::Kind::trouble,
                                .message = trouble->message.isEmpty()
                                    ? QStringLiteral("Quillmere could not load your library.")
                                    : trouble->message,
                                .detail = trouble->suggestion,
                                .actionTitle = QStringLiteral("Try again"),
                                .action = [store] {
                                    if (store)
                                        store->refreshLibrary();
                                }},
                               m_loadProblemPage);
    m_loadProblem->setObjectName(QStringLiteral("library.loadProblem"));
    auto* layout = static_cast<QVBoxLayout*>(m_loadProblemPage->layout());
    layout->insertWidget(0, m_loadProblem);
}

void LibraryView::followConnection()
{
    const Store::Connection& connection = m_store.connection();
    // The notice may be going away from inside its own "Try again".
    if (m_notice) {
        m_notice->setObjectName(QString());
        discard(m_notice);
        m_notice = nullptr;
    }
    if (const Store::Trouble* trouble = connection.trouble()) {
        QPointer<StoryStore> store(&m_store);
        m_notice = new Notice({.kind = Notice::Kind::trouble,
                               .message = trouble->message,
                               .detail = trouble->suggestion,
                               .actionTitle = QStringLiteral("Try again"),
                               .action = [store] {
                                   if (store)
                                       store->probe({.announced = true, .patiently = true, .catchUp = true});
                               }},
                              m_noticeHost);
        m_notice->setObjectName(QStringLiteral("library.unreachable"));
        m_noticeHost->layout()->addWidget(m_notice);
    }
    m_noticeHost->setVisible(m_notice != nullptr);
    // The notice is made as it comes: Tab still goes down the column.
    Kit::orderTabsByLayout(this);
    const bool ready = connection.isReady();
    m_newStory->setEnabled(ready);
    m_newStoryBar->setEnabled(ready);
    followBusy();
    rebuild();
}

void LibraryView::followBusy()
{
    const bool transferring = m_store.isBusy(Store::Busy::transferring);
    m_import->setBusy(transferring);
    m_import->setEnabled(m_store.connection().isReady() && !transferring);
    placeBody();
    m_troubleVoice->follow();
}

void LibraryView::followSelection()
{
    const std::optional<QString> id = m_selection ? m_selection->id() : std::nullopt;
    const int row = id ? m_model->rowOf(*id) : -1;
    m_syncing = true;
    static_cast<StoryList*>(m_list)->choose(row < 0 ? QModelIndex() : m_model->index(row));
    m_syncing = false;
}

void LibraryView::rowChosen(const QModelIndex& index)
{
    if (!index.isValid() || !m_selection)
        return;
    m_selection->choose(index.data(LibraryModel::IdRole).toString());
}

void LibraryView::showImportError(const QString& message)
{
    QMessageBox* box = plainMessageBox(QMessageBox::Warning, QStringLiteral("Story was not imported"), message, this);
    box->setObjectName(QStringLiteral("library.importError"));
    box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    keepPlain(box);
    box->open();
}

QCoro::Task<QString> LibraryView::chooseWithDialog(QWidget* parent)
{
    // The same chooser as the one that exports a story.
    QFileDialog* dialog = fileChooser({.parent = parent, .title = QStringLiteral("Import a story"),
                                       .filter = QStringLiteral("Story packages (*.zip)")});
    dialog->setObjectName(QStringLiteral("library.importDialog"));
    return DialogWait::chosenFile(dialog);
}

QCoro::Task<> LibraryView::importTransfer()
{
    if (!m_store.connection().isReady() || m_store.isBusy(Store::Busy::transferring))
        co_return;
    QPointer<LibraryView> self(this);
    const FileChooser choose = m_chooseFile;
    const QString path = co_await choose(this);
    if (!self || path.isEmpty())
        co_return;
    // Whatever the chooser returned: a named pipe must not block the window,
    // nor a device run on past the largest package.
    RegularFile::Read read = RegularFile::read(path, {.maxBytes = maxPackageBytes});
    if (!read.bytes) {
        showImportError(importProblemText(read));
        co_return;
    }
    upload(QPointer<StoryStore>(&m_store), m_selection, std::move(*read.bytes), [self](const QString& message) {
        if (self)
            self->showImportError(message);
    });
}
