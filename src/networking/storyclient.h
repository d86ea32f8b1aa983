#pragma once

// StoryClient: the only code that speaks HTTP to the story host.
//
// A plain value holding an endpoint and the reader's access key (empty: none
// is held); build a new one whenever the key or endpoint changes. Every host
// operation is a QCoro::Task that throws StoryClientError, or RequestCancelled
// when its CancelToken stopped it (callers ignore that one). Passage streams
// are QCoro::AsyncGenerators of frames.
//
// Requests are built by three recipes, all pure:
//   R1 sessionRequest(method, path) / request(method, components): no body;
//   R2 sessionRequest(method, path, body) / request(method, components, body, query): JSON body;
//   R3 get(components, authorized, query).
// Each sets the idle wait (12 s for "GET", 30 s otherwise), the cap of a JSON
// reply, "Accept" "application/json", and "Authorization" "Bearer <key>" when
// a key is held.
// Host ids go into a URL as exactly one path segment; an id that is empty,
// "." or ".." is refused (StoryClientError::unreadable) before anything is sent.
//
// Operations read the client (endpoint, key, timing) only before their first
// suspension, so `co_await StoryClient(endpoint, key).op(...)` is safe; keep
// it so in new operations (build the request first, then await, then use only
// local or static things).
//
// The client runs on the calling thread's event loop (main thread). Waits go
// through Timing::clock; cancel with a CancelToken, never by destroying a task
// or a stream that is suspended inside an await.
//
// Operations live in several files by group; add declarations to the section
// of your group below.

#include "canceltoken.h"
#include "clock.h"
#include "framebatch.h"
#include "hostendpoint.h"
#include "hostrequest.h"
#include "passagerequests.h"
#include "replylane.h"
#include "storyclienterror.h"
#include "streamevent.h"
#include "wirecodec.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class StreamReply;
class HelperEvent;

namespace HostAPI {
struct TurnPageResponse;
struct PathPreview;
struct StoryMemoryResponse;
struct SavedPlacesResponse;
struct HelperRecord;
struct HealthResponse;
struct PlayerMemoryRecord;
struct PathCatalog;
struct StorySummary;
struct WorldTheme;
struct ImageCapabilitiesResponse;
struct VoicesResponse;
} // namespace HostAPI

namespace AccountBilling {
struct Status;
struct Plans;
} // namespace AccountBilling

namespace Domain {
struct Story;
}

namespace SignIn {
struct Account;
struct Session;
struct Sent;
} // namespace SignIn

namespace HostAPI {
struct CreateStoryRequest;
struct UpdateSettingsRequest;
struct UpdateCastRequest;
struct StoryMemoryResponse;
struct ForkRequest;
struct KeepsakeRequest;
struct RollRequest;
struct GenerateImageRequest;
struct VisualDirectorRequest;
struct UpdateVisualBibleRequest;
struct VisualDirectorResponse;
struct PortraitsResponse;
struct DraftGenerateRequest;
struct DraftGenerateResponse;
} // namespace HostAPI

namespace Domain {
struct Story;
struct ImageJob;
struct VisualBible;
struct CharacterPortrait;
struct GameState;
struct Savepoint;
} // namespace Domain

// Every wait of the transport, and the most a reply may grow to, from one
// value so that tests can shrink them and drive the waits on a virtual clock.
struct StoryClientTiming {
    Clock* clock = &Clock::system();
    qint64 getIdleMs = 12'000;
    qint64 otherIdleMs = 30'000;
    qint64 streamIdleMs = 180'000;
    qint64 transferCeilingMs = 3'600'000;
    qint64 retryPauseMs = 600;
    // Caps on decoded bytes; past one a request ends as unreadable.
    qint64 jsonReplyCap = qint64(64) << 20;   // a JSON answer
    qint64 downloadCap = qint64(512) << 20;   // a picture, package or audio download
    qint64 streamLineCap = qint64(8) << 20;   // one line of a stream
    // A whole passage stream or helper answer. Everything a stream brings is
    // kept in memory (the passage or the answer, twice over as UTF-16 text and
    // on screen), so it is held to a JSON answer's cap, not a download's.
    qint64 streamCap = qint64(64) << 20;
};

class StoryClient {
public:
    using Timing = StoryClientTiming;

    StoryClient(HostEndpoint endpoint, QString accessKey, Timing timing = {});

