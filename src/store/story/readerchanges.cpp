#include "busyscope.h"
#include "changebatch.h"
#include "storyfields.h"

// Changes the reader makes outside the reading loop (tabletop, saved points,
// keepsakes, the helper's confirmed removal), saved places and forks. They
// share one admission rule and throw every failure to the screen that called
// them, which shows it itself: nothing here sets a trouble. A refused key is
// the one failure the store also takes: it signs the reader out, as a refusal
// of any other call does.

namespace {

StoryClientError refusal()
{
    return StoryClientError::host(409, QStringLiteral("busy"), QStringLiteral("Let this passage finish first."));
}

} // namespace

QCoro::Task<> StoryStore::admitReaderChange()
{
    const QPointer<StoryStore> self(this);
    // Before the test below, so a refused call still commits the erase.
    co_await flushPendingErase();
    if (!alive(self))
        throw RequestCancelled();
    if (!m_f->openStory.story || m_f->passage.generation)
        throw refusal();
}

QCoro::Task<> StoryStore::changeReader(ReaderChange change)
{
    const QPointer<StoryStore> self(this);
    co_await admitReaderChange();
    const Domain::Story copy = *m_f->openStory.story;
    const quint64 epoch = m_f->openStory.epoch;
    BusyScope busy(*this, Busy::branching);
    const std::shared_ptr<StoryClientApi> api = client();
    Domain::Story changed;
    try {
        changed = co_await change(*api, copy, lifetime());
    } catch (...) {
        reportRefusedSignIn(self, std::current_exception());
        throw;
    }
    // An answer about a story the reader has left is dropped, though the
    // host has usually made the change.
    if (!alive(self) || m_f->openStory.epoch != epoch || !m_f->openStory.story || m_f->openStory.story->id != copy.id)
        throw ReaderChangeCancelled();
    {
        ChangeBatch batch(*this);
        adoptTailStory(std::move(changed));
        setLastFailure(std::nullopt);
    }
    co_await refreshLibrary();
}

QCoro::Task<> StoryStore::saveReaderPlace(QString label)
{
    const QPointer<StoryStore> self(this);
    co_await admitReaderChange();
    HostAPI::SavepointRequest body;
    body.revision = m_f->openStory.story->revision;
    body.label = std::move(label);
    const auto api = client();
    // The saved point it answers is not kept: the saved-places page reads its own list.
    try {
        co_await api->savepoint(m_f->openStory.story->id, std::move(body), lifetime());
    } catch (...) {
        reportRefusedSignIn(self, std::current_exception());
        throw;
    }
}

QCoro::Task<QString> StoryStore::forkReaderStory(std::optional<QString> title, std::optional<QString> turnID,
                                                 std::optional<QString> variantID,
                                                 std::optional<QString> savepointID)
{
    const QPointer<StoryStore> self(this);
    co_await admitReaderChange();
    const QString storyID = m_f->openStory.story->id;
    const quint64 epoch = m_f->openStory.epoch;
    BusyScope busy(*this, Busy::branching);
    HostAPI::ForkRequest body;
    body.revision = m_f->openStory.story->revision;
    body.title = std::move(title);
    body.turnID = std::move(turnID);
    body.variantID = std::move(variantID);
    body.savepointID = std::move(savepointID);
    const auto api = client();
    Domain::Story forked;
    try {
        forked = co_await api->fork(storyID, std::move(body), lifetime());
    } catch (...) {
        reportRefusedSignIn(self, std::current_exception());
        throw;
    }
    // The new path exists on the host all the same; the library shows it at its next refresh.
    if (!alive(self) || m_f->openStory.epoch != epoch || !m_f->openStory.story || m_f->openStory.story->id != storyID)
        throw ReaderChangeCancelled();
    co_await refreshLibrary();
    co_return forked.id;
}
