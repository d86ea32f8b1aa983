#include "changebatch.h"
#include "clockpause.h"
#include "durations.h"
#include "storecall.h"
#include "storyclienterror.h"
#include "storyfields.h"

// Whether the host answers: the health probe, the watch that repeats it (every
// 20 s, sooner after failures), the grace before a ready connection is given
// up, and the reconnect when the application becomes active again.

QCoro::Task<bool> StoryStore::probe(ProbeOptions options)
{
    const QPointer<StoryStore> self(this);
    const HostEndpoint startEndpoint = m_f->session.endpoint;
    const quint64 epoch = ++m_f->session.probeEpoch;
    const bool keyKnownAtStart = m_f->session.accessKeyKnown;
    const Connection startConnection = m_f->session.connection;
    const bool wasReady = startConnection.isReady();
    // A ready connection is never shown as probing.
    if (options.announced && !wasReady)
        setConnection(Connection::probing());

    // The health probe presents no key: it goes out at once, while the
    // keyring may still be answering for the saved key.
    // Its failure is shown as the connection's trouble, never reported.
    auto api = client();
    StoreCall probing(*this, {.scope = StoreCall::Scope::store, .reports = false, .client = api});
    const auto health = co_await probing.run([&](StoryClientApi& client, CancelToken cancel) {
        return options.patiently ? client.awaitHealth(StoreTimes::ms(StoreTimes::patientProbe), std::move(cancel))
                                 : client.health(std::move(cancel));
    });
    if (!alive(self))
        co_return false;

    if (!health) {
        const std::exception_ptr& failure = probing.failure();
        // Only the newest probe's failure counts, and only for this host.
        if (m_f->session.probeEpoch != epoch || !(m_f->session.endpoint == startEndpoint))
            co_return false;
        ++m_f->session.missedBeats;
        Clock& clock = *m_f->timing.clock;
        if (!m_f->session.missStartedAt)
            m_f->session.missStartedAt = clock.elapsedMs();
        const bool withinGrace =
            wasReady && clock.elapsedMs() - *m_f->session.missStartedAt < StoreTimes::ms(StoreTimes::readyGrace);
        if (!withinGrace)
            setConnection(Connection::unreachable(Trouble::fromError(failure)));
        scheduleLinkWatch(StoreTimes::ms(StoreTimes::backOffAfter(m_f->session.missedBeats)));
        co_return false;
    }

    // What the key opens is read only once the keyring has answered for it
    // (the connection shows as probing meanwhile). The client the health
    // probe went out with holds no key then, even when the keyring answered
    // while the probe was on its way: the account is asked with the key the
    // keyring gave.
    if (!keyKnownAtStart) {
        if (!m_f->session.accessKeyKnown && !co_await savedKeyRead())
            co_return false;
        api = client();
    }
    // Any answer proves the host reachable, even when a newer probe started.
    if (auto recovery = readCreationRecovery())
        setCreationRecovery(std::move(recovery));
    if (!(m_f->session.endpoint == startEndpoint))
        co_return false;
    m_f->session.missedBeats = 0;
    m_f->session.missStartedAt.reset();

    // The account binds the draft identity of the key it was asked with, and
    // only while that key is still the one in use.
    const QString key = api->accessKey();
    if (!key.isEmpty() && key == m_f->session.accessKey) {
        // Only a refused key matters here; any other failure leaves the identity as it is.
        StoreCall asking(*this, {.scope = StoreCall::Scope::store, .reports = false, .client = api});
        const auto asked = co_await asking.run([](StoryClientApi& client, CancelToken cancel) {
            return client.currentAccount(std::move(cancel));
        });
        const std::optional<SignIn::Account> account = asked.value_or(std::nullopt);
        if (!alive(self))
            co_return false;
        const std::exception_ptr refused = refusesAccess(asking.failure()) ? asking.failure() : nullptr;
        if (refused && key == m_f->session.accessKey && endsSession(refused)) {
            // The host no longer knows this key: the session ends as after any
            // other refusal, and there is nothing left to read for it.
            report(refused);
            setConnection(Connection::ready(*health));
            scheduleLinkWatch(StoreTimes::ms(StoreTimes::watchInterval));
            co_return true;
        }
        if (account && key == m_f->session.accessKey) {
            setDraftIdentity(m_f->draftStore.identity(key, account->id));
            setSignedInAccount(account);
        }
    }

    setConnection(Connection::ready(*health));
    scheduleLinkWatch(StoreTimes::ms(StoreTimes::watchInterval));

    if (options.catchUp || !wasReady) {
        co_await refreshLibrary();
        if (!alive(self))
            co_return true;
        co_await loadWorldThemes();
        if (!alive(self))
            co_return true;
        co_await loadImageCapabilities();
    } else if (!m_f->library.loaded && !m_f->status.busy.contains(Busy::library)) {
        // A library that has never loaded is read again whenever the host answers.
        co_await refreshLibrary();
    }
    co_return true;
}

void StoryStore::setWatchesLink(bool on)
{
    m_f->session.watchesLink = on;
}

void StoryStore::scheduleLinkWatch(qint64 delayMs)
{
    cancelTask(m_f->session.linkWatch);
    if (!m_f->session.watchesLink)
        return;
    const TaskHandle handle;
    m_f->session.linkWatch = handle;
    watchLinkAfter(delayMs, handle);
}

QCoro::Task<> StoryStore::watchLinkAfter(qint64 delayMs, TaskHandle handle)
{
    // Nobody awaits this task: nothing may escape it.
    try {
        const QPointer<StoryStore> self(this);
        Clock& clock = *m_f->timing.clock;
        const bool fullPause = co_await pauseFor(clock, delayMs, handle.token());
        if (!fullPause || handle.isCancelled() || !alive(self))
            co_return;
        co_await watchLink();
    } catch (...) {
    }
}

QCoro::Task<> StoryStore::watchLink()
{
    const QPointer<StoryStore> self(this);
    const qint64 interval = StoreTimes::ms(StoreTimes::watchInterval);
    if (!m_f->session.watchesLink) {
        scheduleLinkWatch(interval);
        co_return;
    }
    // No probe competes with an opening story, a passage or a sign-in.
    if (m_f->status.busy.contains(Busy::story) || m_f->passage.generation || m_f->session.signInState.isSigningIn()) {
        scheduleLinkWatch(interval);
        co_return;
    }
    const bool wasReady = m_f->session.connection.isReady();
    const bool answered = co_await probe({.catchUp = !wasReady});
    if (!alive(self))
        co_return;
    if (answered && !wasReady)
        co_await refreshStory();
}

QCoro::Task<> StoryStore::reconnect()
{
    const QPointer<StoryStore> self(this);
    m_f->passage.rejoinNudged = true;
    if (!m_f->session.accessKeyKnown || m_f->status.busy.contains(Busy::story) || m_f->passage.generation ||
        m_f->session.signInState.isSigningIn() || m_f->session.connection.isProbing())
        co_return;
    const bool answered = co_await probe({.catchUp = true});
    if (!alive(self))
        co_return;
    if (answered)
        co_await refreshStory();
}
