#include "changebatch.h"
#include "media/ownedpoll.h"
#include "storecall.h"
#include "storyfields.h"

// The open story's image jobs and their poll, the visual director, pictures
// of passages, and the small cache of picture bytes.

namespace {

// How many pictures the cache keeps.
constexpr qsizetype imageCacheSize = 24;

bool isActive(const Domain::ImageJob& job)
{
    using Status = Domain::ImageJobStatus;
    // A status that did not decode counts as active, like queued and running.
    return job.status != Status::complete && job.status != Status::failed && job.status != Status::cancelled;
}

} // namespace

QList<Domain::ImageJob> StoryStore::activeImageJobs() const
{
    QList<Domain::ImageJob> active;
    for (const Domain::ImageJob& job : m_f->media.imageJobs) {
        if (isActive(job))
            active.append(job);
    }
    return active;
}

void StoryStore::merge(const Domain::ImageJob& job)
{
    // Found by id, not by a walk of the list: a stream may bring thousands.
    auto& jobs = m_f->media.imageJobs;
    auto& at = m_f->media.imageJobAt;
    jobs.detach();
    if (m_f->media.imageJobsIndexed != std::pair<const void*, qsizetype>(jobs.constData(), jobs.size())) {
        at.clear();
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            if (!at.contains(jobs[i].id))
                at.insert(jobs[i].id, i);
        }
    }
    const auto known = at.constFind(job.id);
    if (known != at.cend()) {
        jobs[*known] = job;
    } else if (jobs.size() < maxHeldImageJobs) {
        at.insert(job.id, jobs.size());
        jobs.append(job);
    } else {
        m_f->media.imageJobsIndexed = {jobs.constData(), jobs.size()};
        return;
    }
    m_f->media.imageJobsIndexed = {jobs.constData(), jobs.size()};
    notify(&Store::MediaState::imageJobsChanged);
}

void StoryStore::setImageJobs(QList<Domain::ImageJob> jobs)
{
    m_f->media.imageJobsIndexed = {nullptr, -1};
    assign(m_f->media.imageJobs, std::move(jobs), &Store::MediaState::imageJobsChanged);
}

QCoro::Task<> StoryStore::refreshImageJobs()
{
    if (!m_f->openStory.story)
        co_return;
    // Without a ready image runner there is nothing to follow.
    const HostAPI::HealthResponse* health = m_f->session.connection.health();
    if (!health || !health->comfyReady) {
        setImageJobs({});
        cancelTask(m_f->media.jobPollTask);
        co_return;
    }
    StoreCall call(*this, {.busy = Busy::imageJobs});
    auto jobs = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.imageJobs(m_f->openStory.story->id, std::move(cancel));
    });
    if (!jobs)
        co_return;
    setImageJobs(std::move(*jobs));
    if (activeImageJobs().isEmpty())
        cancelTask(m_f->media.jobPollTask);
    else
        startPolling(Poll::jobs);
}

QCoro::Task<bool> StoryStore::pollJobsOnce(TaskHandle handle)
{
    const QPointer<StoryStore> self(this);
    if (!m_f->openStory.story) {
        endOwnPoll(m_f->media.jobPollTask, handle);
        co_return false;
    }
    // The poll never reports: a failed read or another story ends it.
    StoreCall call(*this, {.reports = false, .task = handle});
    auto jobs = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.imageJobs(m_f->openStory.story->id, std::move(cancel));
    });
    if (!alive(self) || handle.isCancelled())
        co_return false;
    if (!jobs) {
        endOwnPoll(m_f->media.jobPollTask, handle);
        co_return false;
    }
    setImageJobs(std::move(*jobs));
    if (activeImageJobs().isEmpty()) {
        endOwnPoll(m_f->media.jobPollTask, handle);
        // The finished pictures arrive with the story.
        co_await refreshStory();
        co_return false;
    }
    co_return true;
}

