#include "media/narrator.h"

#include "attempt.h"
#include "media/narration.h"

#include <stdexcept>

// The reading runs as one task per reading or sample. QCoro tasks cannot be
// cancelled, so each reading holds a cancel token: its fetches stop with it,
// a stop opens the gate a playing piece waits on, and the task ends by itself
// once it sees the token. It never leaves a fetch of its own unfinished: the
// fetch running ahead is cancelled and awaited before the task ends.

namespace {

// Audio the player could not decode.
class UndecodableAudio : public std::runtime_error {
public:
    UndecodableAudio() : std::runtime_error("The audio could not be decoded.") {}
};

// The audio of one piece being fetched, stopped by its own token, which the
// reading's token also cancels.
struct Fetch {
    CancelToken cancel;
    CancelToken::Subscription link;
    std::optional<QCoro::Task<QByteArray>> audio;
};

std::unique_ptr<Fetch> fetch(const Narrator::Client& client, const QString& text, const QString& voiceID,
                             const CancelToken& task)
{
    auto started = std::make_unique<Fetch>();
    started->link = task.onCancel([own = started->cancel]() mutable { own.cancel(); });
    // Sent at once: the request is under way before the caller plays anything.
    started->audio.emplace(client->speak(text, voiceID, started->cancel));
    return started;
}

// Cancels a fetch and waits until it has ended; its answer is dropped.
QCoro::Task<> drain(std::unique_ptr<Fetch> pending)
{
    if (!pending)
        co_return;
    pending->cancel.cancel();
    co_await attempt([&] { return std::move(*pending->audio); });
}

const QString deviceText = QStringLiteral("This device wouldn't play the audio.");
const QString unreachableText = QStringLiteral("The story host isn't answering, so nothing can be read aloud.");
const QString genericText = QStringLiteral("That passage couldn't be read aloud. Try again.");

} // namespace

void Narrator::LaterDelete::operator()(QObject* object) const
{
    if (object)
        object->deleteLater();
}

Narrator::Narrator(AudioPieceFactory pieces, QObject* parent) : QObject(parent), m_pieces(std::move(pieces)) {}

Narrator::~Narrator()
{
    // Tasks resumed from here find the narrator going and touch nothing.
    m_lifetime.cancel();
    m_catalogCancel.cancel();
    if (auto task = std::exchange(m_task, std::nullopt))
        task->cancel();
    if (m_player)
        m_player->stop();
    m_player.reset();
    if (auto gate = std::exchange(m_finish, nullptr))
        gate->open();
}

// ---- Observed state ----------------------------------------------------------

void Narrator::setSpeech(Speech speech)
{
    if (m_speech == speech)
        return;
    m_speech = std::move(speech);
    emit speechChanged();
}

void Narrator::setCatalog(VoiceCatalog catalog)
{
    if (m_catalog == catalog)
        return;
    m_catalog = std::move(catalog);
    emit catalogChanged();
}

void Narrator::setTrouble(std::optional<QString> trouble)
{
    if (m_trouble == trouble)
        return;
    m_trouble = std::move(trouble);
    emit troubleChanged();
}

bool Narrator::isBusy(const Subject& subject) const
{
    return m_speech.isBusyWith(subject);
}

double Narrator::previewProgress(const QString& voiceID) const
{
    if (m_speech != Speech::speaking(Subject::preview(voiceID)) || !m_player)
        return 0;
    const double length = m_player->duration();
    if (!(length > 0))
        return 0;
    return std::clamp(m_player->currentTime() / length, 0.0, 1.0);
}

QString Narrator::wording(const std::exception_ptr& failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const NarrationTrouble&) {
        return deviceText;
    } catch (const StoryClientError& error) {
        if (error.kind() == StoryClientError::Kind::unreachable)
            return unreachableText;
        if (error.isHost() && !error.message().isEmpty())
            return error.message();
    } catch (...) {
    }
    return genericText;
}

// ---- The catalog ----------------------------------------------------------------

QCoro::Task<> Narrator::loadCatalog(Client client)
{
    if (m_catalog.isLoaded && m_catalog.isEnabled)
        co_return;
    const Guard guard = this->guard();
    const quint64 session = m_sessionEpoch;
    const CancelToken cancel = m_catalogCancel;
    // A failure is shown as the narrator's own trouble, with an empty catalog.
    auto read = co_await attempt([&] { return client->voices(cancel); });
    const std::optional<HostAPI::VoicesResponse>& answer = read.answer;
    const std::exception_ptr& failure = read.failure;
    if (guard.gone() || session != m_sessionEpoch || isCancellation(failure))
        co_return;
    if (answer) {
        setCatalog(VoiceCatalog{answer->enabled, answer->reason, answer->voices, true});
        setTrouble(std::nullopt);
    } else {
        setCatalog(VoiceCatalog::empty());
        setTrouble(wording(failure));
    }
}

void Narrator::leaveSession()
{
    ++m_sessionEpoch;
    m_catalogCancel.cancel();
    m_catalogCancel = CancelToken();
    stop();
    setCatalog(VoiceCatalog::empty());
}

// ---- Readings and samples -----------------------------------------------------------

void Narrator::toggle(Subject subject, const QString& text, const QString& voiceID, Client client)
{
    if (isBusy(subject)) {
        stop();
        return;
    }
    start(std::move(subject), Narration::pieces(text, Narration::pieceByteLimit), voiceID, std::move(client));
}

void Narrator::start(Subject subject, QStringList pieces, QString voiceID, Client client)
{
    stop();
    if (pieces.isEmpty() || voiceID.isEmpty())
        return;
    setSpeech(Speech::fetching(subject));
    setTrouble(std::nullopt);
    const quint64 epoch = m_playbackEpoch;
    const CancelToken task;
    m_task = task;
    runReading(guard(), std::move(subject), std::move(pieces), std::move(voiceID), std::move(client), task, epoch);
}

