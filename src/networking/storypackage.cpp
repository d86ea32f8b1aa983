// The story package: downloaded and uploaded as the host's bytes, unopened.

#include "storyclient.h"
#include "storytransferdocument.h"

#include "domainmodels.h"

QCoro::Task<QByteArray> StoryClient::storyTransfer(QString id, CancelToken cancel) const
{
    HostRequest built = asDownload(get({QStringLiteral("stories"), id, QStringLiteral("transfer")}));
    built.setHeader("Accept", StoryTransferDocument::mimeType);
    // Through the retrying read: a download is a GET like any other.
    co_return co_await sendForBytes(std::move(built), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClient::importStoryTransfer(QByteArray archive, CancelToken cancel) const
{
    HostRequest built = request("POST", {QStringLiteral("stories"), QStringLiteral("import")});
    built.timeoutMs = m_timing.streamIdleMs;  // a large upload may take a while to be taken in
    built.setHeader("Content-Type", StoryTransferDocument::mimeType);
    built.body = std::move(archive);
    std::optional<StoryClientError> failure;
    try {
        co_return co_await send<Domain::Story>(std::move(built), std::move(cancel));
    } catch (const StoryClientError& error) {
        failure = error.asUpload();
    }
    throw *failure;
}
