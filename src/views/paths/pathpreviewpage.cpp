/*
 * Shows one story path beside or on top of the map: a fixed header, a scrolling body and, for a
 * path still kept, a foot with the button that opens it. The constructor builds the fixed parts
 * once, then render() refills the body from three pieces of state: the path in m_args, the loaded
 * preview and the trouble text. load() asks the story client for the preview, changes that state
 * and calls render() again, so the body is redrawn whole rather than patched. Wording that depends
 * on counts or positions is kept in small pure functions apart from the widgets.
 */
#include "pathpreviewpage.h"

#include "inklabel.h"
#include "common/smallspinner.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "fonts.h"
#include "kit.h"
#include "pathspieces.h"
#include "problemvoice.h"
#include "prose.h"
#include "proseview.h"
#include "scrollpane.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storyclient.h"
#include "storystore.h"
#include "symbolmark.h"
#include "symbols.h"
#include "theme.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace PathPreviewText {

// load() stores this text in m_trouble, and a non-empty m_trouble is what makes render() show the
// error and its retry button in place of the spinner.
QString loadTrouble()
{
    return QStringLiteral(
        "This preview couldn’t be opened. Refresh the map if the path has moved.");
}

// A sequence of 0 means the path left its parent before any passage, so 0 gives "From the
// beginning" and 7 gives "Split after passage 7".
QString splitLabel(qint64 sequence)
{
    return sequence != 0 ? QStringLiteral("Split after passage ") + QString::number(sequence)
                         : QStringLiteral("From the beginning");
}

// Names the passage shown in the preview. With a latest passage of sequence 12 it gives "At the
// split · 12" when `atSplit` is true and "Latest passage · 12" otherwise.
QString latestLabel(const std::optional<Domain::PathPassage>& latest, bool atSplit)
{
    // Tested before `atSplit`, because without a passage there is no sequence to print; render()
    // shows the premise under this label.
    if (!latest)
        return QStringLiteral("Before the first passage");
    return (atSplit ? QStringLiteral("At the split") : QStringLiteral("Latest passage")) +
           QStringLiteral(" · ") + QString::number(latest->sequence);
}

// Only a count of exactly 1 takes the singular: 0 gives "0 saved points", 1 gives "1 saved point".
QString placesTitle(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" saved ") +
           (count == 1 ? QStringLiteral("point") : QStringLiteral("points"));
}

// Counts passages that have alternates, not the alternates themselves: two passages with 3 and 4
// versions give "Alternate takes in 2 passages".
QString takesTitle(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("No alternate takes yet");
    return QStringLiteral("Alternate takes in ") + QString::number(count) + QLatin1Char(' ') +
           (count == 1 ? QStringLiteral("passage") : QStringLiteral("passages"));
}

} // namespace PathPreviewText

namespace {

// A symbol and a text as one line.
QWidget* symbolLine(const QString& symbol, QLabel* text, AdaptiveColor color, QWidget* parent)
{
    // The row takes over `text` by reparenting it, so a caller may create the label under another
    // widget first and need not delete it.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::snug);
    // Aligned to the top so that the symbol stays beside the first line when the text wraps onto
    // more.
    layout->addWidget(new SymbolMark(symbol, 12, color, row), 0, Qt::AlignTop);
    text->setParent(row);
    layout->addWidget(text, 1);
    return row;
}

// The foot under the preview's divider: the surface colour, its lower
// corners rounded as the pane around it is (inside its 1-pixel edge), so
// the pane's border and corners stay whole below the foot. A pushed page
// has no pane and keeps square corners.
class PreviewFoot final : public QWidget {
public:
    PreviewFoot(qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius)
    {
        // The colour is resolved inside paintEvent(), so a repaint is enough to pick up a new
        // theme.
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    // For a radius of 10 and a height of 60 the rounded shape runs from -20 to 60. Its upper
    // corners fall outside the widget and are clipped, which leaves a straight top edge under the
    // divider.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_radius <= 0) {
            painter.fillRect(rect(), Ink::surface.resolve());
            return;
        }
        // Only the lower corners are round: the shape reaches above the top.
        Kit::fillRounded(painter, QRectF(0, -2 * m_radius, width(), height() + 2 * m_radius), m_radius,
                         Ink::surface.resolve());
    }

private:
    qreal m_radius;
};

} // namespace

