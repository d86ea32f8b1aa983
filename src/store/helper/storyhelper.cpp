/*
 * Runs the helper chat of one story: `ask` appends an exchange and starts `answer`, which feeds
 * the stream's batches through `receive` and `apply`, settles the outcome and re-reads the story
 * to find what changed. `load` puts stored exchanges in front of those already there. Since tasks
 * outlast single calls, each wait is followed by checks: `alive` for the helper, the task's token
 * for a stop, and `m_epoch` for a conversation cleared by `reset`. Exchanges are looked up by ID
 * each time, because the list can grow or be replaced during a wait.
 */
#include "helper/storyhelper.h"

#include "attempt.h"
#include "storyclienterror.h"
#include "trouble.h"

namespace {

const QString brokenOff = QStringLiteral("The helper stopped before it finished.");

} // namespace

StoryHelper::StoryHelper(QObject* parent) : QObject(parent) {}

// A running answer's reply is aborted; its task finds the helper gone.
StoryHelper::~StoryHelper()
{
    // Set before cancelling: a `QPointer` is cleared only in the `QObject` destructor, which runs
    // later, so a task resumed by the cancellation would still find a non-null pointer.
    m_closing = true;
    cancelTask(m_task);
}

bool StoryHelper::alive(const QPointer<StoryHelper>& self)
{
    return self && !self->m_closing;
}

const HelperExchange* StoryHelper::exchange(const QUuid& id) const
{
    for (const HelperExchange& exchange : m_exchanges) {
        if (exchange.id == id)
            return &exchange;
    }
    return nullptr;
}

HelperExchange* StoryHelper::find(const QUuid& id)
{
    for (HelperExchange& exchange : m_exchanges) {
        if (exchange.id == id)
            return &exchange;
    }
    return nullptr;
}

bool StoryHelper::isRunning() const
{
    // Looking at the last exchange is enough: `ask` refuses to start while one runs and appends at
    // the end, and `load` puts only answered ones in front.
    return !m_exchanges.isEmpty() && m_exchanges.last().isRunning();
}

void StoryHelper::setRemoval(std::optional<HelperEraseProposal> removal)
{
    if (m_removal == removal)
        return;
    m_removal = std::move(removal);
    emit removalChanged();
}

void StoryHelper::setLoadedStoryID(std::optional<QString> storyID)
{
    if (m_loadedStoryID == storyID)
        return;
    m_loadedStoryID = std::move(storyID);
    emit loadedStoryIDChanged();
}

void StoryHelper::setIsLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

QString StoryHelper::sentence(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StoryClientError& failure) {
        if (failure.kind() == StoryClientError::Kind::interrupted)
            return brokenOff;
    } catch (...) {
    }
    return Store::Trouble::fromError(error).message;
}

void StoryHelper::ask(QString question, Domain::Story story, Reload reload, Open open)
{
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty() || isRunning())
        return;
    // A new question withdraws the removal proposed before it, so an old proposal can't be
    // confirmed under a newer answer.
    setRemoval(std::nullopt);
    HelperExchange exchange;
    exchange.id = QUuid::createUuid();
    exchange.question = trimmed;
    exchange.liveActivity = HelperExchange::Activity::deciding();
    m_exchanges.append(exchange);
    emit exchangesChanged();
    // A task still re-reading after its answer keeps going: its repair lands
    // on its own exchange.
    TaskHandle task;
    // The member shares the handle with the running `answer`, which gives `stop`, `reset` and the
    // destructor something to cancel.
    m_task = task;
    answer(QPointer<StoryHelper>(this), exchange.id, trimmed, std::move(story), std::move(reload),
           std::move(open), task, m_epoch);
}

