/*
 * Answers the whole client interface from a test's scripts, without a network. Nearly every method
 * packs its arguments into a Call as text and hands it to respond(), which records it, takes the
 * next script for that operation, waits if the call is held, and then throws, gives the scripted
 * value or falls back to the method's own default. Streams are opened the same way and then read
 * from a FrameFeed. Clients made by one factory share one State, so scripts and recorded calls
 * span them all, while each keeps its own endpoint and key.
 */
#include "fakestoryclientapi.h"

// The fake client itself, compiled once for every store test.

// Waits for the release or the cancellation of a held call. It owns
// nothing (GCC mishandles awaiters that own things); the held call keeps
// the cancel subscription.
struct FakeStoryClients::HeldWait {
    // Both pointers lead to things kept by the waiting respond(): its script holds the call and
    // its frame holds the token. They therefore last as long as the wait.
    Held* held;
    const CancelToken* cancel;

    // A call already released or cancelled goes straight on, and await_suspend() is not run.
    bool await_ready() const { return held->m_released || cancel->isCancelled(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Stored before the subscription is made, so the cancel callback has a reader to resume.
        held->m_waiting = waiting;
        Held* target = held;
        held->m_subscription = cancel->onCancel([target] {
            // Set before resuming, because the resumed code runs inside resume() and may look at
            // it.
            target->m_cancelled = true;
            // The handle is taken out before it is used, so a second wake finds none. Resuming a
            // coroutine twice for one wait would be undefined behaviour.
            if (auto resumed = std::exchange(target->m_waiting, {}))
                resumed.resume();
        });
    }
    // The wait is over, so a later cancel must no longer reach this held call.
    void await_resume() const { held->m_subscription.reset(); }
};

// The state is passed by value, so a call still waiting keeps it alive after its client is gone.
// The token is looked at only for held scripts: a call that is not held answers even when its
// token is already cancelled. T comes from the fallback, which must therefore have the exact type
// of the answer.
template <class T>
QCoro::Task<T> FakeStoryClients::respond(std::shared_ptr<State> state, Call call, CancelToken cancel, T fallback)
{
    // Copied first, because the call is moved into the record on the next line and the name is
    // needed for the lookup. Recording comes before any wait, so a test sees a held call while it
    // is still pending.
    const QString operation = call.operation;
    state->calls.append(std::move(call));
    Script script;
    auto& queue = state->scripts[operation];
    if (!queue.empty()) {
        // A queued script serves one call. With two queued for "stories" and a default set, the
        // first two calls take the scripts and the third gets the default, which is not used up.
        script = std::move(queue.front());
        queue.pop_front();
    } else if (state->defaults.count(operation)) {
        // A default carries only a value; holding a call or failing it takes a queued script.
        script.value = state->defaults[operation];
    }
    if (script.held && script.pastCancel) {
        // A token nobody cancels, so this wait ends only on release. It plays a host that goes on
        // working after the caller gave up; the real token is checked afterwards.
        const CancelToken never;
        co_await HeldWait{script.held.get(), &never};
        // A cancel during the wait is honoured only now, unless the script wants the answer
        // delivered in spite of it.
        if (cancel.isCancelled() && !script.answersAfterCancel) {
            script.held->m_cancelled = true;
            throw RequestCancelled();
        }
    } else if (script.held) {
        co_await HeldWait{script.held.get(), &cancel};
        // The wait ends on release or on cancel. A token cancelled by the time the call resumes
        // wins even over a release, so the caller does not get an answer it has given up on.
        if (!script.held->m_released || cancel.isCancelled()) {
            script.held->m_cancelled = true;
            throw RequestCancelled();
        }
    }
    // Comes after the hold, so a held call can be made to fail on release. A script with both an
    // error and a value throws.
    if (script.error)
        std::rethrow_exception(script.error);
    if (script.value.has_value())
        co_return std::any_cast<T>(script.value);
    co_return fallback;
}

// Most methods are plain functions that return the task of respond(). The name given to call() is
// the key a test scripts and counts by, so changing it here breaks the scripts that use it. The
// text given as the arguments is just as fixed: tests see its order and form.
class FakeStoryClients::Client final : public StoryClientApi {
public:
    Client(std::shared_ptr<State> state, HostEndpoint endpoint, QString key)
        : m_state(std::move(state)), m_endpoint(std::move(endpoint)), m_key(std::move(key))
    {
    }