void Narrator::preview(QString voiceID, QString text, Client client)
{
    if (isBusy(Subject::preview(voiceID))) {
        stop();
        return;
    }
    stop();
    setSpeech(Speech::fetching(Subject::preview(voiceID)));
    setTrouble(std::nullopt);
    const quint64 epoch = m_playbackEpoch;
    const CancelToken task;
    m_task = task;
    runPreview(guard(), std::move(voiceID), std::move(text), std::move(client), task, epoch);
}

void Narrator::stop()
{
    // The epoch moves first: whatever the cancellation resumes is already stale.
    ++m_playbackEpoch;
    if (auto task = std::exchange(m_task, std::nullopt))
        task->cancel();
    halt();
    setSpeech(Speech::silent());
}

void Narrator::stopSample()
{
    if (m_speech.subject && m_speech.subject->kind == Subject::Kind::preview)
        stop();
}

QCoro::Task<> Narrator::runReading(Guard guard, Subject subject, QStringList pieces, QString voiceID, Client client,
                                   CancelToken task, quint64 epoch)
{
    auto reading = co_await attempt([&] {
        return read(guard, subject, std::move(pieces), std::move(voiceID), std::move(client), task);
    });
    if (guard.gone())
        co_return;
    conclude(subject, epoch, task, reading.failure);
}

QCoro::Task<> Narrator::read(Guard guard, Subject subject, QStringList pieces, QString voiceID, Client client,
                             CancelToken task)
{
    std::unique_ptr<Fetch> next = fetch(client, pieces.first(), voiceID, task);
    std::exception_ptr failure;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        std::unique_ptr<Fetch> current = std::move(next);
        auto fetched = co_await attempt([&] { return std::move(*current->audio); });
        failure = fetched.failure;
        current.reset();
        if (failure)
            break;
        if (guard.gone() || task.isCancelled()) {
            failure = std::make_exception_ptr(RequestCancelled());
            break;
        }
        const bool more = i + 1 < pieces.size();
        if (more)
            next = fetch(client, pieces[i + 1], voiceID, task);
        setSpeech(Speech::speaking(subject));
        auto played = co_await attempt([&] { return play(guard, std::move(*fetched.answer), task); });
        failure = played.failure;
        if (failure)
            break;
        if (more)
            setSpeech(Speech::fetching(subject));
    }
    // A failed piece cancels the one fetched ahead; a stop has cancelled it already.
    co_await drain(std::move(next));
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> Narrator::runPreview(Guard guard, QString voiceID, QString text, Client client, CancelToken task,
                                   quint64 epoch)
{
    const Subject subject = Subject::preview(voiceID);
    auto previewing = co_await attempt([&]() -> QCoro::Task<> {
        QByteArray audio = co_await client->voicePreview(voiceID, text, task);
        if (guard.gone() || task.isCancelled())
            throw RequestCancelled();
        setSpeech(Speech::speaking(subject));
        co_await play(guard, std::move(audio), task);
    });
    if (guard.gone())
        co_return;
    conclude(subject, epoch, task, previewing.failure);
}

QCoro::Task<> Narrator::play(Guard guard, QByteArray audio, CancelToken task)
{
    // Loaded before it is held: a stop during the load drops it unplayed.
    std::unique_ptr<AudioPiece, LaterDelete> piece(m_pieces().release());
    const bool loaded = co_await piece->load(std::move(audio));
    if (guard.gone() || task.isCancelled())
        throw RequestCancelled();
    if (!loaded)
        throw UndecodableAudio();

    const quint64 epoch = m_playbackEpoch;
    m_player = std::move(piece);
    connect(m_player.get(), &AudioPiece::ended, this, [this, epoch] {
        // After the current main-thread work, like any other late event.
        QMetaObject::invokeMethod(this, [this, epoch] { reachedEnd(epoch); }, Qt::QueuedConnection);
    });
    auto gate = std::make_shared<FinishGate>();
    m_finish = gate;
    if (!m_player->play()) {
        m_player.reset();
        m_finish.reset();
        throw NarrationTrouble::silentDevice();
    }
    co_await gate->wait();
    if (guard.gone() || task.isCancelled())
        throw RequestCancelled();
}

void Narrator::conclude(const Subject& subject, quint64 epoch, const CancelToken& task,
                        const std::exception_ptr& failure)
{
    if (failure && !isCancellation(failure) && epoch == m_playbackEpoch && !task.isCancelled())
        setTrouble(wording(failure));
    settle(subject, epoch);
}

void Narrator::reachedEnd(quint64 epoch)
{
    if (epoch != m_playbackEpoch)
        return;
    // The player stays until the next piece replaces it or the reading settles.
    if (auto gate = std::exchange(m_finish, nullptr))
        gate->open();
}

void Narrator::halt()
{
    if (m_player)
        m_player->stop();
    m_player.reset();
    if (auto gate = std::exchange(m_finish, nullptr))
        gate->open();
}

void Narrator::settle(const Subject& subject, quint64 epoch)
{
    if (epoch != m_playbackEpoch || !m_speech.isBusyWith(subject))
        return;
    m_player.reset();
    m_finish.reset();
    m_task.reset();
    setSpeech(Speech::silent());
}

AuditionState Narrator::audition(const QString& voiceID) const
{
    if (!m_speech.isBusyWith(Subject::preview(voiceID)))
        return AuditionState::idle;
    return m_speech.state == Speech::State::fetching ? AuditionState::loading : AuditionState::playing;
}
