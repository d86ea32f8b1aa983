#pragma once

// The audio player of Qt Multimedia: the bytes stay in memory (a buffer the
// player owns; nothing is written to disk), played through a media player
// with its own audio output. The module's root object makes them.

#include "media/audioplayer.h"

#include <QBuffer>
#include <QObject>

class QAudioOutput;
class QMediaPlayer;

class QtAudioPlayer final : public AudioPlayer {
public:
    QtAudioPlayer();
    ~QtAudioPlayer() override;

    void setSource(QByteArray audio) override;
    Status status() const override;
    bool hasOutput() const override;
    void play() override;
    bool isPlaying() const override;
    void stop() override;
    qint64 positionMs() const override;
    qint64 durationMs() const override;

private:
    QBuffer m_buffer;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
};

class QtAudioPlayerMaker final : public QObject, public AudioPlayerMaker {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUILLMERE_AUDIO_PLAYER_MAKER_IID)
    Q_INTERFACES(AudioPlayerMaker)
public:
    std::unique_ptr<AudioPlayer> makePlayer() override;
};
