#include "changebatch.h"
#include "storecall.h"
#include "storyfields.h"

#include <utility>

// The reader's library: the stories of the session's key, in the host's order.

QCoro::Task<> StoryStore::refreshLibrary()
{
    // What this read will answer is newer than any change that asked for one.
    m_f->library.readAgainAsked = false;
    StoreCall call(*this, {.scope = StoreCall::Scope::session, .busy = Busy::library});
    auto stories = co_await call.run([](StoryClientApi& api, CancelToken cancel) {
        return api.stories(std::move(cancel));
    });
    if (!stories) {
        // A library never read is not an empty one: the reader is told why it
        // is missing (unless the failure ended the session).
        if (call.failure() && call.isCurrent() && !m_f->library.loaded)
            assign(m_f->library.trouble, std::optional(Trouble::fromError(call.failure())),
                   &Store::LibraryState::libraryLoadChanged);
        co_return;
    }
    ChangeBatch batch(*this);
    assign(m_f->library.stories, std::move(*stories), &Store::LibraryState::libraryChanged);
    assign(m_f->library.loaded, true, &Store::LibraryState::libraryLoadChanged);
    assign(m_f->library.trouble, std::optional<Trouble>(), &Store::LibraryState::libraryLoadChanged);
    // A failed move that can still be sent keeps its trouble in view.
    if (!m_f->passage.lastFailedOrigin)
        setLastFailure(std::nullopt);
}

void StoryStore::readLibraryAgainSoon()
{
    if (std::exchange(m_f->library.readAgainAsked, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_f->library.readAgainAsked)
                refreshLibrary();
        },
        Qt::QueuedConnection);
}