PathPreviewPage::PathPreviewPage(Args args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args))
{
    setObjectName(QStringLiteral("paths.previewPage"));
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Moves the preview handed in out of m_args, so that m_preview is the single copy the page
    // reads and later replaces.
    m_preview = std::exchange(m_args.preview, std::nullopt);
    // Must come before render(), which writes into the body layout, the title label and the open
    // button that build() creates.
    build();
    render();
    // A path no longer kept has nothing to fetch, and a preview handed in makes the request
    // needless. The returned task can be dropped: a QCoro task starts at once and runs on without
    // its handle.
    if (m_args.node.available && !m_preview)
        load();
}

PathPreviewPage::~PathPreviewPage()
{
    // A load may still be waiting when the page goes away, and both its error callback and the
    // code after its wait use this object.
    m_load.cancel();
}

// A pushed page carries the path's own title, while a page beside the tree leaves the general
// "Paths" in place. The title comes from the node given at construction, not from the loaded
// preview.
QString PathPreviewPage::navigationTitle() const
{
    return m_args.inNavigation ? m_args.node.title : QStringLiteral("Paths");
}

// Looks the parent up by id in the family and gives null both for a path without a parent and for
// a parent the family does not hold. The pointer refers into m_args.family.nodes, so use it at
// once and copy what must last longer.
const Domain::StoryPath* PathPreviewPage::parentNode() const
{
    if (!m_args.node.parentID)
        return nullptr;
    for (const Domain::StoryPath& candidate : m_args.family.nodes)
        if (candidate.id == *m_args.node.parentID)
            return &candidate;
    return nullptr;
}

// Whether the passage being previewed is the very one this path branched from, compared by variant
// and not by sequence number. It is false until a preview has loaded, so the split panel can show
// at first and go once the preview proves to hold the same passage.
bool PathPreviewPage::atSplit() const
{
    // The order matters: each test guards the dereference that follows it, for the preview, its
    // latest passage, the origin and the origin's variant.
    return m_preview && m_preview->latest && m_args.node.origin && m_args.node.origin->variantID &&
           *m_args.node.origin->variantID == m_preview->latest->variantID;
}

void PathPreviewPage::paintEvent(QPaintEvent*)
{
    // Pushed pages lie on the sunken colour; beside the tree the pane's frame paints it.
    if (m_args.inNavigation) {
        QPainter painter(this);
        painter.fillRect(rect(), Ink::sunken.resolve());
    }
}

