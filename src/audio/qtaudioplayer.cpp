/*
 * Plays a piece of audio held in memory, passing the media player's status and errors on to the
 * statusChanged and errorOccurred callbacks when those are set. setSource() comes before play(),
 * since the player reads from the buffer filled there.
 */
#include "qtaudioplayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>

namespace {

// Buffering, buffered, stalled and no media all become `other`, so a piece that is playing need
// not report `loaded`; isPlaying() answers that question.
AudioPlayer::Status statusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadingMedia:
        return AudioPlayer::Status::loading;
    case QMediaPlayer::LoadedMedia:
        return AudioPlayer::Status::loaded;
    case QMediaPlayer::InvalidMedia:
        return AudioPlayer::Status::invalid;
    case QMediaPlayer::EndOfMedia:
        return AudioPlayer::Status::ended;
    default:
        return AudioPlayer::Status::other;
    }
}

} // namespace

QtAudioPlayer::QtAudioPlayer() : m_player(std::make_unique<QMediaPlayer>()), m_output(std::make_unique<QAudioOutput>())
{
    m_player->setAudioOutput(m_output.get());
    QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
                     [this](QMediaPlayer::MediaStatus status) {
                         if (statusChanged)
                             statusChanged(statusOf(status));
                     });
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(), [this] {
        if (errorOccurred)
            errorOccurred();
    });
}

QtAudioPlayer::~QtAudioPlayer()
{
    // The player lets go of the buffer before either goes.
    QObject::disconnect(m_player.get(), nullptr, nullptr, nullptr);
    // The signals are cut before this, so a status change caused by stopping reaches no callback
    // during destruction.
    m_player->stop();
    m_player->setSourceDevice(nullptr);
    // Members are destroyed in reverse order, which would take the output away before the player
    // using it. Resetting the player here makes it go first.
    m_player.reset();
}

void QtAudioPlayer::setSource(QByteArray audio)
{
    m_buffer.setData(audio);
    m_buffer.open(QIODevice::ReadOnly);
    // The player reads the buffer and does not own it. The URL opens no file; its ending only
    // hints at the format.
    m_player->setSourceDevice(&m_buffer, QUrl(QStringLiteral("piece.mp3")));
}

AudioPlayer::Status QtAudioPlayer::status() const
{
    return statusOf(m_player->mediaStatus());
}

bool QtAudioPlayer::hasOutput() const
{
    // Asked of the system on each call, so the answer can change as devices come and go.
    return !QMediaDevices::audioOutputs().isEmpty();
}

void QtAudioPlayer::play()
{
    m_player->play();
}

bool QtAudioPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void QtAudioPlayer::stop()
{
    m_player->stop();
}

qint64 QtAudioPlayer::positionMs() const
{
    return m_player->position();
}

qint64 QtAudioPlayer::durationMs() const
{
    // May be 0 until the player has learned the length from the media.
    return m_player->duration();
}

std::unique_ptr<AudioPlayer> QtAudioPlayerMaker::makePlayer()
{
    return std::make_unique<QtAudioPlayer>();
}
