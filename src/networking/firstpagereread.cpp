// The re-read of a paged change: the first page of turns made into one story,
// as the story reading operation does (to be replaced by it).

#include "domainmodels.h"
#include "storyclient.h"
#include "storypage.h"

QCoro::Task<Domain::Story> StoryClient::rereadFirstPage(QString id, CancelToken cancel) const
{
    HostRequest built = get({QStringLiteral("stories"), id, QStringLiteral("turns")}, true,
                            {{QStringLiteral("limit"), QStringLiteral("24")}, {QStringLiteral("includeStory"), QStringLiteral("true")}});
    auto page = co_await send<HostAPI::TurnPageResponse>(std::move(built), std::move(cancel));
    if (!page.story)
        throw StoryClientError::unreadable(QStringLiteral("The host omitted the story from its first page."));
    Domain::Story story = std::move(*page.story);
    story.turns = std::move(page.turns);
    story.revision = page.revision;
    co_return story;
}
