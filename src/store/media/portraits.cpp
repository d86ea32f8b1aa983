#include "changebatch.h"
#include "media/ownedpoll.h"
#include "storecall.h"
#include "storyfields.h"

// The open story's portraits: their handles, the ones the host is still
// drawing (followed by a poll), the one the reader asked for, and their bytes
// cached per character and version. Only opening a story forgets them.

namespace {

// Character id, U+0000, version: a redrawn portrait is a new key.
QString portraitKey(const Domain::CharacterPortrait& portrait)
{
    return portrait.characterID + QChar(u'\0') + portrait.version;
}

} // namespace

bool StoryStore::portraitsAvailable() const { return m_f->media.portraitsAvailable; }

QCoro::Task<> StoryStore::refreshPortraits()
{
    if (!m_f->openStory.story)
        co_return;
    // A background read: on a failure the reader keeps the last known state,
    // and a running poll goes on.
    StoreCall call(*this, {.reports = false});
    auto read = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.portraits(m_f->openStory.story->id, std::move(cancel));
    });
    if (!read)
        co_return;
    HostAPI::PortraitsResponse& answer = *read;

    ChangeBatch batch(*this);
    QMap<QString, Domain::CharacterPortrait> portraits;
    // A character listed twice keeps its later portrait.
    for (Domain::CharacterPortrait& portrait : answer.portraits)
        portraits.insert(portrait.characterID, std::move(portrait));
    assign(m_f->media.portraits, std::move(portraits), &Store::MediaState::portraitsChanged);
    assign(m_f->media.portraitsAvailable, answer.available, &Store::MediaState::portraitsAvailableChanged);
    assign(m_f->media.portraitsPending, QSet<QString>(answer.pending.cbegin(), answer.pending.cend()),
           &Store::MediaState::portraitsPendingChanged);
    if (m_f->media.portraitsPending.isEmpty())
        cancelTask(m_f->media.portraitPollTask);
    else
        startPolling(Poll::portraits);
}

QCoro::Task<bool> StoryStore::pollPortraitsOnce(TaskHandle handle)
{
    // The poll does not look at the open story: while portraits are pending
    // it goes on until an answer clears them or an opening cancels it.
    if (m_f->media.portraitsPending.isEmpty()) {
        endOwnPoll(m_f->media.portraitPollTask, handle);
        co_return false;
    }
    const QPointer<StoryStore> self(this);
    co_await refreshPortraits();
    co_return alive(self);
}

QCoro::Task<> StoryStore::makePortrait(QString characterID, bool redraw)
{
    // One portrait at a time; a second ask is dropped, not queued.
    if (!m_f->openStory.story || m_f->media.drawingPortrait)
        co_return;
    // The failure is reported with the mark cleared, in one batch.
    StoreCall call(*this, {.reports = false});
    assign(m_f->media.drawingPortrait, std::optional<QString>(characterID), &Store::MediaState::drawingPortraitChanged);
    auto portrait = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.makePortrait(m_f->openStory.story->id, characterID, redraw, std::move(cancel));
    });
    // After another story came, opening it has set `drawingPortrait` itself.
    if (!call.isCurrent())
        co_return;
    ChangeBatch batch(*this);
    if (!portrait) {
        report(call.failure());
    } else {
        m_f->media.portraits.insert(characterID, std::move(*portrait));
        notify(&Store::MediaState::portraitsChanged);
        setLastFailure(std::nullopt);
    }
    assign(m_f->media.drawingPortrait, std::optional<QString>(), &Store::MediaState::drawingPortraitChanged);
}

QCoro::Task<> StoryStore::removePortrait(QString characterID)
{
    if (!m_f->openStory.story)
        co_return;
    StoreCall call(*this, {});
    const auto removed = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.removePortrait(m_f->openStory.story->id, characterID, std::move(cancel));
    });
    if (!removed)
        co_return;
    // The cached bytes stay until a story is opened.
    m_f->media.portraits.remove(characterID);
    notify(&Store::MediaState::portraitsChanged);
}

QCoro::Task<std::optional<QByteArray>> StoryStore::portraitData(Domain::CharacterPortrait portrait)
{
    if (!m_f->openStory.story)
        co_return std::nullopt;
    const QString key = portraitKey(portrait);
    if (const auto cached = m_f->media.portraitBytes.constFind(key); cached != m_f->media.portraitBytes.cend())
        co_return *cached;
    // A failed read is neither remembered nor reported.
    StoreCall call(*this, {.scope = StoreCall::Scope::store, .reports = false});
    auto bytes = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.portraitData(m_f->openStory.story->id, std::move(portrait), std::move(cancel));
    });
    if (bytes)
        m_f->media.portraitBytes.insert(key, *bytes);
    co_return bytes;
}
