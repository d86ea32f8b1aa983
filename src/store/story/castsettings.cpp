#include "busyscope.h"
#include "changebatch.h"
#include "storyfields.h"

// Changing the open story's settings and cast. Both adopt the story the host
// returns, so every screen refreshes from the store, and tell the caller
// whether the change was taken over. Neither sends a waiting erase first.

QCoro::Task<bool> StoryStore::apply(HostAPI::UpdateSettingsRequest request)
{
    const QPointer<StoryStore> self(this);
    if (!m_f->story || request.isEmpty())
        co_return false;
    const QString storyID = m_f->story->id;
    const quint64 epoch = m_f->storyEpoch;
    // Either value of the automatic-portraits setting may start or stop drawing.
    const bool touchesPortraits = request.autoPortraits.has_value();
    BusyScope busy(*this, Busy::settings);
    const auto api = client();
    std::optional<Domain::Story> answer;
    std::exception_ptr failure;
    try {
        answer = co_await api->updateSettings(storyID, std::move(request), lifetime());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(self) || m_f->storyEpoch != epoch)
        co_return false;
    if (failure) {
        report(failure);
        co_return false;
    }
    {
        ChangeBatch batch(*this);
        adoptTailStory(std::move(*answer));
        setLastFailure(std::nullopt);
    }
    if (touchesPortraits)
        co_await refreshPortraits();
    co_return true;
}

QCoro::Task<bool> StoryStore::updateCast(HostAPI::UpdateCastRequest request)
{
    const QPointer<StoryStore> self(this);
    if (!m_f->story)
        co_return false;
    const QString storyID = m_f->story->id;
    const quint64 epoch = m_f->storyEpoch;
    BusyScope busy(*this, Busy::cast);
    const auto api = client();
    std::optional<Domain::Story> answer;
    std::exception_ptr failure;
    try {
        answer = co_await api->updateCast(storyID, std::move(request), lifetime());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(self) || m_f->storyEpoch != epoch)
        co_return false;
    if (failure) {
        report(failure);
        co_return false;
    }
    {
        ChangeBatch batch(*this);
        adoptTailStory(std::move(*answer));
        setLastFailure(std::nullopt);
    }
    // A new, changed or removed member may change the portraits.
    co_await refreshPortraits();
    co_return true;
}
