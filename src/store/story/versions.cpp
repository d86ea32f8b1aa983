#include "busyscope.h"
#include "changebatch.h"
#include "storyfields.h"

// Choosing which written version of a passage is shown, and saving the
// reader's own text as a version's prose.

QCoro::Task<> StoryStore::select(QString variantID)
{
    const QPointer<StoryStore> self(this);
    // No waiting erase is sent first: a version choice does not need the
    // story's latest state.
    if (!m_f->story)
        co_return;
    const QString storyID = m_f->story->id;
    const quint64 epoch = m_f->storyEpoch;
    BusyScope busy(*this, Busy::branching);
    const auto api = client();
    std::optional<Domain::Story> answer;
    std::exception_ptr failure;
    try {
        answer = co_await api->selectVariant(storyID, variantID, lifetime());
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
    adoptTailStory(std::move(*answer));
    setLastFailure(std::nullopt);
}

QCoro::Task<bool> StoryStore::rewrite(QString variantID, QString text)
{
    const QPointer<StoryStore> self(this);
    if (!m_f->story)
        co_return false;
    const QString storyID = m_f->story->id;
    const QString trimmed = text.trimmed();
    // Nothing to save: nothing is sent, and a waiting erase keeps waiting.
    if (trimmed.isEmpty())
        co_return false;
    co_await flushPendingErase();
    if (!alive(self))
        co_return false;
    const quint64 epoch = m_f->storyEpoch;
    BusyScope busy(*this, Busy::editing);
    const auto api = client();
    std::optional<Domain::Story> answer;
    std::exception_ptr failure;
    try {
        answer = co_await api->editVariant(storyID, variantID, trimmed, lifetime());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(self))
        co_return false;
    if (m_f->storyEpoch != epoch)
        co_return false;  // the host kept the text; the answer is not adopted
    if (failure) {
        report(failure);
        co_return false;
    }
    {
        ChangeBatch batch(*this);
        adoptTailStory(std::move(*answer));
        setLastFailure(std::nullopt);
    }
    co_await refreshLibrary();
    co_return alive(self);
}
