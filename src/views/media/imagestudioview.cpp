/*
 * Runs the sheet for a story's picture settings, the visual director and the queue of image jobs.
 * The constructor builds the controls once; after that refresh sets them from m_story and the
 * store, whenever either changes and as a request starts or ends. Clicks on settings go out
 * through sendSettings as requests naming just the fields concerned, and the controls follow once
 * the store reports the changed story. Director and queue requests go through run, a coroutine
 * that counts itself in m_requests, and catchFailure claims a failure from the store only while
 * that count is above zero. syncQueue matches rows to jobs by id, so a row outlives a change of
 * its job.
 */
#include "imagestudioview.h"

#include "bipolarslider.h"
#include "disclosure.h"
#include "developertools.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "imagefrequencypicker.h"
#include "imagejobrow.h"
#include "imagerunnerpicker.h"
#include "imagestylefield.h"
#include "inklabel.h"
#include "problemvoice.h"
#include "retire.h"
#include "scrollpane.h"
#include "settingrow.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"
#include "toggleswitch.h"
#include "tint.h"
#include "sheetbar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

using Store::Busy;

// A connection without a health report counts as not ready. refresh disables the whole column on
// this answer, and opening skips its queue request.
bool ImageStudioView::isReady(const Store::Connection& connection)
{
    return connection.isReady() && connection.health() && connection.health()->comfyReady;
}

// 0 gives "Queued nothing.", 1 gives "Queued 1 shot.", 3 gives "Queued 3 shots."
QString ImageStudioView::queuedText(int jobs)
{
    if (jobs == 0)
        return QStringLiteral("Queued nothing.");
    if (jobs == 1)
        return QStringLiteral("Queued 1 shot.");
    return QStringLiteral("Queued ") + QString::number(jobs) + QStringLiteral(" shots.");
}

// For 0 this gives "0 running", which is not seen: refresh hides the pill at 0.
QString ImageStudioView::activeText(int running)
{
    return running == 1 ? QStringLiteral("1 running") : QString::number(running) + QStringLiteral(" running");
}

ImageStudioView::ImageStudioView(StoryStore& store, DeveloperTools* developer, Domain::Story story, QWidget* parent)
    : QWidget(parent), m_store(store), m_developer(developer), m_story(std::move(story))
{
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);

    auto* bar = new SheetBar({.title = QStringLiteral("Images"), .leading = QStringLiteral("Done")}, this);
    m_done = bar->leadingButton();
    connect(m_done, &QAbstractButton::clicked, this, &ImageStudioView::doneRequested);
    whole->addWidget(bar);

    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(18, 18, 18, 18);
    m_column = new QWidget(content);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    outer->addWidget(m_column);
    // Takes up the spare height, so a short column stays at the top of the pane.
    outer->addStretch(1);

    m_notice = wrapped(new InkLabel(
        QStringLiteral("New images are unavailable right now. Saved pictures stay in your story."),
        Fonts::ui(TypeScale::body), Ink::proseDim, m_column));
    column->addWidget(m_notice);
    m_problem = new QWidget(m_column);
    m_problem->setObjectName(QStringLiteral("images.problem"));
    auto* problem = new QVBoxLayout(m_problem);
    problem->setContentsMargins(0, 0, 0, 0);
    problem->setSpacing(Spacing::tight);
    m_problemLine =
        wrapped(new InkLabel(QString(), Fonts::ui(TypeScale::body), Tint::danger, m_problem));
    problem->addWidget(m_problemLine);
    m_problemDetail = wrapped(new InkLabel(QString(), Fonts::ui(TypeScale::note), Ink::muted));
    m_problemDetailBox = new Disclosure(QStringLiteral("Details"), std::nullopt, false, m_problemDetail, m_problem);
    problem->addWidget(m_problemDetailBox);
    m_problem->hide();
    column->addWidget(m_problem);
    // No pointer is kept: showProblem reaches the voice again through ProblemVoice::of. The
    // callback reads the label when it is called, so it gives the text of that moment.
    new ProblemVoice(m_problem, ProblemVoice::FirstShow::quiet, [this] { return m_problemLine->text(); });
    buildSettings(column);
    buildDirector(column);
    buildQueue(column);

    m_pane = new ScrollPane(content, Clock::system(), this);
    // Rows going on below fade into the sheet at its lower edge, never cut there.
    m_pane->setLowerFade(Ink::surface);
    whole->addWidget(m_pane, 1);

    connect(&m_store, &StoryStore::connectionChanged, this, &ImageStudioView::refresh);
    connect(&m_store, &StoryStore::busyChanged, this, &ImageStudioView::refresh);
    connect(&m_store, &StoryStore::imageCapabilitiesChanged, this, &ImageStudioView::refresh);
    connect(&m_store, &StoryStore::imageJobsChanged, this, &ImageStudioView::refresh);
    connect(&m_store, &StoryStore::lastDirectorResultChanged, this, &ImageStudioView::refresh);
    // Failures do not go to refresh: catchFailure first has to decide whether they belong to this
    // sheet.
    connect(&m_store, &StoryStore::lastFailureChanged, this, &ImageStudioView::catchFailure);
    // The store may have moved on to another story while this sheet still holds its own; only a
    // story with the same id replaces m_story.
    connect(&m_store, &StoryStore::storyChanged, this, [this] {
        if (m_store.story() && m_store.story()->id == m_story.id)
            setStory(*m_store.story());
    });
    // The developer tools may be null. refresh then treats them as not revealed, and the runner
    // picker stays hidden.
    if (m_developer)
        connect(m_developer, &DeveloperTools::isRevealedChanged, this, &ImageStudioView::refresh);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Comes last because refresh touches the controls from all three build methods.
    refresh();
}

