#include "busyscope.h"
#include "storyfields.h"

// Story packages: the store only moves the bytes, never looks inside. Neither
// direction checks the open story afterwards: an export returns its bytes and
// an import refreshes the library even when the reader switched stories.

QCoro::Task<std::optional<QByteArray>> StoryStore::storyTransfer(QString storyID)
{
    const QPointer<StoryStore> self(this);
    BusyScope busy(*this, Busy::transferring);
    // The package shows the story as the reader sees it: an erase waiting in
    // its undo window goes first, and only when that story is the one exported.
    if (m_f->story && m_f->story->id == storyID && m_f->pendingErase) {
        const bool erased = co_await flushPendingErase();
        // A failed erase has shown its own trouble; nothing is fetched.
        if (!alive(self) || !erased)
            co_return std::nullopt;
    }
    const auto api = client();
    std::optional<QByteArray> package;
    std::exception_ptr failure;
    try {
        package = co_await api->storyTransfer(std::move(storyID), lifetime());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(self))
        co_return package;
    if (failure) {
        report(failure);
        co_return std::nullopt;
    }
    setLastFailure(std::nullopt);
    co_return package;
}

QCoro::Task<std::optional<QString>> StoryStore::importStoryTransfer(QByteArray package)
{
    const QPointer<StoryStore> self(this);
    BusyScope busy(*this, Busy::transferring);
    const auto api = client();
    std::optional<Domain::Story> imported;
    std::exception_ptr failure;
    try {
        imported = co_await api->importStoryTransfer(std::move(package), lifetime());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(self))
        co_return imported ? std::optional<QString>(imported->id) : std::nullopt;
    if (failure) {
        report(failure);
        co_return std::nullopt;
    }
    setLastFailure(std::nullopt);
    // The library lists the new story; a failed refresh is its own trouble
    // and the story was made all the same.
    co_await refreshLibrary();
    co_return imported->id;
}
