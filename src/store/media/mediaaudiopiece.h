#pragma once

// An audio piece played by Qt Multimedia, through the audio module's player
// (audioplayer.h): the bytes stay in memory (nothing is written to disk), and
// a player with its audio output exists only as long as the piece.
//
// Without an audio output the piece refuses to start instead of playing:
// the FFmpeg backend of Qt 6.4 crashes when it plays with no device.

#include "clock.h"
#include "media/audioplayer.h"
#include "media/audiopiece.h"
#include "media/finishgate.h"

class MediaAudioPiece final : public AudioPiece {
    Q_OBJECT
public:
    // A load not decided within this long fails.
    static constexpr qint64 loadTimeoutMs = 5000;

    explicit MediaAudioPiece(Clock& clock, QObject* parent = nullptr);
    ~MediaAudioPiece() override;

    // Pieces that wait for their load on `clock`.
    static AudioPieceFactory factory(Clock& clock);

    QCoro::Task<bool> load(QByteArray audio) override;
    bool play() override;
    void stop() override;
    double currentTime() const override;
    double duration() const override;

private:
    void statusChanged(AudioPlayer::Status status);
    void errorOccurred();
    // Decides the load once; the waiting coroutine resumes from the event loop.
    void decideLoad(bool loaded);

    Clock& m_clock;
    // None when the plug-in could not be opened: no load then succeeds.
    std::unique_ptr<AudioPlayer> m_player;
    FinishGate m_loadGate;
    ClockTimer m_loadTimeout;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_playing = false;
};