// The values given here are only the first ones; refresh sets them again from m_story. The
// callbacks send a request and do not write m_story themselves.
void ImageStudioView::buildSettings(QVBoxLayout* column)
{
    const Domain::StorySettings& settings = m_story.settings;
    m_frequency = new ImageFrequencyPicker(
        {.frequency = settings.imageFrequency.value_or(Domain::ImageFrequency::off),
         .onChange = [this](Domain::ImageFrequency frequency) {
             HostAPI::UpdateSettingsRequest request;
             request.imageFrequency = frequency;
             sendSettings(std::move(request));
         }},
        m_column);
    column->addWidget(m_frequency);
    column->addWidget(new Rule(0, m_column));
    m_style = new ImageStyleField(m_store, settings.imageStyle, m_column);
    column->addWidget(m_style);
    m_autoSwitch = new ToggleSwitch(settings.autoIllustrate, m_column);
    m_autoSwitch->setAccessibleName(QStringLiteral("Add pictures automatically"));
    connect(m_autoSwitch, &ToggleSwitch::toggleRequested, this, [this](bool on) {
        HostAPI::UpdateSettingsRequest request;
        request.autoIllustrate = on;
        sendSettings(std::move(request));
    });
    m_autoRow = new SettingRow(QStringLiteral("Add pictures automatically"), m_autoSwitch, m_column);
    column->addWidget(m_autoRow);
    // Kept as a member because refresh hides it along with the runner picker.
    m_runnerRule = new Rule(0, m_column);
    column->addWidget(m_runnerRule);
    m_runner = new ImageRunnerPicker(
        {.onProvider =
             [this](Domain::ImageProvider provider) {
                 HostAPI::UpdateSettingsRequest request;
                 request.imageProvider = provider;
                 // Workflows are listed per runner, so a change of runner sets the workflow back
                 // to auto in the same request. Otherwise the id chosen for the old runner would
                 // stay, and show as a stray pill if the new one does not offer it.
                 request.imageWorkflow = QStringLiteral("auto");
                 sendSettings(std::move(request));
             },
         .onWorkflow =
             [this](QString workflow) {
                 HostAPI::UpdateSettingsRequest request;
                 request.imageWorkflow = std::move(workflow);
                 sendSettings(std::move(request));
             }},
        m_column);
    column->addWidget(m_runner);
    column->addWidget(new Rule(0, m_column));
}

void ImageStudioView::buildDirector(QVBoxLayout* column)
{
    auto* section = new QWidget(m_column);
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::item);
    stack->addWidget(new SectionLabel(QStringLiteral("Visual director"), Ink::muted, section));
    auto* line = new QWidget(section);
    line->setMinimumHeight(32);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::row);
    m_direct = new EmberButton(QStringLiteral("Direct the latest passage"), {.tint = std::nullopt, .filled = false},
                               line);
    connect(m_direct, &QAbstractButton::clicked, this, [this] {
        // The host picks the passage, the kinds of shot and the characters.
        run(QPointer<ImageStudioView>(this), Request::direct);
    });
    row->addWidget(m_direct);
    row->addStretch(1);
    stack->addWidget(line);
    m_result = new InkLabel(QString(), Fonts::ui(11.5), Ink::muted, section);
    stack->addWidget(m_result);
    column->addWidget(section);
}