    const HostEndpoint& endpoint() const override { return m_endpoint; }
    const QString& accessKey() const override { return m_key; }

    QCoro::Task<HostAPI::HealthResponse> health(CancelToken cancel) override
    {
        return respond(m_state, call("health"), cancel, healthy());
    }
    // Does not wait for the given time; it only records it, 5000 as "5000". A test that needs a
    // delay holds the call.
    QCoro::Task<HostAPI::HealthResponse> awaitHealth(qint64 withinMs, CancelToken cancel) override
    {
        return respond(m_state, call("awaitHealth", {QString::number(withinMs)}), cancel, healthy());
    }
    // Unscripted: nobody is signed in.
    QCoro::Task<std::optional<SignIn::Account>> currentAccount(CancelToken cancel) override
    {
        return respond(m_state, call("currentAccount"), cancel, std::optional<SignIn::Account>());
    }
    // There is no value to return, but respond() needs a type, so a bool stands in and is dropped.
    // Awaiting it still passes on a scripted error or a cancellation, and a scripted value must be
    // a bool.
    QCoro::Task<> signOut(CancelToken cancel) override
    {
        co_await respond(m_state, call("signOut"), cancel, true);
    }
    QCoro::Task<SignIn::Session> redeemSignInLink(QString pasted, CancelToken cancel) override
    {
        return respond(m_state, call("redeemSignInLink", {pasted}), cancel, SignIn::Session{});
    }
    QCoro::Task<SignIn::Sent> requestSignInLink(QString email, CancelToken cancel) override
    {
        return respond(m_state, call("requestSignInLink", {email}), cancel, SignIn::Sent{});
    }
    QCoro::Task<SignIn::Session> redeemSignInCode(QString email, QString code, CancelToken cancel) override
    {
        return respond(m_state, call("redeemSignInCode", {email, code}), cancel, SignIn::Session{});
    }
    QCoro::Task<AccountBilling::Status> account(CancelToken cancel) override
    {
        return respond(m_state, call("account"), cancel, AccountBilling::Status{});
    }
    QCoro::Task<AccountBilling::Plans> plans(CancelToken cancel) override
    {
        return respond(m_state, call("plans"), cancel, AccountBilling::Plans{});
    }
    // Unscripted: an empty URL.
    QCoro::Task<QUrl> checkout(QString planID, CancelToken cancel) override
    {
        return respond(m_state, call("checkout", {planID}), cancel, QUrl());
    }
    QCoro::Task<QUrl> billingPortal(CancelToken cancel) override
    {
        return respond(m_state, call("billingPortal"), cancel, QUrl());
    }
    QCoro::Task<HostAPI::PlayerMemoryRecord> playerMemory(CancelToken cancel) override
    {
        return respond(m_state, call("playerMemory"), cancel, HostAPI::PlayerMemoryRecord{});
    }
    // Unscripted: the record as sent.
    QCoro::Task<HostAPI::PlayerMemoryRecord> savePlayerMemory(HostAPI::PlayerMemoryRecord record, bool clear,
                                                              CancelToken cancel) override
    {
        // The flag is recorded as a word after the record's JSON, so a test can tell clearing from
        // saving.
        const QString how = clear ? QStringLiteral("clear") : QStringLiteral("save");
        return respond(m_state, call("savePlayerMemory", {json(record), how}), cancel, record);
    }
    // Unscripted: an empty list, as for the other lists here.
    QCoro::Task<QList<HostAPI::StorySummary>> stories(CancelToken cancel) override
    {
        return respond(m_state, call("stories"), cancel, QList<HostAPI::StorySummary>());
    }
    QCoro::Task<QList<HostAPI::WorldTheme>> worldThemes(CancelToken cancel) override
    {
        return respond(m_state, call("worldThemes"), cancel, QList<HostAPI::WorldTheme>());
    }
    QCoro::Task<HostAPI::ImageCapabilitiesResponse> imageCapabilities(CancelToken cancel) override
    {
        return respond(m_state, call("imageCapabilities"), cancel, HostAPI::ImageCapabilitiesResponse::empty());
    }
    // Bodies are recorded as their JSON text, after the ids.
    QCoro::Task<HostAPI::DraftGenerateResponse> generateDraft(HostAPI::DraftGenerateRequest request,
                                                              CancelToken cancel) override
    {
        return respond(m_state, call("generateDraft", {json(request)}), cancel, HostAPI::DraftGenerateResponse{});
    }
    QCoro::Task<Domain::Story> createStory(HostAPI::CreateStoryRequest request, CancelToken cancel) override
    {
        return respond(m_state, call("createStory", {json(request)}), cancel, Domain::Story{});
    }
    // The story's id comes first in the record and the body's JSON after it.
    QCoro::Task<Domain::Story> updateSettings(QString storyID, HostAPI::UpdateSettingsRequest request,
                                              CancelToken cancel) override
    {
        return respond(m_state, call("updateSettings", {storyID, json(request)}), cancel, Domain::Story{});
    }
    QCoro::Task<Domain::Story> updateCast(QString storyID, HostAPI::UpdateCastRequest request,
                                          CancelToken cancel) override
    {
        return respond(m_state, call("updateCast", {storyID, json(request)}), cancel, Domain::Story{});
    }
    // Unscripted, "s1" gives "PK package of s1", so a test can tell whose package it holds.
    QCoro::Task<QByteArray> storyTransfer(QString id, CancelToken cancel) override
    {
        return respond(m_state, call("storyTransfer", {id}), cancel, QByteArray("PK package of ") + id.toUtf8());
    }
    // The package is recorded as UTF-8 text, so it reads back unchanged only if its bytes are
    // valid UTF-8, as the unscripted package above is for an ordinary id.
    QCoro::Task<Domain::Story> importStoryTransfer(QByteArray package, CancelToken cancel) override
    {
        return respond(m_state, call("importStoryTransfer", {QString::fromUtf8(package)}), cancel, Domain::Story{});
    }
    QCoro::Task<QList<Domain::ImageJob>> imageJobs(QString storyID, CancelToken cancel) override
    {
        return respond(m_state, call("imageJobs", {storyID}), cancel, QList<Domain::ImageJob>());
    }
    QCoro::Task<Domain::ImageJob> cancelImageJob(QString storyID, QString jobID, CancelToken cancel) override
    {
        return respond(m_state, call("cancelImageJob", {storyID, jobID}), cancel, Domain::ImageJob{});
    }
    QCoro::Task<Domain::ImageJob> retryImageJob(QString storyID, QString jobID, CancelToken cancel) override
    {
        return respond(m_state, call("retryImageJob", {storyID, jobID}), cancel, Domain::ImageJob{});
    }
    QCoro::Task<HostAPI::VisualDirectorResponse> directVisuals(QString storyID, HostAPI::VisualDirectorRequest request,
                                                               CancelToken cancel) override
    {
        return respond(m_state, call("directVisuals", {storyID, json(request)}), cancel,
                       HostAPI::VisualDirectorResponse{});
    }
    QCoro::Task<HostAPI::StreamEvent> generateImage(QString storyID, HostAPI::GenerateImageRequest request,
                                                    CancelToken cancel) override
    {
        return respond(m_state, call("generateImage", {storyID, json(request)}), cancel, HostAPI::StreamEvent{});
    }
    // Unscripted: "picture " and the image id.
    QCoro::Task<QByteArray> imageData(QString storyID, QString imageID, CancelToken cancel) override
    {
        return respond(m_state, call("imageData", {storyID, imageID}), cancel,
                       QByteArray("picture ") + imageID.toUtf8());
    }
    QCoro::Task<Domain::VisualBible> visualBible(QString storyID, QString characterID, CancelToken cancel) override
    {
        // Unscripted: blank but for the character asked about, so the answer still belongs to the
        // right one.
        Domain::VisualBible fresh;
        fresh.characterID = characterID;
        return respond(m_state, call("visualBible", {storyID, characterID}), cancel, fresh);
    }
    QCoro::Task<Domain::VisualBible> updateVisualBible(QString storyID, QString characterID,
                                                       HostAPI::UpdateVisualBibleRequest request,
                                                       CancelToken cancel) override
    {
        // Unscripted: echoes the character and the appearance sent, or an empty appearance when
        // the request has none. Other changes in the request show only in the recorded JSON.
        Domain::VisualBible changed;
        changed.characterID = characterID;
        changed.canonicalAppearance = request.canonicalAppearance.value_or(QString());
        return respond(m_state, call("updateVisualBible", {storyID, characterID, json(request)}), cancel, changed);
    }
    QCoro::Task<HostAPI::PortraitsResponse> portraits(QString storyID, CancelToken cancel) override
    {
        return respond(m_state, call("portraits", {storyID}), cancel, HostAPI::PortraitsResponse{});
    }
    // Unscripted: version "v1" (a redraw: "v2").
    QCoro::Task<Domain::CharacterPortrait> makePortrait(QString storyID, QString characterID, bool redraw,
                                                        CancelToken cancel) override
    {
        const Domain::CharacterPortrait drawn{characterID, 1, redraw ? QStringLiteral("v2") : QStringLiteral("v1")};
        // Recorded as the last argument, so a test can tell a first drawing from a redraw.
        const QString how = redraw ? QStringLiteral("redraw") : QStringLiteral("draw");
        return respond(m_state, call("makePortrait", {storyID, characterID, how}), cancel, drawn);
    }
    QCoro::Task<> removePortrait(QString storyID, QString characterID, CancelToken cancel) override
    {
        // Built first: GCC cannot take a braced list inside a co_await.
        Call removal = call("removePortrait", QStringList{storyID, characterID});
        co_await respond(m_state, std::move(removal), cancel, true);
    }
    // Unscripted: "portrait ", the character id, "@" and the version.
    QCoro::Task<QByteArray> portraitData(QString storyID, Domain::CharacterPortrait portrait,
                                         CancelToken cancel) override
    {
        // Character "c1" at version "v2" becomes "c1@v2", both in the record and in the unscripted
        // bytes, so an outdated picture can be told from the current one.
        const QString label = portrait.characterID + QLatin1Char('@') + portrait.version;
        return respond(m_state, call("portraitData", {storyID, label}), cancel,
                       QByteArray("portrait ") + label.toUtf8());
    }
    // ---- Reading aloud ----
    // Unscripted audio is the text asked for, so tests can tell pieces apart.
    QCoro::Task<QByteArray> speak(QString text, QString voiceID, CancelToken cancel) override
    {
        // Named as a QByteArray so that respond() answers with that type. The text "Go." gives
        // "speech:Go.".
        const QByteArray fallback = "speech:" + text.toUtf8();
        return respond(m_state, call("speak", {text, voiceID}), cancel, fallback);
    }
    QCoro::Task<QByteArray> voicePreview(QString voiceID, QString text, CancelToken cancel) override
    {
        // Made from the voice and not from the text: voice "ada" gives "sample:ada". The recorded
        // order is voice, then text, the reverse of speak().
        const QByteArray fallback = "sample:" + voiceID.toUtf8();
        return respond(m_state, call("voicePreview", {voiceID, text}), cancel, fallback);
    }
    QCoro::Task<HostAPI::VoicesResponse> voices(CancelToken cancel) override
    {
        return respond(m_state, call("voices"), cancel, HostAPI::VoicesResponse{});
    }