    const HostEndpoint& endpoint() const { return m_endpoint; }
    const QString& accessKey() const { return m_accessKey; }
    const Timing& timing() const { return m_timing; }

    // A body with no fields, written as {}.
    struct EmptyBody {
        static constexpr auto wireFields() { return std::tuple{}; }
    };

    // ---- Request building --------------------------------------------------

    // R1 for a fixed literal path of the host's interface ("auth/me",
    // "account"); its "/" stay separators. Never pass host data here.
    HostRequest sessionRequest(const QByteArray& method, const QString& path) const;
    // R2 for a fixed literal path. Throws wire::EncodeError before anything exists.
    template <class Body>
    HostRequest sessionRequest(const QByteArray& method, const QString& path, const Body& body) const
    {
        return withBody(sessionRequest(method, path), JsonEncoder::quorlin().encode(body));
    }
    // R1 with path components (ids included), each exactly one segment.
    HostRequest request(const QByteArray& method, const QStringList& components) const;
    // R2 with path components; query items are added last.
    template <class Body>
    HostRequest request(const QByteArray& method, const QStringList& components, const Body& body,
                        const QList<QueryItem>& query = {}) const
    {
        const QByteArray bytes = JsonEncoder::quorlin().encode(body);
        return addingQuery(query, withBody(request(method, components), bytes));
    }
    // R3: a GET; `authorized` is false only for the health probe.
    HostRequest get(const QStringList& components, bool authorized = true, const QList<QueryItem>& query = {}) const;
    // R1 with "DELETE".
    HostRequest deleteRequest(const QStringList& components) const;
    // The request with `items` appended to its URL's query.
    static HostRequest addingQuery(const QList<QueryItem>& items, HostRequest request);

    // ---- Sending -----------------------------------------------------------

    struct Fetched {
        std::optional<int> status;  // absent for a reply that is not HTTP
        HeaderList headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
    };

    // One transfer with the one retry of a failed read: a "GET" that fails
    // with a transient network error is sent once more after the retry pause,
    // on a new connection; never a third time (a request libcurl already sent
    // twice is not retried), never any other method. Throws UrlLoadingError
    // (unchanged, the second one after a retry) or RequestCancelled. A reply
    // past the request's cap throws dataLengthExceedsMaximum; one whose body
    // is not whole (cut within its declared length or its compression),
    // cannotDecodeContentData.
    QCoro::Task<Fetched> fetch(HostRequest request, CancelToken cancel = {}) const;
    // One transfer and no second try, whatever the method (the picture and
    // audio downloads). Throws UrlLoadingError or RequestCancelled.
    QCoro::Task<Fetched> fetchOnce(HostRequest request, CancelToken cancel = {}) const;
    static bool isWorthRetrying(const UrlLoadingError& error);

    // fetch, then the reply body of a 2xx (or non-HTTP) reply. Throws
    // StoryClientError::unreachable for network failures, unreadable for a
    // reply past its cap or not whole, host(...) for a status outside 200 to 299,
    // RequestCancelled when cancelled.
    QCoro::Task<QByteArray> sendForBytes(HostRequest request, CancelToken cancel = {}) const;

    // sendForBytes, decoded as T; a body that does not decode (an empty one
    // included) throws StoryClientError::unreadable with the decoder's detail.
    // A long answer is decoded on a worker thread, and answers come back in
    // the order their replies ended (replylane.h); one whose token is
    // cancelled while it waits there throws RequestCancelled at once.
    template <class T>
    QCoro::Task<T> send(HostRequest request, CancelToken cancel = {}) const
    {
        QByteArray body;
        std::exception_ptr failure;
        try {
            body = co_await sendForBytes(std::move(request), cancel);
        } catch (...) {
            failure = std::current_exception();
        }
        ReplyLane& lane = ReplyLane::current();
        if (!lane.takes(failure ? 0 : body.size())) {
            if (failure)
                std::rethrow_exception(failure);
            co_return decodeReply<T>(body);
        }
        struct Outcome {
            std::optional<T> value;
            std::exception_ptr failure;
        };
        auto outcome = std::make_shared<Outcome>();
        outcome->failure = failure;
        std::function<void()> read;
        if (!failure)
            read = [outcome, body] {
                try {
                    outcome->value.emplace(decodeReply<T>(body));
                } catch (...) {
                    outcome->failure = std::current_exception();
                }
            };
        co_await lane.pass(std::move(read), cancel);
        if (cancel.isCancelled())
            throw RequestCancelled();
        if (outcome->failure)
            std::rethrow_exception(outcome->failure);
        co_return std::move(*outcome->value);
    }

