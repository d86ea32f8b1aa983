// Story changes. A paged change is answered only with the story's id and
// revision and is always followed by exactly one read of the story's first
// page; the other changes are answered with the record their caller needs.

#include "changenotreread.h"
#include "domainmodels.h"
#include "draftcontracts.h"
#include "helperthread.h"
#include "readercontracts.h"
#include "settingscontracts.h"
#include "storyclient.h"

namespace {

// The body of an erase; only ever written.
struct EraseRequest {
    // The revision the caller last knew, sent along with the turn to erase.
    qint64 expectedRevision = 0;
    QString turnID;
    static constexpr auto wireFields()
    {
        // The key on the wire is "turnId", spelled differently from the field, so renaming the
        // field must leave this string alone.
        return std::tuple{wire::required("expectedRevision", &EraseRequest::expectedRevision),
                          wire::required("turnId", &EraseRequest::turnID)};
    }
};

} // namespace

// Added by the changes that go through sendPagedChange(), whose answer is read as a
// StoryMutationResponse. Changes that read a whole Domain::Story from their answer send no view.
QList<QueryItem> StoryClient::pagedQuery()
{
    return {{QStringLiteral("view"), QStringLiteral("paged")}};
}

// Sends a change, then reads the story again and returns what that read gives. The parameters are
// taken by value, so they live in the coroutine's frame across both awaits.
QCoro::Task<Domain::Story> StoryClient::sendPagedChange(HostRequest request, std::optional<QString> rereadID,
                                                        CancelToken cancel) const
{
    // The re-read happens after a suspension, when this client may be gone: use a copy.
    const StoryClient self = *this;
    // Outside the try block on purpose: an error here leaves as it is, and the caller can tell it
    // from a failed re-read. The token is copied, not moved, because the re-read below needs it
    // too.
    const auto accepted = co_await send<HostAPI::StoryMutationResponse>(std::move(request), cancel);
    // A caller that already knows the story passes its id; for a new story the id comes from the
    // answer.
    const QString id = rereadID.value_or(accepted.storyID);
    try {
        co_return co_await self.story(id, cancel);
    } catch (const StoryClientError& error) {
        // The host has accepted the change by now, so a plain error would wrongly suggest that it
        // failed and could be sent again. The exception carries both the read error and the
        // accepted id and revision.
        throw ChangeNotReread(error, accepted);
    }
}