    QCoro::Task<Domain::Savepoint> savepoint(QString storyID, HostAPI::SavepointRequest request,
                                             CancelToken cancel) override
    {
        return respond(m_state, call("savepoint", {storyID, json(request)}), cancel, Domain::Savepoint{});
    }
    QCoro::Task<Domain::Story> fork(QString storyID, HostAPI::ForkRequest request, CancelToken cancel) override
    {
        return respond(m_state, call("fork", {storyID, json(request)}), cancel, Domain::Story{});
    }

    // ---- The reader's own changes, and the reads of the screens around them ----
    // No keepsake id is recorded as an empty text.
    QCoro::Task<Domain::Story> keep(QString storyID, HostAPI::KeepsakeRequest request,
                                    std::optional<QString> keepsakeID, CancelToken cancel) override
    {
        return respond(m_state, call("keep", {storyID, json(request), keepsakeID.value_or(QString())}), cancel,
                       Domain::Story{});
    }
    // Revisions are recorded as decimal text, 7 as "7", here after the ids.
    QCoro::Task<Domain::Story> removeKeepsake(QString storyID, QString keepsakeID, qint64 revision,
                                              CancelToken cancel) override
    {
        return respond(m_state, call("removeKeepsake", {storyID, keepsakeID, QString::number(revision)}), cancel,
                       Domain::Story{});
    }
    QCoro::Task<Domain::Story> roll(QString storyID, HostAPI::RollRequest request, CancelToken cancel) override
    {
        return respond(m_state, call("roll", {storyID, json(request)}), cancel, Domain::Story{});
    }
    // Here the revision is recorded before the game's JSON, in the order of the parameters.
    QCoro::Task<Domain::Story> saveGame(QString storyID, qint64 revision, Domain::GameState game,
                                        CancelToken cancel) override
    {
        return respond(m_state, call("saveGame", {storyID, QString::number(revision), json(game)}), cancel,
                       Domain::Story{});
    }
    QCoro::Task<Domain::Story> undo(QString storyID, qint64 revision, CancelToken cancel) override
    {
        return respond(m_state, call("undo", {storyID, QString::number(revision)}), cancel, Domain::Story{});
    }
    QCoro::Task<Domain::Story> restoreSavepoint(QString storyID, QString savepointID, qint64 revision,
                                                CancelToken cancel) override
    {
        return respond(m_state, call("restoreSavepoint", {storyID, savepointID, QString::number(revision)}), cancel,
                       Domain::Story{});
    }
    QCoro::Task<HostAPI::SavedPlacesResponse> savepoints(QString storyID, CancelToken cancel) override
    {
        return respond(m_state, call("savepoints", {storyID}), cancel, HostAPI::SavedPlacesResponse{});
    }
    QCoro::Task<HostAPI::StoryMemoryResponse> memory(QString storyID, CancelToken cancel) override
    {
        return respond(m_state, call("memory", {storyID}), cancel, HostAPI::StoryMemoryResponse{});
    }
    // The memory is plain text and is recorded as it is, not as JSON.
    QCoro::Task<HostAPI::StoryMemoryResponse> updateMemory(QString storyID, QString memory, qint64 revision,
                                                           CancelToken cancel) override
    {
        return respond(m_state, call("updateMemory", {storyID, memory, QString::number(revision)}), cancel,
                       HostAPI::StoryMemoryResponse{});
    }
    QCoro::Task<HostAPI::PathCatalog> pathCatalog(CancelToken cancel) override
    {
        return respond(m_state, call("pathCatalog"), cancel, HostAPI::PathCatalog{});
    }
    QCoro::Task<HostAPI::PathPreview> pathPreview(QString storyID, CancelToken cancel) override
    {
        return respond(m_state, call("pathPreview", {storyID}), cancel, HostAPI::PathPreview{});
    }