// Runs once and makes what outlives a render(): header, scroll pane and foot. Anything that
// depends on the loaded preview belongs in render(), or is updated at its end as the title and the
// open button are.
void PathPreviewPage::build()
{
    const Domain::StoryPath& node = m_args.node;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 20, 20, 20);
    headerLayout->setSpacing(Spacing::group);
    // Being the open story is tested first, so the current path reads "You are here" even when it
    // is no longer available.
    const QString label = m_args.currentID == node.id ? QStringLiteral("You are here")
                          : node.available            ? QStringLiteral("Preview")
                                                      : QStringLiteral("Earlier path");
    auto* section = new SectionLabel(label, Ink::muted, header);
    section->setObjectName(QStringLiteral("paths.preview.label"));
    headerLayout->addWidget(section);
    // Kept as a member because render() replaces the text with the title from the preview.
    m_title = wrapped(new InkLabel(node.title, Fonts::prose(TypeScale::hero), Ink::prose, header));
    m_title->setObjectName(QStringLiteral("paths.preview.title"));
    headerLayout->addWidget(m_title);
    if (const Domain::StoryPath* parent = parentNode()) {
        // The parent becomes a button only when the caller supplied a way to go there; otherwise
        // the same place holds a plain "From …" line under the same object name.
        if (m_args.selectAncestor) {
            auto* ancestor = new QPushButton(parent->title, header);
            ancestor->setObjectName(QStringLiteral("paths.preview.ancestor"));
            ancestor->setFlat(true);
            ancestor->setCursor(Qt::PointingHandCursor);
            ancestor->setFont(Fonts::ui(TypeScale::note));
            ancestor->setIcon(QIcon(Symbols::pixmap(QStringLiteral("arrow.turn.up.left"), 12,
                                                    Ink::proseDim.resolve(), devicePixelRatioF())));
            ancestor->setStyleSheet(
                QStringLiteral("QPushButton { border: none; background: transparent; color: %1; "
                               "text-align: left; padding: 0; }")
                    .arg(Ink::proseDim.resolve().name()));
            // Copied so that the click handler holds the id itself and not a pointer into the
            // family's list.
            const QString parentID = parent->id;
            connect(ancestor, &QPushButton::clicked, this,
                    [this, parentID] { m_args.selectAncestor(parentID); });
            headerLayout->addWidget(ancestor, 0, Qt::AlignLeft);
        } else {
            QLabel* from = wrapped(new InkLabel(QStringLiteral("From ") + parent->title,
                                                Fonts::ui(TypeScale::note), Ink::muted, header));
            from->setObjectName(QStringLiteral("paths.preview.ancestor"));
            headerLayout->addWidget(
                symbolLine(QStringLiteral("arrow.turn.up.left"), from, Ink::muted, header));
        }
    }
    column->addWidget(header);

    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(20, 20, 20, 20);
    m_bodyLayout->setSpacing(23);
    auto* scroll = new ScrollPane(m_body, Clock::system(), this);
    scroll->setObjectName(QStringLiteral("paths.preview"));
    // The preview holds only text: the pane is the stop a keyboard reader
    // scrolls it from.
    scroll->setAccessibleName(QStringLiteral("Preview"));
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // Set after the body is handed to the pane, since QScrollArea turns background filling on for
    // the widget it is given. With it on, the body would cover the colour painted behind the page.
    m_body->setAutoFillBackground(false);
    // The only stretch in the column: the pane takes the spare height, while header and foot keep
    // their own and stay in view as the text scrolls.
    column->addWidget(scroll, 1);

    // A path no longer kept cannot be opened, so it gets neither divider nor foot. The open button
    // is then not made, which is why render() tests m_open before using it.
    if (node.available) {
        column->addWidget(new Rule(0, this));
        // Half a pixel less than the pane's radius follows the inside of its 1-pixel edge: a
        // radius of 10 would give 9.5. A pushed page passes 0, which selects the plain square
        // fill.
        auto* foot = new PreviewFoot(m_args.inNavigation ? 0 : PathPreviewPage::paneRadius - 0.5, this);
        foot->setObjectName(QStringLiteral("paths.preview.foot"));
        auto* footLayout = new QVBoxLayout(foot);
        footLayout->setContentsMargins(16, 16, 16, 16);
        footLayout->setSpacing(9);
        m_open = new TrailingSymbolButton(
            m_args.currentID == node.id ? QStringLiteral("Return to this path")
                                        : QStringLiteral("Open this path"),
            QStringLiteral("arrow.up.right"), {.tint = std::nullopt, .filled = true}, foot);
        m_open->setObjectName(QStringLiteral("paths.open"));
        m_open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QString id = node.id;
        connect(m_open, &QAbstractButton::clicked, this, [this, id] {
            // The callback is optional; without one a click does nothing.
            if (m_args.openPath)
                m_args.openPath(id);
        });
        footLayout->addWidget(m_open);
        QLabel* note = new InkLabel(QStringLiteral("Opening it leaves your other paths unchanged."),
                                    Fonts::ui(TypeScale::fine), Ink::muted, foot);
        note->setAlignment(Qt::AlignHCenter);
        footLayout->addWidget(note);
        column->addWidget(foot);
    }
}

