// Speech made on the host: a voice's sample and a piece of text spoken. Audio
// is fetched once, never retried and never decoded.

#include "imagecontracts.h"
#include "storyclient.h"

QUrl StoryClient::previewURL(const QString& voiceID, const QString& text) const
{
    QUrl url = m_endpoint.url({QStringLiteral("voices"), voiceID, QStringLiteral("preview")});
    if (text.isEmpty())
        return url;
    // Exactly one item, the whole text, encoded so that it reaches the host unchanged.
    url.setQuery(QString());
    const QUrl withText = appendingQuery(url, {{QStringLiteral("text"), text}});
    return withText.isValid() ? withText : url;
}

QCoro::Task<QByteArray> StoryClient::audio(HostRequest request, CancelToken cancel) const
{
    request = asDownload(std::move(request));
    request.setHeader("Accept", "audio/mpeg");
    co_return co_await fetchBytesOnce(std::move(request), std::move(cancel));
}

QCoro::Task<QByteArray> StoryClient::speak(QString text, QString voiceID, CancelToken cancel) const
{
    HostAPI::SpeakRequest body;
    body.text = text;
    body.voiceID = voiceID;
    HostRequest built = request("POST", {QStringLiteral("tts")}, body);
    co_return co_await audio(std::move(built), std::move(cancel));
}

QCoro::Task<QByteArray> StoryClient::voicePreview(QString voiceID, QString text, CancelToken cancel) const
{
    // The voice id is checked like every id taken from host data.
    HostRequest built = get({QStringLiteral("voices"), voiceID, QStringLiteral("preview")});
    built.url = previewURL(voiceID, text);
    co_return co_await audio(std::move(built), std::move(cancel));
}