    QCoro::Task<HostAPI::TurnPageResponse> storyPage(QString id, CancelToken cancel) override
    {
        return respond(m_state, call("storyPage", {id}), cancel, HostAPI::TurnPageResponse{});
    }
    // Unscripted: a default page, whatever turn is asked for; the "before" value is only recorded.
    QCoro::Task<HostAPI::TurnPageResponse> olderTurns(QString storyID, qint64 before, CancelToken cancel) override
    {
        return respond(m_state, call("olderTurns", {storyID, QString::number(before)}), cancel,
                       HostAPI::TurnPageResponse{});
    }

    // ---- Passages and passage edits ----
    // Streams record their body as the JSON the host would get; unscripted
    // ones end at once without a frame, and nothing is live.
    QCoro::Task<FrameStream> streamTurn(QString storyID, HostAPI::TurnRequest request, CancelToken cancel) override
    {
        return openFeed(m_state, call("streamTurn", {storyID, json(request)}), std::move(cancel));
    }
    QCoro::Task<FrameStream> streamRetry(QString storyID, HostAPI::RetryRequest request, CancelToken cancel) override
    {
        return openFeed(m_state, call("streamRetry", {storyID, json(request)}), std::move(cancel));
    }
    // With no position to go on from, an empty text is recorded, which differs from position 0,
    // recorded as "0".
    QCoro::Task<std::optional<LivePassage>> liveStream(QString storyID, std::optional<qint64> after,
                                                       CancelToken cancel) override
    {
        return openLive(m_state, call("liveStream", {storyID, after ? QString::number(*after) : QString()}),
                        std::move(cancel));
    }
    QCoro::Task<Domain::Story> erase(QString storyID, qint64 expectedRevision, QString turnID,
                                     CancelToken cancel) override
    {
        return respond(m_state, call("erase", {storyID, QString::number(expectedRevision), turnID}), cancel,
                       Domain::Story{});
    }
    QCoro::Task<Domain::Story> selectVariant(QString storyID, QString variantID, CancelToken cancel) override
    {
        return respond(m_state, call("selectVariant", {storyID, variantID}), cancel, Domain::Story{});
    }
    QCoro::Task<Domain::Story> editVariant(QString storyID, QString variantID, QString text,
                                           CancelToken cancel) override
    {
        return respond(m_state, call("editVariant", {storyID, variantID, text}), cancel, Domain::Story{});
    }

