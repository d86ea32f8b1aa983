#include "media/mediaaudiopiece.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QPointer>

MediaAudioPiece::MediaAudioPiece(Clock& clock, QObject* parent)
    : AudioPiece(parent), m_clock(clock), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaAudioPiece::statusChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &MediaAudioPiece::errorOccurred);
}

MediaAudioPiece::~MediaAudioPiece()
{
    m_loadTimeout.cancel();
    m_playing = false;
    m_loading = false;
    // The player lets go of the buffer before either goes.
    disconnect(m_player, nullptr, this, nullptr);
    m_player->stop();
    m_player->setSourceDevice(nullptr);
}

AudioPieceFactory MediaAudioPiece::factory(Clock& clock)
{
    return [clock = &clock]() -> std::unique_ptr<AudioPiece> { return std::make_unique<MediaAudioPiece>(*clock); };
}

QCoro::Task<bool> MediaAudioPiece::load(QByteArray audio)
{
    m_buffer.setData(audio);
    m_buffer.open(QIODevice::ReadOnly);
    m_loading = true;
    m_loadTimeout = m_clock.after(loadTimeoutMs, this, [this] { decideLoad(false); });
    m_player->setSourceDevice(&m_buffer, QUrl(QStringLiteral("piece.mp3")));
    // A backend may have decided while the source was set.
    if (m_loading)
        statusChanged(m_player->mediaStatus());
    co_await m_loadGate.wait();
    co_return m_loaded;
}

void MediaAudioPiece::decideLoad(bool loaded)
{
    if (!m_loading)
        return;
    m_loading = false;
    m_loaded = loaded;
    m_loadTimeout.cancel();
    // Not from inside the player's own signal: the waiter may play or drop the piece.
    QMetaObject::invokeMethod(this, [this] { m_loadGate.open(); }, Qt::QueuedConnection);
}

void MediaAudioPiece::statusChanged(QMediaPlayer::MediaStatus status)
{
    if (m_loading) {
        if (status == QMediaPlayer::LoadedMedia)
            decideLoad(true);
        else if (status == QMediaPlayer::InvalidMedia)
            decideLoad(false);
        return;
    }
    if (m_playing && status == QMediaPlayer::EndOfMedia) {
        m_playing = false;
        emit ended();
    }
}

void MediaAudioPiece::errorOccurred()
{
    if (m_loading) {
        decideLoad(false);
        return;
    }
    if (m_playing) {
        m_playing = false;
        emit ended();
    }
}

bool MediaAudioPiece::play()
{
    if (!m_loaded || QMediaDevices::audioOutputs().isEmpty())
        return false;
    m_playing = true;
    m_player->play();
    if (m_player->playbackState() != QMediaPlayer::PlayingState) {
        m_playing = false;
        return false;
    }
    return true;
}

void MediaAudioPiece::stop()
{
    m_playing = false;
    m_player->stop();
}

double MediaAudioPiece::currentTime() const
{
    return double(m_player->position()) / 1000.0;
}

double MediaAudioPiece::duration() const
{
    return double(m_player->duration()) / 1000.0;
}