    template <class T>
    static T decodeReply(const QByteArray& body)
    {
        try {
            return JsonDecoder::quorlin().decode<T>(body);
        } catch (const wire::DecodeError& e) {
            throw StoryClientError::unreadable(e.message());
        }
    }

    // The host's error body of a failed reply; never fails (an unreadable body
    // gives empty code and message).
    static StoryClientError hostError(int status, const QByteArray& body);

    // ---- Passage streams -----------------------------------------------------

    // The frames of a passage, in line order. Each step of the stream hands
    // over a FrameBatch: the frames completed by one read of the body, taken
    // one by one with its next() in a plain loop (framebatch.h tells why).
    // Ends normally at the end of the body or when its cancel token fires;
    // throws StoryClientError::unreadable at a line longer than the line cap
    // or once the body passes the stream cap (batch.next() throws it at a
    // line that is not a frame), and StoryClientError::interrupted when the
    // connection breaks or goes quiet for the stream's idle wait (after the
    // frames already read). No frame after an unreadable one is delivered.
    // Stop reading early by cancelling the token, or by dropping the
    // generator between batches: either ends the transfer (its connection
    // closes; over HTTP/2 only its stream is reset).
    using FrameStream = QCoro::AsyncGenerator<FrameBatch>;

    struct LivePassage {
        // The host is rewriting the latest passage rather than writing a new one.
        bool isRetry = false;
        FrameStream events;
    };

    // POST stories/<id>/turns?view=paged with the move; the passage's frames.
    // A refusal (any status outside 2xx, "generation_in_progress" included)
    // throws the host error before any stream exists.
    QCoro::Task<FrameStream> streamTurn(QString storyID, HostAPI::TurnRequest request, CancelToken cancel = {}) const;
    // POST stories/<id>/retry?view=paged: the latest passage written again.
    QCoro::Task<FrameStream> streamRetry(QString storyID, HostAPI::RetryRequest request, CancelToken cancel = {}) const;
    // GET stories/<id>/live[?after=<revision>]&view=paged: the passage being
    // written now, or none (204, 404).
    QCoro::Task<std::optional<LivePassage>> liveStream(QString storyID, std::optional<qint64> after,
                                                       CancelToken cancel = {}) const;

    // Sends a streaming request (idle wait: the stream's) and waits for its
    // status: a 2xx gives the open reply; any other status throws the host
    // error read from the whole body, its lines joined without line breaks
    // (unreadable past the JSON cap).
    QCoro::Task<std::shared_ptr<StreamReply>> openStream(HostRequest request, CancelToken cancel = {}) const;
    // The body's lines as they arrive, in batches: the lines completed by one
    // read (LF, CRLF or a lone CR end a line; the last line is delivered
    // without a terminator). Ends normally at the end or on cancel; throws
    // StoryClientError::interrupted on a broken read, and unreadable at a
    // line longer than the stream's line cap (after the lines before it) or
    // once the body passes the stream cap.
    static QCoro::AsyncGenerator<QList<QByteArray>> lines(std::shared_ptr<StreamReply> reply,
                                                          CancelToken cancel);
    // The lines as frames, a read's worth at a time; empty lines are skipped.
    static FrameStream events(std::shared_ptr<StreamReply> reply, CancelToken cancel);

    // ---- Story reads ---------------------------------------------------------
    // Pages hold at most 24 turns. The first page carries the story record;
    // `story` is that record with the page's own turns and revision, and
    // fails as unreadable when the host left the record out.