// The layout starts with the header and the empty state. syncQueue appends the job rows behind
// them, so these two keep their places at the top.
void ImageStudioView::buildQueue(QVBoxLayout* column)
{
    auto* section = new QWidget(m_column);
    m_queue = new QVBoxLayout(section);
    m_queue->setContentsMargins(0, 0, 0, 0);
    m_queue->setSpacing(Spacing::item);
    auto* header = new QWidget(section);
    header->setFixedHeight(32);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::item);
    row->addWidget(new SectionLabel(QStringLiteral("Queue"), Ink::muted, header));
    row->addStretch(1);
    row->addSpacing(Spacing::snug);
    m_running = new StatusPill(QString(), Tint::info, true, header);
    row->addWidget(m_running);
    m_refresh = new GlyphButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), std::nullopt,
                                Ink::proseDim, header);
    connect(m_refresh, &GlyphButton::triggered, this, [this] { run(QPointer<ImageStudioView>(this), Request::queue); });
    row->addWidget(m_refresh);
    m_queue->addWidget(header);

    m_empty = new EmptyState({.title = QStringLiteral("Nothing queued."),
                              .detail = QStringLiteral("Shots appear when the director asks.")},
                             section);
    m_queue->addWidget(m_empty);
    column->addWidget(section);
}

// Takes over the story without comparing ids; that test sits in the storyChanged handler.
void ImageStudioView::setStory(const Domain::Story& story)
{
    m_story = story;
    refresh();
}

void ImageStudioView::refresh()
{
    const bool ready = isReady(m_store.connection());
    const bool settingsBusy = m_store.isBusy(Busy::settings);
    const Domain::StorySettings& settings = m_story.settings;
    // The Done button lies outside this column and keeps working while the rest is disabled. In Qt
    // a child cannot be enabled under a disabled parent, so the setEnabled calls further down do
    // not undo this.
    m_column->setEnabled(ready);
    m_notice->setVisible(!ready);

    m_frequency->setFrequency(settings.imageFrequency.value_or(Domain::ImageFrequency::off), settingsBusy);
    m_style->setCurrent(settings.imageStyle);
    m_autoSwitch->setOn(settings.autoIllustrate);
    m_autoRow->setEnabled(!settingsBusy);
    const bool revealed = m_developer && m_developer->isRevealed();
    m_runnerRule->setVisible(revealed);
    m_runner->setVisible(revealed);
    // setValues rebuilds all rows and chips, so it is left out while the picker is hidden.
    // Revealing it triggers refresh, which then brings it up to date. An empty workflow in the
    // settings is passed on as auto.
    if (revealed) {
        m_runner->setValues(m_store.imageCapabilities(), settings.imageProvider.value_or(Domain::ImageProvider::auto_),
                            settings.imageWorkflow.isEmpty() ? QStringLiteral("auto") : settings.imageWorkflow,
                            settingsBusy);
    }

    const bool directing = m_store.isBusy(Busy::directing);
    m_direct->setText(directing ? QStringLiteral("Directing\u2026") : QStringLiteral("Direct the latest passage"));
    // Needs at least one turn in the story, and no director request already under way.
    m_direct->setEnabled(!m_story.turns.isEmpty() && !directing);
    const auto& answer = m_store.lastDirectorResult();
    // The store may still hold the answer to an earlier request while a new one runs;
    // m_resultStale keeps that old count out of sight.
    m_result->setVisible(answer.has_value() && !m_resultStale);
    if (answer)
        m_result->setText(queuedText(int(answer->jobs.size())));

    const int running = int(m_store.activeImageJobs().size());
    m_running->setVisible(running > 0);
    m_running->setText(activeText(running));
    m_refresh->setBusy(m_store.isBusy(Busy::imageJobs));
    syncQueue();
}

// Shows the jobs in reverse order of the store's list: a, b, c there become c, b, a here. Rows are
// moved from m_rows to kept as their jobs are met, so what remains in m_rows belongs to jobs that
// are gone.
void ImageStudioView::syncQueue()
{
    const QList<Domain::ImageJob>& jobs = m_store.imageJobs();
    m_empty->setVisible(jobs.isEmpty());
    QHash<QString, ImageJobRow*> kept;
    QList<ImageJobRow*> order;
    for (auto it = jobs.crbegin(); it != jobs.crend(); ++it) {
        const Domain::ImageJob& job = *it;
        // Should an id occur twice, the entry later in the store's list wins, since the walk
        // starts at the end.
        if (kept.contains(job.id))
            continue;
        ImageJobRow* row = m_rows.take(job.id);
        if (!row) {
            const QString id = job.id;
            // The row's callbacks hold the id and a guarded pointer to the store, not the view or
            // a reference to the job. Once the store is destroyed, a click does nothing.
            QPointer<StoryStore> store(&m_store);
            row = new ImageJobRow(
                job, [store, id] { if (store) store->cancelImageJob(id); },
                [store, id] { if (store) store->retryImageJob(id); }, m_queue->parentWidget());
        } else if (!(row->job() == job)) {
            // Only for a job that differs, since setJob makes the pill and the detail labels anew.
            row->setJob(job);
        }
        kept.insert(job.id, row);
        order.append(row);
    }
    // as_const keeps the loop from detaching the hash, that is, from copying it if its data is
    // shared.
    for (ImageJobRow* gone : std::as_const(m_rows))
        retire(gone);
    m_rows = kept;
    // All rows come out before they are added back, so the layout ends up in the new order even
    // when a job was inserted or moved. removeWidget leaves the widget itself alive, and a new row
    // that is not yet in the layout is no problem for it.
    for (ImageJobRow* row : order)
        m_queue->removeWidget(row);
    for (ImageJobRow* row : order) {
        m_queue->addWidget(row);
        row->show();
    }
}

