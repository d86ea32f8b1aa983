#pragma once

// Reads passages and voice samples aloud with speech the story host makes.
// A passage comes cut into pieces; the narrator asks the host for each
// piece's audio and plays the pieces one after the other, asking for the next
// piece while the current one is still to be played (never more than one
// ahead). It also keeps the host's voice catalog and the wording of the last
// failure. The store owns the one narrator; views observe `speech`,
// `catalog` and `trouble` and may stop it.
//
// Every stop raises an epoch; a reading, each piece's end and each failure
// carry the epoch they started with, so late events of a superseded reading
// change nothing. Main thread only.

#include "media/audiopiece.h"
#include "media/auditionstate.h"
#include "media/finishgate.h"
#include "media/narratorspeech.h"
#include "media/voicecatalog.h"
#include "storyclientapi.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <memory>
#include <optional>

// The device refused to start playing.
class NarrationTrouble : public std::exception {
public:
    enum class Kind { silentDevice };
    static NarrationTrouble silentDevice() { return NarrationTrouble(Kind::silentDevice); }
    Kind kind() const { return m_kind; }
    const char* what() const noexcept override { return "The device would not play the audio."; }

private:
    explicit NarrationTrouble(Kind kind) : m_kind(kind) {}
    Kind m_kind;
};

class Narrator final : public QObject {
    Q_OBJECT
public:
    using Subject = NarratorSubject;
    using Speech = NarratorSpeech;
    using Client = std::shared_ptr<StoryClientApi>;

    // Silent, with an empty catalog and no trouble; plays through pieces from `pieces`.
    explicit Narrator(AudioPieceFactory pieces, QObject* parent = nullptr);
    ~Narrator() override;

    const Speech& speech() const { return m_speech; }
    const VoiceCatalog& catalog() const { return m_catalog; }
    const std::optional<QString>& trouble() const { return m_trouble; }

    // Asks the host for its voices unless they are loaded and enabled already.
    QCoro::Task<> loadCatalog(Client client);
    // Stops the subject while it is busy; otherwise reads the text, cut into pieces.
    void toggle(Subject subject, const QString& text, const QString& voiceID, Client client);
    // Stops whatever runs, then reads the pieces (nothing without pieces or a voice).
    void start(Subject subject, QStringList pieces, QString voiceID, Client client);
    // Plays a sample of the voice speaking the text; a second call for the same voice stops it.
    void preview(QString voiceID, QString text, Client client);
    // Stops whatever runs; `speech` becomes silent and `trouble` stays.
    void stop();
    // Stops a voice sample, its fetch included; a passage being read goes on.
    void stopSample();
    // Fetching or speaking that subject.
    bool isBusy(const Subject& subject) const;
    // How far the sample of that voice has played, 0 to 1.
    double previewProgress(const QString& voiceID) const;
    // The state of that voice's sample: idle unless it is being fetched or played.
    AuditionState audition(const QString& voiceID) const;
    // The session changed: stops and forgets the catalog; a catalog still
    // being fetched for the old session lands nowhere.
    void leaveSession();

    // The reader's text for a failure of reading, sampling or the catalog.
    static QString wording(const std::exception_ptr& failure);

signals:
    void speechChanged();
    void catalogChanged();
    void troubleChanged();

private:
    // Whether a task's narrator is gone (or going).
    struct Guard {
        QPointer<Narrator> self;
        CancelToken lifetime;
        bool gone() const { return !self || lifetime.isCancelled(); }
    };
    Guard guard() { return Guard{QPointer<Narrator>(this), m_lifetime}; }

    void setSpeech(Speech speech);
    void setCatalog(VoiceCatalog catalog);
    void setTrouble(std::optional<QString> trouble);

    // The reading and sample tasks, each started by a one-line caller and never awaited.
    QCoro::Task<> runReading(Guard guard, Subject subject, QStringList pieces, QString voiceID, Client client,
                             CancelToken task, quint64 epoch);
    QCoro::Task<> read(Guard guard, Subject subject, QStringList pieces, QString voiceID, Client client,
                       CancelToken task);
    QCoro::Task<> runPreview(Guard guard, QString voiceID, QString text, Client client, CancelToken task,
                             quint64 epoch);
    // Loads and plays one piece; returns when it ended. Fails with
    // RequestCancelled once `task` is cancelled.
    QCoro::Task<> play(Guard guard, QByteArray audio, CancelToken task);
    // The end of a reading or sample: its failure worded (when current), then settled.
    void conclude(const Subject& subject, quint64 epoch, const CancelToken& task, const std::exception_ptr& failure);
    void reachedEnd(quint64 epoch);
    void halt();
    void settle(const Subject& subject, quint64 epoch);

    struct LaterDelete {
        void operator()(QObject* object) const;
    };

    AudioPieceFactory m_pieces;
    Speech m_speech;
    VoiceCatalog m_catalog;
    std::optional<QString> m_trouble;
    std::optional<CancelToken> m_task;
    std::unique_ptr<AudioPiece, LaterDelete> m_player;
    std::shared_ptr<FinishGate> m_finish;
    quint64 m_playbackEpoch = 0;
    quint64 m_sessionEpoch = 0;
    CancelToken m_catalogCancel;
    // Cancelled when the narrator goes.
    CancelToken m_lifetime;
};
