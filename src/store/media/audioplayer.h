#pragma once

// The platform's player of one piece of encoded audio, as MediaAudioPiece
// drives it. Players are made by the audio module (src/audio), the one part
// of the program that links Qt Multimedia and, through it, the sound server's
// and the codecs' libraries. The module is opened with QPluginLoader when the
// first piece is made, not by the dynamic loader before main(): most
// sessions never play a sound, and every start-up paid for loading them.
//
// The module shares nothing of the store's but this header (no symbol, no
// signal): the player tells of its news through the two callbacks.

#include <QByteArray>
#include <QtPlugin>

#include <functional>
#include <memory>

class AudioPlayer {
public:
    enum class Status { loading, loaded, invalid, ended, other };

    virtual ~AudioPlayer() = default;

    // Loads `audio`, which the player keeps; the status tells how it went.
    virtual void setSource(QByteArray audio) = 0;
    virtual Status status() const = 0;
    // Whether the system has an audio output to play on.
    virtual bool hasOutput() const = 0;
    virtual void play() = 0;
    virtual bool isPlaying() const = 0;
    virtual void stop() = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;

    // Set by the one who drives the player; called from the event loop.
    std::function<void(Status)> statusChanged;
    std::function<void()> errorOccurred;

    // A new player from the audio module, opened on first use; none when the
    // module cannot be opened (nothing then plays).
    static std::unique_ptr<AudioPlayer> make();
};

// What the audio module's root object offers.
class AudioPlayerMaker {
public:
    virtual ~AudioPlayerMaker() = default;
    virtual std::unique_ptr<AudioPlayer> makePlayer() = 0;
};

#define QUILLMERE_AUDIO_PLAYER_MAKER_IID "app.quillmere.AudioPlayerMaker/1"
Q_DECLARE_INTERFACE(AudioPlayerMaker, QUILLMERE_AUDIO_PLAYER_MAKER_IID)
