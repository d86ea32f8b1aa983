#pragma once

// The seam between the narrator and the platform's audio: one piece of
// encoded speech, loaded, played once and stopped. The store's environment
// holds the factory; the application's makes MediaAudioPiece, tests make a
// fake whose loads, starts and ends they drive.

#include <QByteArray>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>

class AudioPiece : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Takes the bytes and prepares them; false when they cannot be decoded.
    virtual QCoro::Task<bool> load(QByteArray audio) = 0;
    // Starts playing a loaded piece; false when the device would not start.
    virtual bool play() = 0;
    virtual void stop() = 0;
    // Seconds played so far and the piece's length (0 when unknown).
    virtual double currentTime() const = 0;
    virtual double duration() const = 0;

signals:
    // The piece played to its end, or broke off while playing.
    void ended();
};

// Makes one piece for each stretch of speech.
using AudioPieceFactory = std::function<std::unique_ptr<AudioPiece>()>;
