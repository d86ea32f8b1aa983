#include "changebatch.h"
#include "storecall.h"
#include "storyfields.h"

// Choosing which written version of a passage is shown, and saving the
// reader's own text as a version's prose.

QCoro::Task<> StoryStore::select(QString variantID)
{
    // No waiting erase is sent first: a version choice does not need the
    // story's latest state.
    if (!m_f->openStory.story)
        co_return;
    const QString storyID = m_f->openStory.story->id;
    StoreCall call(*this, {.busy = Busy::branching});
    auto answer = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.selectVariant(storyID, variantID, std::move(cancel));
    });
    if (!answer)
        co_return;
    ChangeBatch batch(*this);
    adoptTailStory(std::move(*answer));
    setLastFailure(std::nullopt);
}

QCoro::Task<bool> StoryStore::rewrite(QString variantID, QString text)
{
    const QPointer<StoryStore> self(this);
    if (!m_f->openStory.story)
        co_return false;
    const QString storyID = m_f->openStory.story->id;
    const QString trimmed = text.trimmed();
    // Nothing to save: nothing is sent, and a waiting erase keeps waiting.
    if (trimmed.isEmpty())
        co_return false;
    co_await flushPendingErase();
    if (!alive(self))
        co_return false;
    StoreCall call(*this, {.busy = Busy::editing});
    auto answer = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.editVariant(storyID, variantID, trimmed, std::move(cancel));
    });
    // After another story came the host has kept the text all the same; the
    // answer is not adopted.
    if (!answer)
        co_return false;
    {
        ChangeBatch batch(*this);
        adoptTailStory(std::move(*answer));
        setLastFailure(std::nullopt);
    }
    co_await refreshLibrary();
    co_return alive(self);
}
