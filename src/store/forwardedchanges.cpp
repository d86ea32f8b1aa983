#include "domainmodels.h"
#include "storyclientforwarder.h"

// The forwarder's story changes, packages, pictures, portraits and the
// reader's saved places and forks.

QCoro::Task<HostAPI::DraftGenerateResponse> StoryClientForwarder::generateDraft(HostAPI::DraftGenerateRequest request,
                                                                                CancelToken cancel)
{
    return m_client.generateDraft(std::move(request), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::createStory(HostAPI::CreateStoryRequest request, CancelToken cancel)
{
    return m_client.createStory(std::move(request), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::updateSettings(QString storyID, HostAPI::UpdateSettingsRequest request,
                                                                CancelToken cancel)
{
    return m_client.updateSettings(std::move(storyID), std::move(request), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::updateCast(QString storyID, HostAPI::UpdateCastRequest request,
                                                            CancelToken cancel)
{
    return m_client.updateCast(std::move(storyID), std::move(request), std::move(cancel));
}

QCoro::Task<QByteArray> StoryClientForwarder::storyTransfer(QString id, CancelToken cancel)
{
    return m_client.storyTransfer(std::move(id), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::importStoryTransfer(QByteArray package, CancelToken cancel)
{
    return m_client.importStoryTransfer(std::move(package), std::move(cancel));
}

QCoro::Task<QList<Domain::ImageJob>> StoryClientForwarder::imageJobs(QString storyID, CancelToken cancel)
{
    return m_client.imageJobs(std::move(storyID), std::move(cancel));
}

QCoro::Task<Domain::ImageJob> StoryClientForwarder::cancelImageJob(QString storyID, QString jobID, CancelToken cancel)
{
    return m_client.cancelImageJob(std::move(storyID), std::move(jobID), std::move(cancel));
}

QCoro::Task<Domain::ImageJob> StoryClientForwarder::retryImageJob(QString storyID, QString jobID, CancelToken cancel)
{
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
    return m_client.makePortrait(std::move(storyID), std::move(characterID), redraw, std::move(cancel));
}

QCoro::Task<> StoryClientForwarder::removePortrait(QString storyID, QString characterID, CancelToken cancel)
{
    return m_client.removePortrait(std::move(storyID), std::move(characterID), std::move(cancel));
}

QCoro::Task<QByteArray> StoryClientForwarder::portraitData(QString storyID, Domain::CharacterPortrait portrait,
                                                           CancelToken cancel)
{
    return m_client.portraitData(std::move(storyID), std::move(portrait), std::move(cancel));
}

QCoro::Task<Domain::Savepoint> StoryClientForwarder::savepoint(QString storyID, HostAPI::SavepointRequest request,
                                                               CancelToken cancel)
{
    return m_client.makeSavepoint(std::move(storyID), request.revision, std::move(request.label), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::fork(QString storyID, HostAPI::ForkRequest request, CancelToken cancel)
{
    return m_client.fork(std::move(storyID), std::move(request), std::move(cancel));
}
