#include "helper/storyhelper.h"
#include "storyfields.h"

// The store's side of the helper chat: the only place where the helper's
// requests are made. The helper decides what its results still apply to.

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
    if (!m_f->story)
        return;
    const Domain::Story story = *m_f->story;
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
    std::optional<Domain::Story> current = self->m_f->story;
    co_return current;
}

QCoro::Task<StoryClient::HelperStream> StoryStore::openAssist(QPointer<StoryStore> self,
                                                              std::shared_ptr<StoryClientApi> api,
                                                              QString storyID, QString question,
                                                              CancelToken cancel)
{
    try {
        co_return co_await api->streamAssist(std::move(storyID), std::move(question),
                                             std::move(cancel));
    } catch (...) {
        reportRefusedSignIn(self, std::current_exception());
        throw;
    }
}

QCoro::Task<> StoryStore::loadHelperConversation()
{
    if (!m_f->story)
        co_return;
    const QPointer<StoryStore> self(this);
    const QString storyID = m_f->story->id;
    std::shared_ptr<StoryClientApi> api = client();
    const CancelToken cancel = lifetime();
    // Held by the helper's load while it waits, so no capture dangles.
    StoryHelper::Fetch fetch = [self, api, storyID,
                                cancel]() -> QCoro::Task<QList<HostAPI::HelperRecord>> {
        return [](QPointer<StoryStore> self, std::shared_ptr<StoryClientApi> api, QString storyID,
                  CancelToken cancel) -> QCoro::Task<QList<HostAPI::HelperRecord>> {
            try {
                co_return co_await api->helperThread(std::move(storyID), std::move(cancel));
            } catch (...) {
                reportRefusedSignIn(self, std::current_exception());
                throw;
            }
        }(self, api, storyID, cancel);
    };
    co_await m_f->helper.load(storyID, std::move(fetch));
}

QCoro::Task<> StoryStore::startHelperOver()
{
    if (!m_f->story || m_f->helper.isRunning())
        co_return;
    const QPointer<StoryStore> self(this);
    const QString storyID = m_f->story->id;
    const std::shared_ptr<StoryClientApi> api = client();
    try {
        co_await api->clearHelper(storyID, lifetime());
    } catch (...) {
        reportRefusedSignIn(self, std::current_exception());
        throw;
    }
    if (!alive(self))
        co_return;
    // Only the conversation of the story still open is the one cleared.
    if (!m_f->story || m_f->story->id != storyID)
        co_return;
    m_f->helper.reset();
    m_f->helper.setLoadedStoryID(storyID);
}