    QCoro::Task<Domain::Story> story(QString id, CancelToken cancel = {}) const;
    QCoro::Task<HostAPI::TurnPageResponse> storyPage(QString id, CancelToken cancel = {}) const;
    // The page of turns before sequence `before` (a page's `nextBefore`), without the story.
    QCoro::Task<HostAPI::TurnPageResponse> olderTurns(QString storyID, qint64 before, CancelToken cancel = {}) const;
    QCoro::Task<HostAPI::PathPreview> pathPreview(QString storyID, CancelToken cancel = {}) const;
    QCoro::Task<HostAPI::StoryMemoryResponse> memory(QString storyID, CancelToken cancel = {}) const;
    QCoro::Task<HostAPI::SavedPlacesResponse> savepoints(QString storyID, CancelToken cancel = {}) const;
    // The stored helper conversation, in the host's order.
    QCoro::Task<QList<HostAPI::HelperRecord>> helperThread(QString storyID, CancelToken cancel = {}) const;
    // GET "paths": every family of stories with its paths.
    QCoro::Task<HostAPI::PathCatalog> pathCatalog(CancelToken cancel = {}) const;
    // GET "stories": the library.
    QCoro::Task<QList<HostAPI::StorySummary>> stories(CancelToken cancel = {}) const;
    // GET "world-themes": the themes a new story may be set in.
    QCoro::Task<QList<HostAPI::WorldTheme>> worldThemes(CancelToken cancel = {}) const;
    // GET "image-capabilities".
    QCoro::Task<HostAPI::ImageCapabilitiesResponse> imageCapabilities(CancelToken cancel = {}) const;

    // ---- Story changes -------------------------------------------------------

    // Paged changes (query "view" = "paged") are answered with the story's id
    // and revision only; each is followed by exactly one read of the first page
    // (story(id)) of the id it was given, or for a creation the id the answer
    // names. A re-read that fails throws ChangeNotReread: the re-read's error,
    // carrying the host's accepted answer, for the change was made.
    QCoro::Task<Domain::Story> createStory(HostAPI::CreateStoryRequest request, CancelToken cancel = {}) const;
    QCoro::Task<Domain::Story> selectVariant(QString storyID, QString variantID, CancelToken cancel = {}) const;
    // PATCH "stories/<id>/variants/<variant id>": a version's new text.
    QCoro::Task<Domain::Story> editVariant(QString storyID, QString variantID, QString text,
                                           CancelToken cancel = {}) const;
    QCoro::Task<Domain::Story> updateSettings(QString storyID, HostAPI::UpdateSettingsRequest request,
                                              CancelToken cancel = {}) const;
    QCoro::Task<Domain::Story> updateCast(QString storyID, HostAPI::UpdateCastRequest request,
                                          CancelToken cancel = {}) const;
    QCoro::Task<Domain::Story> erase(QString storyID, qint64 expectedRevision, QString turnID,
                                     CancelToken cancel = {}) const;
    // Sends a paged change built by the caller (a version's new text) and
    // re-reads `rereadID`, or the answer's id when none is given.
    QCoro::Task<Domain::Story> sendPagedChange(HostRequest request, std::optional<QString> rereadID,
                                               CancelToken cancel = {}) const;
    // The query item of a paged change: "view" = "paged".
    static QList<QueryItem> pagedQuery();

    // Direct changes, answered with the record the caller needs.
    QCoro::Task<HostAPI::StoryMemoryResponse> updateMemory(QString storyID, QString memory, qint64 revision,
                                                           CancelToken cancel = {}) const;
    QCoro::Task<Domain::Story> undo(QString storyID, qint64 revision, CancelToken cancel = {}) const;
    QCoro::Task<Domain::Story> fork(QString storyID, HostAPI::ForkRequest request, CancelToken cancel = {}) const;
    // No keepsake id: a new keepsake (POST to the collection); an id: a change
    // of that keepsake (PATCH). An id that is empty, "." or ".." is refused.
    QCoro::Task<Domain::Story> keep(QString storyID, HostAPI::KeepsakeRequest request,
                                    std::optional<QString> keepsakeID, CancelToken cancel = {}) const;
    QCoro::Task<Domain::Story> roll(QString storyID, HostAPI::RollRequest request, CancelToken cancel = {}) const;
    // DELETE stories/<id>/keepsakes/<keepsake> carrying {"revision"} as its JSON body.
    QCoro::Task<Domain::Story> removeKeepsake(QString storyID, QString keepsakeID, qint64 revision,
                                              CancelToken cancel = {}) const;
    // POST stories/<id>/savepoints with {"revision", "label"}: the saved place.
    QCoro::Task<Domain::Savepoint> makeSavepoint(QString storyID, qint64 revision, QString label,
                                                 CancelToken cancel = {}) const;
    // POST stories/<id>/savepoints/<point>/restore with {"revision"}.
    QCoro::Task<Domain::Story> restoreSavepoint(QString storyID, QString savepointID, qint64 revision,
                                                CancelToken cancel = {}) const;
    // PATCH stories/<id>/game with {"revision", "game"} and no query: the tabletop state.
    QCoro::Task<Domain::Story> saveGame(QString storyID, qint64 revision, Domain::GameState game,
                                        CancelToken cancel = {}) const;
    QCoro::Task<> clearHelper(QString storyID, CancelToken cancel = {}) const;
    // R2 "PATCH" with any body and no query. Throws the encoder's error
    // before anything exists.
    template <class Body>
    HostRequest patch(const QStringList& components, const Body& body) const
    {
        return request("PATCH", components, body);
    }