    // ---- The helper chat ----
    // An unscripted answer ends at once without an event; a scripted one
    // ("streamAssist" answering a QList<HelperEvent>) yields its events.
    QCoro::Task<HelperStream> streamAssist(QString storyID, QString message, CancelToken cancel) override
    {
        // Built first: GCC cannot take a braced list inside a co_await.
        Call asking = call("streamAssist", QStringList{storyID, message});
        // A hold, an error or a cancellation takes effect here, before there is a stream. An error
        // partway through the events cannot be scripted this way.
        const QList<HelperEvent> events = co_await respond(m_state, std::move(asking), cancel, QList<HelperEvent>());
        co_return helperEvents(events);
    }
    QCoro::Task<QList<HostAPI::HelperRecord>> helperThread(QString storyID, CancelToken cancel) override
    {
        return respond(m_state, call("helperThread", {storyID}), cancel, QList<HostAPI::HelperRecord>());
    }
    QCoro::Task<> clearHelper(QString storyID, CancelToken cancel) override
    {
        Call clearing = call("clearHelper", QStringList{storyID});
        co_await respond(m_state, std::move(clearing), cancel, true);
    }

private:
    // Gives the recorded form of a body. Tests compare this text, so it comes from the program's
    // own encoder rather than from one made for the tests.
    template <class Body>
    static QString json(const Body& body)
    {
        return QString::fromUtf8(JsonEncoder::quorlin().encode(body));
    }
    // Opens a stream in two steps: respond() may hold or fail the opening, then the feed supplies
    // the frames. The state comes by value and no member is used, so an opening still waiting does
    // not need its client.
    static QCoro::Task<FrameStream> openFeed(std::shared_ptr<State> state, Call call, CancelToken cancel)
    {
        // The token is copied here and moved on below, so one cancel covers both the opening and
        // the reading. A scripted value must be a std::shared_ptr<FrameFeed>.
        auto feed = co_await respond(std::move(state), std::move(call), cancel, std::shared_ptr<FrameFeed>());
        // Without a script the pointer is null, and a feed that has already ended takes its place.
        co_return FrameFeed::frames(feed ? feed : FrameFeed::empty(), std::move(cancel));
    }
    // Like openFeed(), but there may be nothing to join: an empty optional means that no passage
    // is live. A script must hold a std::optional<Live>.
    static QCoro::Task<std::optional<LivePassage>> openLive(std::shared_ptr<State> state, Call call,
                                                            CancelToken cancel)
    {
        const auto live = co_await respond(std::move(state), std::move(call), cancel, std::optional<Live>());
        if (!live)
            co_return std::nullopt;
        // A scripted Live must carry a feed, since frames() reads through the pointer and nothing
        // replaces a null one here.
        co_return LivePassage{live->isRetry, FrameFeed::frames(live->feed, std::move(cancel))};
    }

    // Takes the list by value because the stream is read after streamAssist() has finished. All
    // events come as one batch, and an empty list ends the stream without yielding at all.
    static HelperStream helperEvents(QList<HelperEvent> events)
    {
        if (!events.isEmpty())
            co_yield events;
    }

    // Stamps the call with this client's key, so a test can see which key a request was made with
    // after the key changes.
    Call call(const char* operation, QStringList arguments = {}) const
    {
        return Call{QString::fromLatin1(operation), m_key, std::move(arguments)};
    }

    // Shared with the factory and the other clients it made; the endpoint and the key below belong
    // to this client alone.
    std::shared_ptr<State> m_state;
    HostEndpoint m_endpoint;
    QString m_key;
};

StoryClientFactory FakeStoryClients::factory()
{
    // Captures the state and not this object, so the factory and its clients still work after the
    // FakeStoryClients is gone. Each use makes a new client, but scripts queued earlier and calls
    // already recorded carry over to it.
    return [state = m_state](const HostEndpoint& endpoint, const QString& key) -> std::shared_ptr<StoryClientApi> {
        return std::make_shared<Client>(state, endpoint, key);
    };
}
