/*
 * Wraps a player in a piece that a coroutine loads once and then plays. Status and error callbacks
 * share three flags: while loading they decide the load, and while playing they announce the end.
 * A load settles by status, error or timeout, whichever comes first, and must have succeeded
 * before play can start anything.
 */
#include "media/mediaaudiopiece.h"

MediaAudioPiece::MediaAudioPiece(Clock& clock, QObject* parent)
    : AudioPiece(parent), m_clock(clock), m_player(AudioPlayer::make())
{
    if (!m_player)
        return;
    m_player->statusChanged = [this](AudioPlayer::Status status) { statusChanged(status); };
    m_player->errorOccurred = [this] { errorOccurred(); };
}

MediaAudioPiece::~MediaAudioPiece()
{
    // The callbacks capture this, so they are cleared before the player goes, and the flags drop
    // first so that a late one finds nothing to do.
    m_loadTimeout.cancel();
    m_playing = false;
    m_loading = false;
    if (!m_player)
        return;
    m_player->statusChanged = nullptr;
    m_player->errorOccurred = nullptr;
    m_player.reset();
}

AudioPieceFactory MediaAudioPiece::factory(Clock& clock)
{
    return [clock = &clock]() -> std::unique_ptr<AudioPiece> { return std::make_unique<MediaAudioPiece>(*clock); };
}

QCoro::Task<bool> MediaAudioPiece::load(QByteArray audio)
{
    m_loading = true;
    // Armed before the source is set, because setting it may decide the load at once, and deciding
    // cancels this timer.
    m_loadTimeout = m_clock.after(loadTimeoutMs, this, [this] { decideLoad(false); });
    if (!m_player) {
        decideLoad(false);
    } else {
        m_player->setSource(std::move(audio));
        // A backend may have decided while the source was set.
        if (m_loading)
            statusChanged(m_player->status());
    }
    co_await m_loadGate.wait();
    co_return m_loaded;
}

void MediaAudioPiece::decideLoad(bool loaded)
{
    // The first verdict wins; a timeout or error arriving after it changes nothing.
    if (!m_loading)
        return;
    m_loading = false;
    m_loaded = loaded;
    m_loadTimeout.cancel();
    // Not from inside the player's own signal: the waiter may play or drop the piece.
    QMetaObject::invokeMethod(this, [this] { m_loadGate.open(); }, Qt::QueuedConnection);
}

void MediaAudioPiece::statusChanged(AudioPlayer::Status status)
{
    if (m_loading) {
        if (status == AudioPlayer::Status::loaded)
            decideLoad(true);
        else if (status == AudioPlayer::Status::invalid)
            decideLoad(false);
        return;
    }
    if (m_playing && status == AudioPlayer::Status::ended) {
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
    if (!m_loaded || !m_player->hasOutput())
        return false;
    // Raised before starting, since a callback during the call is ignored without it.
    m_playing = true;
    m_player->play();
    if (!m_player->isPlaying()) {
        m_playing = false;
        return false;
    }
    return true;
}

void MediaAudioPiece::stop()
{
    // Lowered first, so a status reported while stopping does not emit ended.
    m_playing = false;
    if (m_player)
        m_player->stop();
}

double MediaAudioPiece::currentTime() const
{
    return m_player ? double(m_player->positionMs()) / 1000.0 : 0;
}

double MediaAudioPiece::duration() const
{
    return m_player ? double(m_player->durationMs()) / 1000.0 : 0;
}
