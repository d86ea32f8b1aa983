// Scene images, image jobs, the visual director, visual bibles, portraits and
// new-story drafting. Picture downloads and the portrait removal are tried
// once and not decoded; everything else goes through send.

#include "draftcontracts.h"
#include "imagecontracts.h"
#include "streamevent.h"
#include "storyclient.h"
#include "transfer.h"

// The single-try path for raw bytes, shared by the pictures and the portrait removal here and by
// the speech audio. It turns both ways of failing, in the transfer and by status, into
// StoryClientError, so callers see the same errors as from the other host operations.
QCoro::Task<QByteArray> StoryClient::fetchBytesOnce(HostRequest request, CancelToken cancel) const
{
    Fetched fetched;
    try {
        fetched = co_await fetchOnce(std::move(request), std::move(cancel));
    } catch (const UrlLoadingError& error) {
        // The mapping keeps differences that matter later: a lost connection stays marked as such,
        // and a reply past its size cap becomes unreadable, not unreachable. Exceptions of other
        // types, such as RequestCancelled, pass through this handler untouched.
        throw transport::clientError(error);
    }
    // An error status can carry a body too, so the status is checked before the body is handed out
    // as content. 200 and 299 pass; 199, 304 and 404 throw, with the body given to hostError.
    if (fetched.status && (*fetched.status < 200 || *fetched.status > 299))
        throw hostError(*fetched.status, fetched.body);
    co_return fetched.body;
}

// The answer is read as one StreamEvent through send; nothing is streamed to the caller here.
QCoro::Task<HostAPI::StreamEvent> StoryClient::generateImage(QString storyID, HostAPI::GenerateImageRequest body,
                                                             CancelToken cancel) const
{
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("images")}, body, pagedQuery());
    co_return co_await send<HostAPI::StreamEvent>(std::move(built), std::move(cancel));
}

QCoro::Task<QList<Domain::ImageJob>> StoryClient::imageJobs(QString storyID, CancelToken cancel) const
{
    HostRequest built = get({QStringLiteral("stories"), storyID, QStringLiteral("image-jobs")});
    const auto answer = co_await send<HostAPI::ImageJobsResponse>(std::move(built), std::move(cancel));
    co_return answer.jobs;
}

// The job to stop is named entirely by the path, so the body is the empty one. The result is the
// job as the host reports it in its answer, which callers should use in place of the copy they
// hold.
QCoro::Task<Domain::ImageJob> StoryClient::cancelImageJob(QString storyID, QString jobID, CancelToken cancel) const
{
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("image-jobs"), jobID,
                                         QStringLiteral("cancel")},
                                EmptyBody{});
    co_return co_await send<Domain::ImageJob>(std::move(built), std::move(cancel));
}

// Works on the existing job id, again with an empty body; the settings of the image are not sent
// again.
QCoro::Task<Domain::ImageJob> StoryClient::retryImageJob(QString storyID, QString jobID, CancelToken cancel) const
{
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("image-jobs"), jobID,
                                         QStringLiteral("retry")},
                                EmptyBody{});
    co_return co_await send<Domain::ImageJob>(std::move(built), std::move(cancel));
}

QCoro::Task<HostAPI::VisualDirectorResponse> StoryClient::directVisuals(QString storyID, HostAPI::VisualDirectorRequest body,
                                                                        CancelToken cancel) const
{
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("visual-director")}, body);
    co_return co_await send<HostAPI::VisualDirectorResponse>(std::move(built), std::move(cancel));
}

QCoro::Task<Domain::VisualBible> StoryClient::visualBible(QString storyID, QString characterID, CancelToken cancel) const
{
    HostRequest built = get({QStringLiteral("stories"), storyID, QStringLiteral("characters"), characterID,
                             QStringLiteral("visual-bible")});
    co_return co_await send<Domain::VisualBible>(std::move(built), std::move(cancel));
}

// Sends the change as a PATCH to the address visualBible reads from, and returns the bible from
// the host's answer, so no second read is needed to show the result.
QCoro::Task<Domain::VisualBible> StoryClient::updateVisualBible(QString storyID, QString characterID,
                                                               HostAPI::UpdateVisualBibleRequest change,
                                                               CancelToken cancel) const
{
    HostRequest built = patch({QStringLiteral("stories"), storyID, QStringLiteral("characters"), characterID,
                               QStringLiteral("visual-bible")},
                              change);
    co_return co_await send<Domain::VisualBible>(std::move(built), std::move(cancel));
}

// The Accept header asks for an image, but the returned bytes are not checked to be one. The
// caller has to cope with data that does not decode.
QCoro::Task<QByteArray> StoryClient::imageData(QString storyID, QString imageID, CancelToken cancel) const
{
    HostRequest built = asDownload(get({QStringLiteral("stories"), storyID, QStringLiteral("images"), imageID}));
    built.setHeader("Accept", "image/*");
    co_return co_await fetchBytesOnce(std::move(built), std::move(cancel));
}

QCoro::Task<HostAPI::PortraitsResponse> StoryClient::portraits(QString storyID, CancelToken cancel) const
{
    HostRequest built = get({QStringLiteral("stories"), storyID, QStringLiteral("portraits")});
    co_return co_await send<HostAPI::PortraitsResponse>(std::move(built), std::move(cancel));
}

// The character travels in the body here, unlike in removePortrait and portraitData, where it is
// part of the path. The redraw flag is passed on as given; nothing here looks for an existing
// portrait first.
QCoro::Task<Domain::CharacterPortrait> StoryClient::makePortrait(QString storyID, QString characterID, bool redraw,
                                                                 CancelToken cancel) const
{
    HostAPI::MakePortraitRequest body;
    body.characterID = characterID;
    body.redraw = redraw;
    HostRequest built = request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("portraits")}, body);
    const auto answer = co_await send<HostAPI::MakePortraitResponse>(std::move(built), std::move(cancel));
    co_return answer.portrait;
}

QCoro::Task<> StoryClient::removePortrait(QString storyID, QString characterID, CancelToken cancel) const
{
    HostRequest built = deleteRequest({QStringLiteral("stories"), storyID, QStringLiteral("portraits"), characterID});
    // The body is dropped and just the status counts, so an empty 204 is a success. Finishing
    // without an exception is the sole sign that the host accepted the removal.
    co_await fetchBytesOnce(std::move(built), std::move(cancel));
}

QCoro::Task<QByteArray> StoryClient::portraitData(QString storyID, Domain::CharacterPortrait portrait,
                                                  CancelToken cancel) const
{
    // The portrait's version goes into the query as v, so a portrait with a new version has a new
    // address and cannot be mistaken for the old picture under the same character id.
    HostRequest built = asDownload(get({QStringLiteral("stories"), storyID, QStringLiteral("portraits"),
                                        portrait.characterID},
                                       true, {{QStringLiteral("v"), portrait.version}}));
    built.setHeader("Accept", "image/*");
    co_return co_await fetchBytesOnce(std::move(built), std::move(cancel));
}

// The path holds no story id, because drafting comes before there is a story to name. All the
// input is in the body.
QCoro::Task<HostAPI::DraftGenerateResponse> StoryClient::generateDraft(HostAPI::DraftGenerateRequest body,
                                                                       CancelToken cancel) const
{
    HostRequest built = request("POST", {QStringLiteral("drafts"), QStringLiteral("generate")}, body);
    co_return co_await send<HostAPI::DraftGenerateResponse>(std::move(built), std::move(cancel));
}
