/*
 * Fetches what the reader screens show, each read building a GET, passing it to send and returning
 * the decoded answer or the one list inside it. Turns come in pages: storyPage gets the first
 * together with the story, olderTurns continues from a given position, and story joins the first
 * page into one Domain::Story. The last reads, from pathCatalog on, belong to no single story and
 * take just a cancel token.
 */
#include "draftcontracts.h"
#include "helperthread.h"
#include "imagecontracts.h"
#include "pathcontracts.h"
#include "readercontracts.h"
#include "storyclient.h"
#include "storypage.h"

// The reads of a story: its pages of turns, the story assembled from its first
// page, and its path preview, memory, saved points and helper thread. Every
// operation copies the client first, so the task never depends on the caller
// keeping its client alive.

namespace {
// Kept as text because it goes straight into a query item. The first page and the older ones share
// it, so both ask for at most the same number of turns.
const QString kPageSize = QStringLiteral("24");
}

// Gives the story with the turns of its first page, not its whole history; earlier turns have to
// be asked for through olderTurns.
QCoro::Task<Domain::Story> StoryClient::story(QString id, CancelToken cancel) const
{
    // A QCoro task starts running at the call, so this copy is made before the caller gets the
    // task back. It then lives in the coroutine's frame until the task ends, across each co_await.
    const StoryClient self = *this;
    HostAPI::TurnPageResponse page = co_await self.storyPage(std::move(id), std::move(cancel));
    // The story is optional in the page type because olderTurns asks for pages without it. Here it
    // was requested, so its absence is an unreadable answer, and this sentence reaches the reader
    // as the recovery suggestion.
    if (!page.story)
        throw StoryClientError::unreadable(QStringLiteral("The host omitted the story from its first page."));
    // The story has to be moved out first, since the next lines overwrite two of its fields. If it
    // came with revision 7 while the page says 9, the result has 9.
    Domain::Story story = std::move(*page.story);
    // The page is the truth of the story's latest turns and revision.
    story.turns = std::move(page.turns);
    story.revision = page.revision;
    co_return story;
}

// Asks for the story along with the turns, which saves story a second request. The result is the
// raw page, so a caller using it directly must check for a missing story itself.
QCoro::Task<HostAPI::TurnPageResponse> StoryClient::storyPage(QString id, CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = addingQuery({{QStringLiteral("limit"), kPageSize},
                                       {QStringLiteral("includeStory"), QStringLiteral("true")}},
                                      self.get({QStringLiteral("stories"), id, QStringLiteral("turns")}));
    co_return co_await self.send<HostAPI::TurnPageResponse>(std::move(request), std::move(cancel));
}

// With before 57 the query holds limit 24, includeStory false and before 57. The value is passed
// on unchecked, so the caller must take it from turns it already has.
QCoro::Task<HostAPI::TurnPageResponse> StoryClient::olderTurns(QString storyID, qint64 before,
                                                               CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = addingQuery({{QStringLiteral("limit"), kPageSize},
                                       {QStringLiteral("includeStory"), QStringLiteral("false")},
                                       {QStringLiteral("before"), QString::number(before)}},
                                      self.get({QStringLiteral("stories"), storyID, QStringLiteral("turns")}));
    co_return co_await self.send<HostAPI::TurnPageResponse>(std::move(request), std::move(cancel));
}

QCoro::Task<HostAPI::PathPreview> StoryClient::pathPreview(QString storyID, CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.get({QStringLiteral("stories"), storyID, QStringLiteral("path-preview")});
    co_return co_await self.send<HostAPI::PathPreview>(std::move(request), std::move(cancel));
}

QCoro::Task<HostAPI::StoryMemoryResponse> StoryClient::memory(QString storyID, CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.get({QStringLiteral("stories"), storyID, QStringLiteral("memory")});
    co_return co_await self.send<HostAPI::StoryMemoryResponse>(std::move(request), std::move(cancel));
}

QCoro::Task<HostAPI::SavedPlacesResponse> StoryClient::savepoints(QString storyID, CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.get({QStringLiteral("stories"), storyID, QStringLiteral("savepoints")});
    co_return co_await self.send<HostAPI::SavedPlacesResponse>(std::move(request), std::move(cancel));
}

QCoro::Task<QList<HostAPI::HelperRecord>> StoryClient::helperThread(QString storyID, CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.get({QStringLiteral("stories"), storyID, QStringLiteral("helper")});
    HostAPI::HelperThread thread = co_await self.send<HostAPI::HelperThread>(std::move(request), std::move(cancel));
    // The answer is not const, so its list can be moved out instead of copied.
    co_return std::move(thread.exchanges);
}

QCoro::Task<HostAPI::PathCatalog> StoryClient::pathCatalog(CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.get({QStringLiteral("paths")});
    co_return co_await self.send<HostAPI::PathCatalog>(std::move(request), std::move(cancel));
}

QCoro::Task<QList<HostAPI::StorySummary>> StoryClient::stories(CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.get({QStringLiteral("stories")});
    const auto answer = co_await self.send<HostAPI::StoriesResponse>(std::move(request), std::move(cancel));
    // The answer is const, so the list is copied here; Qt's implicit sharing makes that a cheap
    // step that does not duplicate the entries.
    co_return answer.stories;
}

QCoro::Task<QList<HostAPI::WorldTheme>> StoryClient::worldThemes(CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.get({QStringLiteral("world-themes")});
    const auto answer = co_await self.send<HostAPI::WorldThemesResponse>(std::move(request), std::move(cancel));
    co_return answer.themes;
}

// Returns the whole response, unlike stories and worldThemes, which unwrap a single list from
// theirs.
QCoro::Task<HostAPI::ImageCapabilitiesResponse> StoryClient::imageCapabilities(CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.get({QStringLiteral("image-capabilities")});
    co_return co_await self.send<HostAPI::ImageCapabilitiesResponse>(std::move(request), std::move(cancel));
}

QCoro::Task<HostAPI::VoicesResponse> StoryClient::voices(CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.get({QStringLiteral("voices")});
    co_return co_await self.send<HostAPI::VoicesResponse>(std::move(request), std::move(cancel));
}
