#include "helper/storyhelper.h"
#include "storecall.h"
#include "storyfields.h"

// The store's side of the helper chat: the only place where the helper's
// requests are made. The helper decides what its results still apply to.

namespace {

// A helper call as the helper needs it: its failure comes back to the helper,
// which shows it in the chat; only a refused key is also reported to the
// store, as it ends the session.
template <class T, class ReportRefusal>
QCoro::Task<T> refusalReported(QCoro::Task<T> call, ReportRefusal reportRefusal)
{
    auto result = co_await attempt([&call] { return std::move(call); });
    if (result.failure) {
        reportRefusal(result.failure);
        std::rethrow_exception(result.failure);
    }
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*result.answer);
}

} // namespace

Clock& StoryStore::clock() const
{
    return *m_f->timing.clock;
}

void StoryStore::reportRefusedSignIn(const QPointer<StoryStore>& self,
                                     const std::exception_ptr& error)
{
    if (alive(self) && refusesAccess(error))
        self->report(error);
}

void StoryStore::askHelper(QString question)
{
    if (!m_f->openStory.story)
        return;
    const Domain::Story story = *m_f->openStory.story;
    const QPointer<StoryStore> self(this);
    std::shared_ptr<StoryClientApi> api = client();
    const QString storyID = story.id;
    m_f->helper.ask(
        std::move(question), story, [self] { return reloadForHelper(self); },
        [self, api, storyID](QString text, CancelToken cancel) {
            return openAssist(self, api, storyID, std::move(text), std::move(cancel));
        });
}

QCoro::Task<std::optional<Domain::Story>> StoryStore::reloadForHelper(QPointer<StoryStore> self)
{
    if (!alive(self))
        co_return std::nullopt;
    co_await self->refreshStory();
    if (!alive(self))
        co_return std::nullopt;
    // A copy: co_return may move from what it is given, and this is the store's own.
    std::optional<Domain::Story> current = self->m_f->openStory.story;
    co_return current;
}

QCoro::Task<StoryClient::HelperStream> StoryStore::openAssist(QPointer<StoryStore> self,
                                                              std::shared_ptr<StoryClientApi> api,
                                                              QString storyID, QString question,
                                                              CancelToken cancel)
{
    // Awaited here, so the client lives as long as the call; named, so no
    // temporary lives across the wait.
    const auto reportRefusal = [self](const std::exception_ptr& e) { reportRefusedSignIn(self, e); };
    auto opening = refusalReported(api->streamAssist(std::move(storyID), std::move(question), std::move(cancel)),
                                   reportRefusal);
    co_return co_await std::move(opening);
}

QCoro::Task<> StoryStore::loadHelperConversation()
{
    if (!m_f->openStory.story)
        co_return;
    const QPointer<StoryStore> self(this);
    const QString storyID = m_f->openStory.story->id;
    std::shared_ptr<StoryClientApi> api = client();
    const CancelToken cancel = lifetime();
    // Held by the helper's load while it waits, so no capture dangles.
    StoryHelper::Fetch fetch = [self, api, storyID, cancel]() -> QCoro::Task<QList<HostAPI::HelperRecord>> {
        return refusalReported(api->helperThread(storyID, cancel),
                               [self](const std::exception_ptr& e) { reportRefusedSignIn(self, e); });
    };
    co_await m_f->helper.load(storyID, std::move(fetch));
}

QCoro::Task<> StoryStore::startHelperOver()
{
    if (!m_f->openStory.story || m_f->helper.isRunning())
        co_return;
    const QPointer<StoryStore> self(this);
    const QString storyID = m_f->openStory.story->id;
    const std::shared_ptr<StoryClientApi> api = client();
    const auto reportRefusal = [self](const std::exception_ptr& e) { reportRefusedSignIn(self, e); };
    auto clearing = refusalReported(api->clearHelper(storyID, lifetime()), reportRefusal);
    co_await std::move(clearing);
    if (!alive(self))
        co_return;
    // Only the conversation of the story still open is the one cleared.
    if (!m_f->openStory.story || m_f->openStory.story->id != storyID)
        co_return;
    m_f->helper.reset();
    m_f->helper.setLoadedStoryID(storyID);
}