// Rebuilds the whole body from the current state, so it can be called after any change to
// m_preview or m_trouble. The notes on a missing path, the split and a broken link are independent
// and may appear together; below them comes the preview, or the spinner when there is neither
// preview nor trouble.
void PathPreviewPage::render()
{
    // takeAt() hands over the layout item but leaves its widget alive under the body, so both are
    // deleted here. The closing stretch has no widget, and deleting the null pointer it returns
    // does nothing.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Domain::StoryPath& node = m_args.node;
    QWidget* body = m_body;
    auto add = [this](QWidget* widget) { m_bodyLayout->addWidget(widget); };

    if (!node.available) {
        QLabel* note = wrapped(new InkLabel(
            QStringLiteral("This earlier path isn’t in your library anymore. Paths that branched "
                           "from it are still here."),
            Fonts::prose(TypeScale::reading), Ink::muted, body));
        note->setObjectName(QStringLiteral("paths.preview.unavailable"));
        add(note);
    }
    // Shows where the path left its parent. It is left out when the latest passage is itself the
    // split point, as the same passage would otherwise appear twice.
    if (node.origin && parentNode() && !atSplit()) {
        auto* split = new FilledPanel(Ink::clear, 0, std::nullopt, body);
        split->setObjectName(QStringLiteral("paths.preview.split"));
        auto* layout = new QHBoxLayout(split);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(11);
        auto* bar = new FilledPanel(Ink::ember, 0, std::nullopt, split);
        // Only the width is fixed, so the layout stretches the bar to the full height of the text
        // beside it.
        bar->setFixedWidth(2);
        layout->addWidget(bar);
        auto* stack = new QVBoxLayout;
        stack->setSpacing(Spacing::row);
        stack->addWidget(new SectionLabel(PathPreviewText::splitLabel(node.origin->sequence),
                                          Ink::muted, split));
        // An origin can outlive its text: the label above still names the passage, and this
        // sentence stands in for an empty excerpt.
        const QString excerpt =
            node.origin->excerpt.isEmpty()
                ? QStringLiteral("The original split-point text is no longer available.")
                : node.origin->excerpt;
        QLabel* text = wrapped(new InkLabel(excerpt, Fonts::prose(16), Ink::proseDim, split));
        text->setObjectName(QStringLiteral("paths.preview.splitText"));
        stack->addWidget(text);
        layout->addLayout(stack, 1);
        add(split);
    }
    if (node.brokenLink) {
        QLabel* note = wrapped(new InkLabel(
            QStringLiteral(
                "An earlier connection could not be followed. This path is still available."),
            Fonts::ui(TypeScale::body), Ink::muted, body));
        note->setObjectName(QStringLiteral("paths.preview.broken"));
        add(note);
    }
    // load() clears the trouble before it renders, so a retry takes this message away and brings
    // the spinner back.
    if (!m_trouble.isEmpty()) {
        QLabel* trouble =
            wrapped(new InkLabel(m_trouble, Fonts::ui(TypeScale::body), Tint::danger, body));
        trouble->setObjectName(QStringLiteral("paths.preview.error"));
        // Made afresh each time the trouble comes: heard as it shows.
        new ProblemVoice(trouble, ProblemVoice::FirstShow::quiet);
        add(trouble);
        auto* retry = EmberButton::quiet(QStringLiteral("Try again"), body);
        retry->setObjectName(QStringLiteral("paths.preview.retry"));
        connect(retry, &QAbstractButton::clicked, this, [this] { load(); });
        m_bodyLayout->addWidget(retry, 0, Qt::AlignLeft);
    }
    if (m_preview) {
        const HostAPI::PathPreview& preview = *m_preview;
        auto* latest = new QWidget(body);
        latest->setObjectName(QStringLiteral("paths.preview.latest"));
        auto* latestLayout = new QVBoxLayout(latest);
        latestLayout->setContentsMargins(0, 0, 0, 0);
        latestLayout->setSpacing(Spacing::group);
        auto* latestLabel = new SectionLabel(
            PathPreviewText::latestLabel(preview.latest, atSplit()), Ink::muted, latest);
        latestLabel->setObjectName(QStringLiteral("paths.preview.latestLabel"));
        latestLayout->addWidget(latestLabel);
        auto* prose = new ProseView(TypeScale::reading, Ink::prose, latest);
        prose->setObjectName(QStringLiteral("paths.preview.prose"));
        // A path without any passage yet shows the story's premise, matching the "Before the first
        // passage" label above it.
        Prose::fill(prose->document(),
                    Prose::attributed(preview.latest ? preview.latest->text : preview.premise));
        latestLayout->addWidget(prose);
        // Tells the reader that the text above stops short because the preview was cut, not
        // because the passage ends there.
        if (preview.latest && preview.latest->truncated)
            latestLayout->addWidget(
                new InkLabel(QStringLiteral("The passage continues in the story."),
                             Fonts::ui(TypeScale::note), Ink::muted, latest));
        add(latest);

        auto* places = new QWidget;
        auto* placesLayout = new QVBoxLayout(places);
        placesLayout->setContentsMargins(0, 12, 0, 0);
        placesLayout->setSpacing(Spacing::inset);
        for (const Domain::Savepoint& point : preview.savedPlaces) {
            auto* row = new QWidget(places);
            // The id in the object name tells the rows apart, as labels may repeat.
            row->setObjectName(QStringLiteral("paths.preview.place.") + point.id);
            auto* rowLayout = new QVBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(Spacing::tight);
            rowLayout->addWidget(wrapped(
                new InkLabel(point.label, Fonts::prose(TypeScale::reading), Ink::prose, row)));
            // A point with a turn count of 4 reads "Through passage 4"; one with 0 was saved
            // before there was any passage.
            rowLayout->addWidget(new InkLabel(point.turnCount > 0
                                                  ? QStringLiteral("Through passage ") +
                                                        QString::number(point.turnCount)
                                                  : QStringLiteral("Before the first passage"),
                                              Fonts::ui(TypeScale::caption), Ink::muted, row));
            placesLayout->addWidget(row);
        }
        if (preview.savedPlaces.isEmpty())
            placesLayout->addWidget(new EmptyState({.title = QStringLiteral("No saved points yet."),
                                                    .identifier = QStringLiteral("paths.preview.places.empty")},
                                                   places));
        // Changes that are not among the rows above are only counted, and the line is left out
        // when there are none.
        if (preview.recoverableChanges > 0)
            placesLayout->addWidget(
                wrapped(new InkLabel(QString::number(preview.recoverableChanges) +
                                         QStringLiteral(" other changes can be restored from Saved points."),
                                     Fonts::ui(TypeScale::caption), Ink::muted, places)));
        auto* placesSection =
            new Disclosure(PathPreviewText::placesTitle(preview.savedPlaces.size()), std::nullopt,
                           false, places, body);
        placesSection->setObjectName(QStringLiteral("paths.preview.places"));
        add(placesSection);

        auto* takes = new QWidget;
        auto* takesLayout = new QVBoxLayout(takes);
        takesLayout->setContentsMargins(0, 12, 0, 0);
        takesLayout->setSpacing(Spacing::group);
        // One row per passage, not per version: an entry with sequence 4 and count 3 reads
        // "Passage 4" on the left and "3 versions kept" on the right.
        for (const Domain::PathVersions& entry : preview.versions) {
            auto* row = new QWidget(takes);
            row->setObjectName(QStringLiteral("paths.preview.take.") + entry.turnID);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->addWidget(
                new InkLabel(QStringLiteral("Passage ") + QString::number(entry.sequence),
                             Fonts::ui(TypeScale::note), Ink::muted, row));
            rowLayout->addStretch(1);
            rowLayout->addWidget(
                new InkLabel(QString::number(entry.count) + QStringLiteral(" versions kept"),
                             Fonts::ui(TypeScale::note), Ink::muted, row));
            takesLayout->addWidget(row);
        }
        if (preview.versions.isEmpty())
            takesLayout->addWidget(
                new EmptyState({.title = QStringLiteral("Another version of a passage doesn’t make a new path."),
                                .identifier = QStringLiteral("paths.preview.versions.empty")},
                               takes));
        auto* takesSection = new Disclosure(PathPreviewText::takesTitle(preview.versions.size()),
                                            std::nullopt, false, takes, body);
        takesSection->setObjectName(QStringLiteral("paths.preview.versions"));
        add(takesSection);
    } else if (node.available && m_trouble.isEmpty()) {
        // Reached only for a kept path with neither preview nor trouble. The constructor's own
        // render() already shows it, before the request begins.
        auto* loading = new QWidget(body);
        loading->setObjectName(QStringLiteral("paths.preview.loading"));
        auto* layout = new QHBoxLayout(loading);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(Spacing::item);
        layout->addWidget(new SmallSpinner(Ink::muted, loading));
        layout->addWidget(new InkLabel(QStringLiteral("Opening the preview…"),
                                       Fonts::ui(TypeScale::body), Ink::muted, loading));
        layout->addStretch(1);
        add(loading);
    }
    // Takes up the spare height so that short content stays at the top instead of being spread
    // over the pane.
    m_bodyLayout->addStretch(1);
    // The preview's title replaces the one from the map, which may be older.
    if (m_preview)
        m_title->setText(m_preview->path.title);
    // The button waits for a preview although its handler needs only the id, so it stays disabled
    // while loading and after a failed load.
    if (m_open)
        m_open->setEnabled(m_preview.has_value());
}