QCoro::Task<> StoryHelper::answer(QPointer<StoryHelper> self, QUuid id, QString question,
                                  Domain::Story before, Reload reload, Open open, TaskHandle task,
                                  quint64 epoch)
{
    bool opened = false;
    bool cancelled = false;   // a cancellation the helper did not ask for
    std::optional<bool> done; // whether the finished answer changed the story
    // The lambda captures this frame's locals by reference, which holds because it is awaited
    // right here.
    auto talking = co_await attempt([&]() -> QCoro::Task<> {
        StoryClient::HelperStream stream = co_await open(question, task.token());
        opened = true;
        // The stream is only ever left between frames (or once it ended): a
        // stop or reset cancels the token, which aborts the reply, so the
        // stream ends on its own.
        // Events come a read's worth at a time, taken in one step each: a
        // burst of any size needs no deeper stack, and the conversation
        // changes once per batch, not once per piece of the answer.
        auto batch = co_await stream.begin();
        while (batch != stream.end()) {
            if (!alive(self) || task.isCancelled())
                break;
            done = self->receive(*batch, id);
            if (done)
                break;
            co_await ++batch;
        }
    });
    std::exception_ptr failure = talking.failure;
    // A cancellation is no failure to show. If the task's own token was cancelled, `stop` or
    // `reset` has already dealt with the exchange; otherwise the cancellation came from elsewhere
    // and the method ends below.
    if (isCancellation(failure)) {
        cancelled = !task.isCancelled();
        failure = nullptr;
    }
    if (!alive(self) || cancelled)
        co_return;
    if (failure && !task.isCancelled())
        self->settle(HelperExchange::Outcome::failed(sentence(failure)), id);
    else if (opened && !done && !task.isCancelled())
        self->settle(HelperExchange::Outcome::failed(brokenOff), id);

    if (done) {
        // Without a reported change there is nothing to re-read, and after a `reset` the exchange
        // that would carry the repair is gone.
        if (!*done || self->m_epoch != epoch)
            co_return;
        const std::optional<Domain::Story> after = co_await reload();
        if (!alive(self) || task.isCancelled() || !after)
            co_return;
        self->record(HelperRepair::between(before, *after), id, epoch);
    } else if (opened && self->m_epoch == epoch) {
        // An answer broken off may have changed the story all the same; what
        // it changed is not known, so nothing is said about it.
        co_await reload();
    }
}

std::optional<bool> StoryHelper::receive(const StoryClient::HelperBatch& events, const QUuid& id)
{
    bool changed = false;
    std::optional<bool> done;
    for (const HelperEvent& event : events) {
        // `apply` stands first so that it runs for every event; the other way round, `||` would
        // skip it once something had changed.
        changed = apply(event, id) || changed;
        if (event.kind() == HelperEvent::Kind::done) {
            done = event.changed();
            // Whatever follows `done` in the same batch is dropped.
            break;
        }
    }
    if (changed)
        emit exchangesChanged();
    return done;
}

bool StoryHelper::apply(const HelperEvent& event, const QUuid& id)
{
    HelperExchange* exchange = find(id);
    // A stopped or failed exchange takes no late events, so its text and outcome stay as they
    // were.
    if (!exchange || !exchange->isRunning())
        return false;
    using Activity = HelperExchange::Activity;
    switch (event.kind()) {
    case HelperEvent::Kind::thinking:
        exchange->liveActivity = Activity::deciding();
        break;
    case HelperEvent::Kind::working: {
        QString label = event.action().trimmed();
        if (label.isEmpty())
            label = QStringLiteral("Working");
        exchange->steps.append(label);
        exchange->liveActivity = Activity::working(label);
        break;
    }
    case HelperEvent::Kind::delta:
        // Text resuming after a step starts a new paragraph. "Looking." then a step then "Found
        // it." shows as two paragraphs, while `wireAnswer` holds "Looking.Found it." without the
        // break.
        if (!exchange->answer.isEmpty() && exchange->liveActivity.kind != Activity::Kind::answering)
            exchange->answer += QStringLiteral("\n\n");
        exchange->answer += event.text();
        exchange->wireAnswer += event.text();
        exchange->liveActivity = Activity::answering();
        break;
    case HelperEvent::Kind::replace:
        exchange->answer = event.text();
        exchange->wireAnswer = event.text();
        exchange->liveActivity = Activity::answering();
        break;
    case HelperEvent::Kind::done:
        // Compared with the streamed text, not the shown one, so the added paragraph breaks
        // survive when the final text matches what was streamed.
        if (exchange->wireAnswer.trimmed() != event.text().trimmed()) {
            exchange->answer = event.text();
            exchange->wireAnswer = event.text();
        }
        exchange->outcome = HelperExchange::Outcome::answered();
        break;
    case HelperEvent::Kind::confirmation:
        setRemoval(event.proposal());
        // The exchange itself is unchanged, and `setRemoval` sends its own signal.
        return false;
    case HelperEvent::Kind::error: {
        QString text = event.message().trimmed();
        if (text.isEmpty())
            text = QStringLiteral("The helper couldn't finish that.");
        exchange->outcome = HelperExchange::Outcome::failed(text);
        break;
    }
    }
    return true;
}

