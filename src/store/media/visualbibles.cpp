#include "busyscope.h"
#include "changebatch.h"
#include "storyfields.h"

// The open story's visual bibles: each character's approved look, loaded
// and changed on request and kept under the id the caller asked for.

std::optional<Domain::VisualBible> StoryStore::visualBible(const QString& characterID) const
{
    const auto found = m_f->visualBibles.constFind(characterID);
    if (found == m_f->visualBibles.cend())
        return std::nullopt;
    return *found;
}

QCoro::Task<> StoryStore::loadVisualBible(QString characterID)
{
    const QPointer<StoryStore> self(this);
    if (!m_f->story || characterID.isEmpty())
        co_return;
    BusyScope busy(*this, Busy::visualBible);
    const quint64 epoch = m_f->storyEpoch;
    const auto api = client();
    std::optional<Domain::VisualBible> bible;
    std::exception_ptr failure;
    try {
        bible = co_await api->visualBible(m_f->story->id, characterID, lifetime());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(self) || m_f->storyEpoch != epoch)
        co_return;
    if (failure) {
        report(failure);
        co_return;
    }
    ChangeBatch batch(*this);
    m_f->visualBibles.insert(characterID, std::move(*bible));
    notify(&StoryStore::visualBiblesChanged);
    setLastFailure(std::nullopt);
}

QCoro::Task<> StoryStore::updateVisualBible(QString characterID, HostAPI::UpdateVisualBibleRequest request)
{
    const QPointer<StoryStore> self(this);
    // An approval for a shot kind without an approval field is such an empty change.
    if (!m_f->story || characterID.isEmpty() || request.isEmpty())
        co_return;
    BusyScope busy(*this, Busy::visualBible);
    const quint64 epoch = m_f->storyEpoch;
    const auto api = client();
    std::optional<Domain::VisualBible> bible;
    std::exception_ptr failure;
    try {
        bible = co_await api->updateVisualBible(m_f->story->id, characterID, std::move(request), lifetime());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(self) || m_f->storyEpoch != epoch)
        co_return;
    if (failure) {
        // The stored bible stays as it was before the change.
        report(failure);
        co_return;
    }
    ChangeBatch batch(*this);
    m_f->visualBibles.insert(characterID, std::move(*bible));
    notify(&StoryStore::visualBiblesChanged);
    setLastFailure(std::nullopt);
}