    // ---- Story package ---------------------------------------------------------

    // The story's package bytes, unopened ("Accept" the package type; a GET
    // with the one retry of a failed read).
    QCoro::Task<QByteArray> storyTransfer(QString id, CancelToken cancel = {}) const;
    // Uploads package bytes unchanged; the story the host made of them.
    QCoro::Task<Domain::Story> importStoryTransfer(QByteArray archive, CancelToken cancel = {}) const;

    // ---- Images and portraits --------------------------------------------------

    QCoro::Task<HostAPI::StreamEvent> generateImage(QString storyID, HostAPI::GenerateImageRequest request,
                                                    CancelToken cancel = {}) const;
    QCoro::Task<QList<Domain::ImageJob>> imageJobs(QString storyID, CancelToken cancel = {}) const;
    QCoro::Task<Domain::ImageJob> cancelImageJob(QString storyID, QString jobID, CancelToken cancel = {}) const;
    QCoro::Task<Domain::ImageJob> retryImageJob(QString storyID, QString jobID, CancelToken cancel = {}) const;
    QCoro::Task<HostAPI::VisualDirectorResponse> directVisuals(QString storyID, HostAPI::VisualDirectorRequest request,
                                                               CancelToken cancel = {}) const;
    QCoro::Task<Domain::VisualBible> visualBible(QString storyID, QString characterID, CancelToken cancel = {}) const;
    // PATCH stories/<id>/characters/<character>/visual-bible with the change.
    QCoro::Task<Domain::VisualBible> updateVisualBible(QString storyID, QString characterID,
                                                       HostAPI::UpdateVisualBibleRequest change,
                                                       CancelToken cancel = {}) const;
    QCoro::Task<HostAPI::PortraitsResponse> portraits(QString storyID, CancelToken cancel = {}) const;
    QCoro::Task<Domain::CharacterPortrait> makePortrait(QString storyID, QString characterID, bool redraw,
                                                        CancelToken cancel = {}) const;
    QCoro::Task<HostAPI::DraftGenerateResponse> generateDraft(HostAPI::DraftGenerateRequest request,
                                                              CancelToken cancel = {}) const;
    // Picture bytes as received ("Accept" "image/*"); tried once, never retried.
    QCoro::Task<QByteArray> imageData(QString storyID, QString imageID, CancelToken cancel = {}) const;
    QCoro::Task<QByteArray> portraitData(QString storyID, Domain::CharacterPortrait portrait,
                                         CancelToken cancel = {}) const;
    // Tried once; any 2xx (an empty 204 included) is success.
    QCoro::Task<> removePortrait(QString storyID, QString characterID, CancelToken cancel = {}) const;

    // ---- Voices ----------------------------------------------------------------

    // GET "voices": the read-aloud voices the host offers.
    QCoro::Task<HostAPI::VoicesResponse> voices(CancelToken cancel = {}) const;

    // Audio bytes as received ("Accept" "audio/mpeg"); tried once, never retried.
    QCoro::Task<QByteArray> speak(QString text, QString voiceID, CancelToken cancel = {}) const;
    QCoro::Task<QByteArray> voicePreview(QString voiceID, QString text, CancelToken cancel = {}) const;
    // voices/<id>/preview with the one query item "text" (none for an empty text).
    QUrl previewURL(const QString& voiceID, const QString& text) const;

    // ---- Helper ----------------------------------------------------------------

    // The helper's answer, event by event. Forgiving: a line that is no
    // helper event (not JSON, a field of the wrong shape, an unknown or
    // differently-cased kind, a confirmation without a complete proposal) is
    // skipped and reading goes on; neither "done" nor "error" ends it. Ends
    // normally with the body or when the cancel token fires; throws
    // StoryClientError::interrupted when the connection breaks, after the
    // events already read (unreadable at a line past the line cap, or once
    // the answer passes the stream cap). Events come in batches, as frames
    // do: every event completed by one read, never an empty batch.
    using HelperBatch = QList<HelperEvent>;
    using HelperStream = QCoro::AsyncGenerator<HelperBatch>;