void StoryHelper::settle(HelperExchange::Outcome outcome, const QUuid& id)
{
    HelperExchange* exchange = find(id);
    // The first outcome wins, so callers may settle an exchange that has already ended.
    if (!exchange || !exchange->isRunning())
        return;
    exchange->outcome = std::move(outcome);
    emit exchangesChanged();
}

void StoryHelper::record(std::optional<HelperRepair> repair, const QUuid& id, quint64 epoch)
{
    if (!repair || epoch != m_epoch)
        return;
    HelperExchange* exchange = find(id);
    if (!exchange)
        return;
    exchange->repair = repair;
    emit exchangesChanged();
}

void StoryHelper::stop()
{
    if (!isRunning())
        return;
    // Settled before the cancellation, so the task, once it resumes, finds the exchange ended and
    // can't mark it failed.
    settle(HelperExchange::Outcome::stopped(), m_exchanges.last().id);
    cancelTask(m_task);
}

void StoryHelper::reset()
{
    // Raised first, so a task or load that resumes from here on sees that its conversation is
    // over.
    ++m_epoch;
    cancelTask(m_task);
    if (!m_exchanges.isEmpty()) {
        m_exchanges.clear();
        emit exchangesChanged();
    }
    setRemoval(std::nullopt);
    setLoadedStoryID(std::nullopt);
    setIsLoading(false);
}

void StoryHelper::removalCompleted()
{
    setRemoval(std::nullopt);
    if (m_exchanges.isEmpty())
        return;
    m_exchanges.last().repair = HelperRepair::passagesRemoved(1);
    emit exchangesChanged();
}

QCoro::Task<> StoryHelper::load(QString storyID, Fetch fetch)
{
    if (m_loadedStoryID == storyID)
        co_return;
    const QPointer<StoryHelper> self(this);
    // Set before the wait, so a second call for the same story returns at once instead of fetching
    // twice.
    setLoadedStoryID(storyID);
    setIsLoading(true);
    const quint64 epoch = m_epoch;
    auto current = [&] {
        return alive(self) && self->m_epoch == epoch && self->m_loadedStoryID == storyID;
    };
    // A failed load leaves the conversation as it is; the store has reported
    // a refused key.
    auto read = co_await attempt([&] { return fetch(); });
    // When a reset or another story's load came in between, the loading flag is no longer this
    // call's to clear.
    if (!current())
        co_return;
    if (!read.answer) {
        self->setIsLoading(false);
        co_return;
    }
    const QList<HostAPI::HelperRecord>& records = *read.answer;
    QList<HelperExchange> loaded;
    loaded.reserve(records.size() + self->m_exchanges.size());
    for (const HostAPI::HelperRecord& record : records) {
        HelperExchange exchange;
        exchange.id = QUuid::createUuid();
        exchange.question = record.asked;
        exchange.steps = record.steps.value_or(QList<QString>());
        exchange.answer = record.answered;
        exchange.wireAnswer = record.answered;
        exchange.outcome = HelperExchange::Outcome::answered();
        exchange.repair = HelperRepair::fromRecord(record.repair);
        loaded.append(std::move(exchange));
    }
    // Questions asked while the fetch ran stay at the end, which keeps a running one last, as
    // `isRunning` needs.
    loaded.append(self->m_exchanges);
    // The exchanges land before loading ends, so a view sees both at once.
    if (loaded != self->m_exchanges) {
        self->m_exchanges = std::move(loaded);
        emit self->exchangesChanged();
    }
    self->setIsLoading(false);
}