// Fetches the preview and leaves the page in one of two states: m_preview filled, or m_trouble set
// by the error callback. Each call first takes a new ticket, so a later call replaces the one
// before it.
QCoro::Task<> PathPreviewPage::load()
{
    if (!m_args.node.available)
        co_return;
    const HostCall::Ticket ticket = m_load.restart();
    // Cleared before render(), which shows the spinner only when the trouble text is empty.
    m_trouble.clear();
    render();
    StoryStore& store = *m_args.store;
    // Held as a local of the coroutine, so the shared pointer keeps the client alive until the
    // answer has come.
    const std::shared_ptr<StoryClientApi> client = sessionClient(store);
    // Only the newest run of a page that is still there writes anything.
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<HostAPI::PathPreview>> answerCall = runHostCall(ticket, client->pathPreview(m_args.node.id, ticket.cancel()),
                             {.store = &store, .tell = [this](const std::exception_ptr&) {
                                  // Set before render(), which reads it to choose the error and
                                  // retry button over the spinner.
                                  m_trouble = PathPreviewText::loadTrouble();
                                  render();
                              }});
    std::optional<HostAPI::PathPreview> answer = co_await std::move(answerCall);
    // No answer means that there is nothing to store, and a failure has already been shown by the
    // callback. Returning here, before any member is touched, also matters when the page was
    // destroyed during the wait.
    if (!answer)
        co_return;
    m_preview = std::move(*answer);
    // Swaps the spinner for the preview, updates the title and enables the open button.
    render();
}