// Walks the layout because the hash in m_rows has no order. The header and the empty state fail
// the cast and are skipped.
QList<ImageJobRow*> ImageStudioView::jobRows() const
{
    QList<ImageJobRow*> rows;
    for (int i = 0; i < m_queue->count(); ++i) {
        if (auto* row = qobject_cast<ImageJobRow*>(m_queue->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

void ImageStudioView::sendSettings(HostAPI::UpdateSettingsRequest request)
{
    // Not tied to the sheet: a change already sent lands in the store after it closes.
    m_store.apply(std::move(request));
}

// Qt sends this event again each time the sheet is shown, so the queue is asked for afresh. The
// task is not awaited: it runs up to its first suspension here and goes on from the event loop.
void ImageStudioView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    opening(QPointer<ImageStudioView>(this));
}

// Asks for the capabilities only while no provider is known, then for the queue. The sheet can be
// closed and destroyed during a co_await, so self is tested again after it before anything is read
// through it.
QCoro::Task<> ImageStudioView::opening(QPointer<ImageStudioView> self)
{
    if (!self)
        co_return;
    StoryStore* store = &self->m_store;
    if (store->imageCapabilities().providers.isEmpty()) {
        co_await store->loadImageCapabilities();
        if (!self)
            co_return;
    }
    // Tested after the load, not before, because the connection may have changed in the meantime.
    if (isReady(store->connection()))
        co_await run(self, Request::queue);
}

// Carries one request from start to end: clears the old problem, counts itself in, waits for the
// store, counts itself out and refreshes. The view may go during the wait, hence the guarded
// pointer instead of this.
QCoro::Task<> ImageStudioView::run(QPointer<ImageStudioView> self, Request request)
{
    if (!self)
        co_return;
    StoryStore* store = &self->m_store;
    // What the last request said goes as soon as another one starts.
    self->showProblem(std::nullopt);
    // Hides the old count from the start of a new director request. Only success clears the flag,
    // so after a failure the old count stays hidden.
    if (request == Request::direct)
        self->m_resultStale = true;
    // A count and not a flag, because a queue request and a director request can overlap: when one
    // of two ends, the count drops from 2 to 1 and failures are still caught. It must rise before
    // the wait, so that a failure reported during it finds the count above zero.
    ++self->m_requests;
    self->refresh();
    bool directed = false;
    if (request == Request::direct) {
        // Named, not a temporary of the co_await: GCC 12 destroys such a
        // temporary twice.
        HostAPI::VisualDirectorRequest asked;
        directed = co_await store->directVisuals(std::move(asked));
    }
    else
        co_await store->refreshImageJobs();
    // If the view is gone, so are its count and its flag, and there is nothing left to settle.
    if (!self)
        co_return;
    --self->m_requests;
    if (directed)
        self->m_resultStale = false;
    self->refresh();
}

void ImageStudioView::catchFailure()
{
    // Without a request of this sheet under way, the failure stays in the store for whoever else
    // shows it.
    if (m_requests == 0 || !m_store.lastFailure())
        return;
    // Told here, where the reader asked; the reader behind the sheet stays quiet.
    const Store::Trouble trouble = *m_store.lastFailure();
    // The copy has to be made before this, as the store's failure is gone afterwards. Should
    // clearing signal another change, the test above ends that second call.
    m_store.clearLastFailure();
    showProblem(trouble);
}

// Without a trouble it empties and hides the block, which is how run clears the last message. The
// suggestion, if there is one, goes into the Details box, and the box is hidden when there is
// none.
void ImageStudioView::showProblem(const std::optional<Store::Trouble>& trouble)
{
    // The words first: the line is heard as it shows.
    m_problemLine->setText(trouble ? trouble->message : QString());
    const QString detail = trouble ? trouble->suggestion.value_or(QString()) : QString();
    m_problemDetail->setText(detail);
    m_problemDetailBox->setVisible(!detail.isEmpty());
    m_problem->setVisible(trouble.has_value());
    ProblemVoice::of(m_problem)->follow();
    // The block sits near the top of the column, while the reader may have scrolled down to the
    // queue.
    if (trouble)
        m_pane->ensureWidgetVisible(m_problem);
}

void ImageStudioView::paintEvent(QPaintEvent*)
{
    // The colour is worked out on each paint, so a change of theme needs no more than the update
    // connected in the constructor.
    QPainter p(this);
    p.fillRect(rect(), Ink::surface.resolve(Theme::instance().isDark()));
}