QCoro::Task<Domain::Story> StoryClient::createStory(HostAPI::CreateStoryRequest body, CancelToken cancel) const
{
    // Built before the first suspension: a body that cannot be encoded fails here.
    HostRequest built = request("POST", {QStringLiteral("stories")}, body, pagedQuery());
    // No id exists yet, so nullopt makes sendPagedChange() take the one in the answer. This client
    // is not used after the call, because sendPagedChange() makes its own copy before it first
    // suspends.
    co_return co_await sendPagedChange(std::move(built), std::nullopt, std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::selectVariant(QString storyID, QString variantID, CancelToken cancel) const
{
    // The variant is named in the body and the path ends in the fixed word "select"; editVariant()
    // puts the id in that place instead.
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("variants"), QStringLiteral("select")},
                                HostAPI::SelectVariantRequest{variantID}, pagedQuery());
    co_return co_await sendPagedChange(std::move(built), storyID, std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::editVariant(QString storyID, QString variantID, QString text,
                                                    CancelToken cancel) const
{
    // The copy lives in this coroutine's frame, so both the building and the sending work on a
    // client that lasts until the task ends.
    const StoryClient self = *this;
    // Here the variant id is a path segment and only the new text is in the body.
    HostRequest built = self.request("PATCH", {QStringLiteral("stories"), storyID, QStringLiteral("variants"), variantID},
                                     HostAPI::EditVariantRequest{text}, pagedQuery());
    co_return co_await self.sendPagedChange(std::move(built), storyID, std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::updateSettings(QString storyID, HostAPI::UpdateSettingsRequest body,
                                                       CancelToken cancel) const
{
    // The body is encoded while the request is built, so an encoding error is thrown before
    // anything is sent.
    HostRequest built = request("PATCH", {QStringLiteral("stories"), storyID, QStringLiteral("settings")}, body, pagedQuery());
    co_return co_await sendPagedChange(std::move(built), storyID, std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::updateCast(QString storyID, HostAPI::UpdateCastRequest body, CancelToken cancel) const
{
    // Differs from updateSettings() only in the last path segment and the type of the body; the
    // story returned is again the one re-read.
    HostRequest built = request("PATCH", {QStringLiteral("stories"), storyID, QStringLiteral("cast")}, body, pagedQuery());
    co_return co_await sendPagedChange(std::move(built), storyID, std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::erase(QString storyID, qint64 expectedRevision, QString turnID,
                                              CancelToken cancel) const
{
    // A POST to an "erase" path, not a DELETE, with the expected revision and the turn in the
    // body. The story returned comes from the re-read, so it shows the state after the erase.
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("erase")},
                                EraseRequest{expectedRevision, turnID}, pagedQuery());
    co_return co_await sendPagedChange(std::move(built), storyID, std::move(cancel));
}

QCoro::Task<HostAPI::StoryMemoryResponse> StoryClient::updateMemory(QString storyID, QString memory, qint64 revision,
                                                                    CancelToken cancel) const
{
    // Filled field by field, so any other member of the request keeps its default.
    HostAPI::UpdateMemoryRequest body;
    body.memory = memory;
    body.revision = revision;
    HostRequest built = request("PATCH", {QStringLiteral("stories"), storyID, QStringLiteral("memory")}, body);
    // The answer is the memory record, not a story, and no re-read follows; a caller that shows
    // the whole story has to merge it in.
    co_return co_await send<HostAPI::StoryMemoryResponse>(std::move(built), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::undo(QString storyID, qint64 revision, CancelToken cancel) const
{
    HostAPI::RevisionRequest body;
    body.revision = revision;
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("undo")}, body);
    // The story is taken straight from the answer. With no second request, ChangeNotReread cannot
    // come from here, and an error is that of the undo itself.
    co_return co_await send<Domain::Story>(std::move(built), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::fork(QString storyID, HostAPI::ForkRequest body, CancelToken cancel) const
{
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("fork")}, body);
    // The id in the path is that of the story being forked; the story to go on with is the one in
    // the answer, so callers should take its id from there.
    co_return co_await send<Domain::Story>(std::move(built), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::keep(QString storyID, HostAPI::KeepsakeRequest body,
                                             std::optional<QString> keepsakeID, CancelToken cancel) const
{
    // No id: a new keepsake in the collection. An id (checked like every id,
    // so an empty one never addresses the collection): that keepsake.
    HostRequest built = keepsakeID
                            ? request("PATCH", {QStringLiteral("stories"), storyID, QStringLiteral("keepsakes"), *keepsakeID}, body)
                            : request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("keepsakes")}, body);
    // Both forms are answered with the story, so callers handle adding and changing a keepsake
    // alike.
    co_return co_await send<Domain::Story>(std::move(built), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::roll(QString storyID, HostAPI::RollRequest body, CancelToken cancel) const
{
    // Each call posts to the "rolls" collection, so calling it twice sends two rolls.
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("rolls")}, body);
    co_return co_await send<Domain::Story>(std::move(built), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::removeKeepsake(QString storyID, QString keepsakeID, qint64 revision,
                                                       CancelToken cancel) const
{
    // A DELETE that carries its JSON body.
    HostRequest built = request("DELETE", {QStringLiteral("stories"), storyID, QStringLiteral("keepsakes"), keepsakeID},
                                HostAPI::RevisionRequest{.revision = revision});
    // The answer is the story after the removal, which replaces the caller's copy without another
    // read.
    co_return co_await send<Domain::Story>(std::move(built), std::move(cancel));
}

QCoro::Task<Domain::Savepoint> StoryClient::makeSavepoint(QString storyID, qint64 revision, QString label,
                                                          CancelToken cancel) const
{
    // The label is moved into the body, so it must not be used after this statement.
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("savepoints")},
                                HostAPI::SavepointRequest{revision, std::move(label)});
    // The one change here that returns a Savepoint. The caller's story is not refreshed by it.
    co_return co_await send<Domain::Savepoint>(std::move(built), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::restoreSavepoint(QString storyID, QString savepointID, qint64 revision,
                                                         CancelToken cancel) const
{
    // The savepoint is chosen by the path, while the body holds only the revision.
    HostRequest built = request(
        "POST", {QStringLiteral("stories"), storyID, QStringLiteral("savepoints"), savepointID, QStringLiteral("restore")},
        HostAPI::RevisionRequest{.revision = revision});
    co_return co_await send<Domain::Story>(std::move(built), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::saveGame(QString storyID, qint64 revision, Domain::GameState game,
                                                 CancelToken cancel) const
{
    // The whole game state is sent, not a difference, and it is moved into the body to spare a
    // copy.
    HostRequest built = patch({QStringLiteral("stories"), storyID, QStringLiteral("game")},
                              HostAPI::GameRequest{.revision = revision, .game = std::move(game)});
    co_return co_await send<Domain::Story>(std::move(built), std::move(cancel));
}

QCoro::Task<> StoryClient::clearHelper(QString storyID, CancelToken cancel) const
{
    HostRequest built = deleteRequest({QStringLiteral("stories"), storyID, QStringLiteral("helper")});
    // The answer is read as a HelperThread and then dropped. It is still awaited, so a failure
    // reaches the caller instead of being lost.
    co_await send<HostAPI::HelperThread>(std::move(built), std::move(cancel));
}