    // POST assist with the question. A refusal (any status outside 2xx)
    // throws the host error before any stream exists.
    QCoro::Task<HelperStream> streamAssist(QString storyID, QString message, CancelToken cancel = {}) const;
    static HelperStream helperEvents(std::shared_ptr<StreamReply> reply, CancelToken cancel);

    // ---- Health ----------------------------------------------------------------
    // The probe never carries the access key.

    HostRequest healthProbeRequest() const;
    // Probes until the host answers, retrying only what is worth waiting out
    // (unreachable, 408, 429, 5xx) after a quarter-second pause on the
    // client's clock, until `withinMs` has passed; a probe under way always
    // runs to its end. Any other failure ends the wait at once. Cancelled
    // before the first probe, it sends nothing and throws
    // unreachable("not started"); cancelled later, the last failure.
    QCoro::Task<HostAPI::HealthResponse> awaitHealth(qint64 withinMs, CancelToken cancel = {}) const;

    // ---- Sign-in -------------------------------------------------------------
    // "auth/link", "auth/code" and "auth/redeem" never carry the access key.
    // Local checks come first and send nothing; they and the code's 429/401
    // throw SignIn::Failure, every other failure passes unchanged.

    QCoro::Task<SignIn::Sent> requestSignInLink(QString email, CancelToken cancel = {}) const;
    // A session with a token, or SignIn::Failure (wrongCode, tooManyTries, host).
    QCoro::Task<SignIn::Session> redeemSignInCode(QString email, QString code, CancelToken cancel = {}) const;
    // A pasted link or bare token; SignIn::Failure noToken or linkSpent.
    QCoro::Task<SignIn::Session> redeemSignInLink(QString pasted, CancelToken cancel = {}) const;
    // None without sending anything when no key is held.
    QCoro::Task<std::optional<SignIn::Account>> currentAccount(CancelToken cancel = {}) const;
    QCoro::Task<> signOut(CancelToken cancel = {}) const;

    // ---- Account and billing -------------------------------------------------

    // The checkout page for a plan, and the page that manages plan and payment;
    // each only when trusted (AccountBilling::Link::trustedURL).
    QCoro::Task<QUrl> checkout(QString planID, CancelToken cancel = {}) const;
    QCoro::Task<QUrl> billingPortal(CancelToken cancel = {}) const;
    // GET "account": the signed-in reader's plan and usage.
    QCoro::Task<AccountBilling::Status> account(CancelToken cancel = {}) const;
    // GET "plans": the plans on offer.
    QCoro::Task<AccountBilling::Plans> plans(CancelToken cancel = {}) const;

    // ---- Player memory --------------------------------------------------------

    // GET "player-memory": the record as stored.
    QCoro::Task<HostAPI::PlayerMemoryRecord> playerMemory(CancelToken cancel = {}) const;
    // PUT (or, clearing, DELETE) "player-memory" with the whole record as the
    // body: the record as the host now holds it.
    QCoro::Task<HostAPI::PlayerMemoryRecord> savePlayerMemory(HostAPI::PlayerMemoryRecord record, bool clear,
                                                              CancelToken cancel = {}) const;

private:
    // Sends a streaming request and waits until its status is known.
    QCoro::Task<std::shared_ptr<StreamReply>> startStream(HostRequest request, CancelToken cancel) const;
    static QCoro::Task<> throwHostError(std::shared_ptr<StreamReply> reply, qint64 cap);
    // One transfer, no second try, the body of a 2xx as received.
    QCoro::Task<QByteArray> fetchBytesOnce(HostRequest request, CancelToken cancel) const;
    QCoro::Task<QByteArray> audio(HostRequest request, CancelToken cancel) const;

    static HostRequest withBody(HostRequest request, QByteArray body);
    HostRequest recipe(const QByteArray& method, const QUrl& url, bool authorized) const;
    // The request as a download of bytes (a picture, package or audio): its cap.
    HostRequest asDownload(HostRequest request) const;
    QUrl urlFor(const QStringList& components) const;

    HostEndpoint m_endpoint;
    QString m_accessKey;
    Timing m_timing;
};
