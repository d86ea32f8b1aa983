/*
 * Passes each story change, package, picture, portrait, saved place and fork request to the
 * wrapped `m_client` and returns the task that call gives back. None of these functions is a
 * coroutine: there is no `co_await` or `co_return`, so a call takes no step after the client's
 * own, and the answer, failure or cancellation is the one the client's task carries. Arguments
 * arrive by value and are moved on, while plain numbers and flags are copied. Nothing is checked,
 * retried or remembered here. `savepoint` alone reshapes its request and calls a method of another
 * name.
 */
#include "domainmodels.h"
#include "storyclientforwarder.h"

// The forwarder's story changes, packages, pictures, portraits and the
// reader's saved places and forks.

QCoro::Task<HostAPI::DraftGenerateResponse> StoryClientForwarder::generateDraft(HostAPI::DraftGenerateRequest request,
                                                                                CancelToken cancel)
{
    // A plain `return` hands over the client's task itself. Turning this into a coroutine would
    // add a frame that resumes after the wait, and any use of `m_client` from there would need the
    // forwarder to be still alive.
    return m_client.generateDraft(std::move(request), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::createStory(HostAPI::CreateStoryRequest request, CancelToken cancel)
{
    // The request is moved from here, so code added after this call must not read it again; a
    // check or a log belongs before it.
    return m_client.createStory(std::move(request), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::updateSettings(QString storyID, HostAPI::UpdateSettingsRequest request,
                                                                CancelToken cancel)
{
    // Each parameter appears once in the call, which is what makes moving all of them in one
    // argument list sound, as C++ leaves the order of their evaluation open.
    return m_client.updateSettings(std::move(storyID), std::move(request), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::updateCast(QString storyID, HostAPI::UpdateCastRequest request,
                                                            CancelToken cancel)
{
    return m_client.updateCast(std::move(storyID), std::move(request), std::move(cancel));
}

QCoro::Task<QByteArray> StoryClientForwarder::storyTransfer(QString id, CancelToken cancel)
{
    // The package comes back as the bytes the client delivers; nothing here parses them.
    return m_client.storyTransfer(std::move(id), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::importStoryTransfer(QByteArray package, CancelToken cancel)
{
    // The bytes go on unexamined, an empty array included, so whether they form a package is not
    // decided here.
    return m_client.importStoryTransfer(std::move(package), std::move(cancel));
}

QCoro::Task<QList<Domain::ImageJob>> StoryClientForwarder::imageJobs(QString storyID, CancelToken cancel)
{
    return m_client.imageJobs(std::move(storyID), std::move(cancel));
}

QCoro::Task<Domain::ImageJob> StoryClientForwarder::cancelImageJob(QString storyID, QString jobID, CancelToken cancel)
{
    // Story first, then job: both are `QString`, so swapping them would still compile.
    return m_client.cancelImageJob(std::move(storyID), std::move(jobID), std::move(cancel));
}

QCoro::Task<Domain::ImageJob> StoryClientForwarder::retryImageJob(QString storyID, QString jobID, CancelToken cancel)
{
    // One call here is one call of the client; the repeat is the client's request, not a loop in
    // the forwarder.
    return m_client.retryImageJob(std::move(storyID), std::move(jobID), std::move(cancel));
}

QCoro::Task<HostAPI::VisualDirectorResponse> StoryClientForwarder::directVisuals(QString storyID,
                                                                                 HostAPI::VisualDirectorRequest request,
                                                                                 CancelToken cancel)
{
    return m_client.directVisuals(std::move(storyID), std::move(request), std::move(cancel));
}

QCoro::Task<HostAPI::StreamEvent> StoryClientForwarder::generateImage(QString storyID,
                                                                      HostAPI::GenerateImageRequest request,
                                                                      CancelToken cancel)
{
    // The task yields a single `StreamEvent`, not a stream, so a caller gets nothing to show
    // before it finishes.
    return m_client.generateImage(std::move(storyID), std::move(request), std::move(cancel));
}

QCoro::Task<QByteArray> StoryClientForwarder::imageData(QString storyID, QString imageID, CancelToken cancel)
{
    return m_client.imageData(std::move(storyID), std::move(imageID), std::move(cancel));
}

QCoro::Task<Domain::VisualBible> StoryClientForwarder::visualBible(QString storyID, QString characterID,
                                                                   CancelToken cancel)
{
    return m_client.visualBible(std::move(storyID), std::move(characterID), std::move(cancel));
}

QCoro::Task<Domain::VisualBible> StoryClientForwarder::updateVisualBible(QString storyID, QString characterID,
                                                                         HostAPI::UpdateVisualBibleRequest request,
                                                                         CancelToken cancel)
{
    return m_client.updateVisualBible(std::move(storyID), std::move(characterID), std::move(request),
                                     std::move(cancel));
}

QCoro::Task<HostAPI::PortraitsResponse> StoryClientForwarder::portraits(QString storyID, CancelToken cancel)
{
    return m_client.portraits(std::move(storyID), std::move(cancel));
}

QCoro::Task<Domain::CharacterPortrait> StoryClientForwarder::makePortrait(QString storyID, QString characterID,
                                                                          bool redraw, CancelToken cancel)
{
    // `redraw` is passed on as given, true or false, without first looking whether a portrait
    // exists.
    return m_client.makePortrait(std::move(storyID), std::move(characterID), redraw, std::move(cancel));
}

QCoro::Task<> StoryClientForwarder::removePortrait(QString storyID, QString characterID, CancelToken cancel)
{
    // `Task<>` carries no value: the caller learns only that the removal finished, or gets the
    // exception when it awaits the task.
    return m_client.removePortrait(std::move(storyID), std::move(characterID), std::move(cancel));
}

QCoro::Task<QByteArray> StoryClientForwarder::portraitData(QString storyID, Domain::CharacterPortrait portrait,
                                                           CancelToken cancel)
{
    // The whole portrait record travels along, where `imageData` needs only an ID, so the client
    // can use its other fields too.
    return m_client.portraitData(std::move(storyID), std::move(portrait), std::move(cancel));
}

QCoro::Task<Domain::Savepoint> StoryClientForwarder::savepoint(QString storyID, HostAPI::SavepointRequest request,
                                                               CancelToken cancel)
{
    // The client takes the revision and label separately. Moving the label while reading the
    // revision in the same list is fine in either order, because they are different members and
    // the request itself is not moved.
    return m_client.makeSavepoint(std::move(storyID), request.revision, std::move(request.label), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::fork(QString storyID, HostAPI::ForkRequest request, CancelToken cancel)
{
    return m_client.fork(std::move(storyID), std::move(request), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::keep(QString storyID, HostAPI::KeepsakeRequest request,
                                                      std::optional<QString> keepsakeID, CancelToken cancel)
{
    // An absent `keepsakeID` stays absent: `std::nullopt` is not turned into an empty string, so
    // the client can still tell the two apart.
    return m_client.keep(std::move(storyID), std::move(request), std::move(keepsakeID), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::removeKeepsake(QString storyID, QString keepsakeID, qint64 revision,
                                                                CancelToken cancel)
{
    // The revision is the caller's and goes on unchanged; it is not compared with the story's
    // current one here.
    return m_client.removeKeepsake(std::move(storyID), std::move(keepsakeID), revision, std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::roll(QString storyID, HostAPI::RollRequest request,
                                                      CancelToken cancel)
{
    return m_client.roll(std::move(storyID), std::move(request), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::saveGame(QString storyID, qint64 revision, Domain::GameState game,
                                                          CancelToken cancel)
{
    // The revision stands before the game state, and only the state is moved, since moving a
    // `qint64` would merely copy it.
    return m_client.saveGame(std::move(storyID), revision, std::move(game), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::undo(QString storyID, qint64 revision, CancelToken cancel)
{
    return m_client.undo(std::move(storyID), revision, std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::restoreSavepoint(QString storyID, QString savepointID,
                                                                  qint64 revision, CancelToken cancel)
{
    // The two IDs share a type, so their order is the only thing that keeps story and saved place
    // apart.
    return m_client.restoreSavepoint(std::move(storyID), std::move(savepointID), revision, std::move(cancel));
}

QCoro::Task<HostAPI::SavedPlacesResponse> StoryClientForwarder::savepoints(QString storyID, CancelToken cancel)
{
    return m_client.savepoints(std::move(storyID), std::move(cancel));
}

QCoro::Task<HostAPI::StoryMemoryResponse> StoryClientForwarder::memory(QString storyID, CancelToken cancel)
{
    return m_client.memory(std::move(storyID), std::move(cancel));
}

QCoro::Task<HostAPI::StoryMemoryResponse> StoryClientForwarder::updateMemory(QString storyID, QString memory,
                                                                             qint64 revision, CancelToken cancel)
{
    // Story ID and memory text are both strings; exchanged, they would compile and send the text
    // as the ID.
    return m_client.updateMemory(std::move(storyID), std::move(memory), revision, std::move(cancel));
}

QCoro::Task<HostAPI::PathCatalog> StoryClientForwarder::pathCatalog(CancelToken cancel)
{
    // The catalog belongs to no story, so the token is the only argument.
    return m_client.pathCatalog(std::move(cancel));
}

QCoro::Task<HostAPI::PathPreview> StoryClientForwarder::pathPreview(QString storyID, CancelToken cancel)
{
    return m_client.pathPreview(std::move(storyID), std::move(cancel));
}