QCoro::Task<> StoryStore::cancelImageJob(QString jobID)
{
    return changeImageJob(std::move(jobID), JobChange::cancel);
}

QCoro::Task<> StoryStore::retryImageJob(QString jobID)
{
    return changeImageJob(std::move(jobID), JobChange::retry);
}

QCoro::Task<> StoryStore::changeImageJob(QString jobID, JobChange change)
{
    if (!m_f->openStory.story)
        co_return;
    StoreCall call(*this, {});
    const auto job = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        if (change == JobChange::cancel)
            return api.cancelImageJob(m_f->openStory.story->id, std::move(jobID), std::move(cancel));
        return api.retryImageJob(m_f->openStory.story->id, std::move(jobID), std::move(cancel));
    });
    if (!job)
        co_return;
    ChangeBatch batch(*this);
    merge(*job);
    setLastFailure(std::nullopt);
    // A running poll picks a retried job up.
    if (change == JobChange::retry)
        startPolling(Poll::jobs);
}

QCoro::Task<bool> StoryStore::directVisuals(HostAPI::VisualDirectorRequest request)
{
    if (!m_f->openStory.story)
        co_return false;
    StoreCall call(*this, {.busy = Busy::directing});
    const auto answer = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.directVisuals(m_f->openStory.story->id, std::move(request), std::move(cancel));
    });
    if (!answer)
        co_return false;
    ChangeBatch batch(*this);
    assign(m_f->media.lastDirectorResult, answer, &Store::MediaState::lastDirectorResultChanged);
    for (const Domain::ImageJob& job : answer->jobs)
        merge(job);
    setLastFailure(std::nullopt);
    if (!answer->jobs.isEmpty())
        startPolling(Poll::jobs);
    co_return true;
}

QCoro::Task<> StoryStore::illustrate(QString turnID, std::optional<QString> prompt, std::optional<QString> style)
{
    if (!m_f->openStory.story)
        co_return;
    StoreCall call(*this, {.busy = Busy::illustrating});
    HostAPI::GenerateImageRequest request;
    request.turnID = std::move(turnID);
    request.prompt = std::move(prompt);
    request.style = std::move(style);
    auto answer = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.generateImage(m_f->openStory.story->id, std::move(request), std::move(cancel));
    });
    if (!answer)
        co_return;
    // An error inside the answer is the host's own refusal: its words are shown.
    if (answer->error) {
        report(std::make_exception_ptr(StoryClientError::host(200, answer->error->code, answer->error->message)));
        co_return;
    }
    if (!answer->job && !answer->story) {
        // Nothing to follow: the picture, if any, is in the saved story.
        co_await refreshStory();
        if (!call.isCurrent())
            co_return;
    } else {
        ChangeBatch batch(*this);
        if (answer->job) {
            merge(*answer->job);
            startPolling(Poll::jobs);
        }
        if (answer->story)
            adoptTailStory(std::move(*answer->story));
    }
    setLastFailure(std::nullopt);
}

QCoro::Task<std::optional<QByteArray>> StoryStore::sceneImageData(QString reference)
{
    if (!m_f->openStory.story || reference.isEmpty())
        co_return std::nullopt;
    // A hit leaves the order alone: pictures leave in the order they came.
    if (const auto cached = m_f->media.imageBytes.constFind(reference); cached != m_f->media.imageBytes.cend())
        co_return *cached;
    // A failed read is not remembered (the next call asks again) nor reported.
    StoreCall call(*this, {.scope = StoreCall::Scope::store, .reports = false});
    auto bytes = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.imageData(m_f->openStory.story->id, reference, std::move(cancel));
    });
    if (!bytes)
        co_return std::nullopt;
    m_f->media.imageBytes.insert(reference, *bytes);
    m_f->media.imageOrder.append(reference);
    while (m_f->media.imageOrder.size() > imageCacheSize)
        m_f->media.imageBytes.remove(m_f->media.imageOrder.takeFirst());
    co_return *bytes;
}
