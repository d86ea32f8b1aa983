#pragma once

// Shared pieces of the store tests: small stories and pages, and a harness
// on the fake client.

#include "fakestoryclientapi.h"
#include "pendingtask.h"
#include "storeharness.h"

#include <QTest>

#include <memory>

namespace storytesting {

inline Domain::Turn turn(qint64 sequence, QString id = {})
{
    Domain::Turn t;
    t.sequence = sequence;
    t.id = id.isEmpty() ? QStringLiteral("turn_%1").arg(sequence) : id;
    t.action.mode = Domain::ActionMode::act;
    t.action.text = QStringLiteral("Step %1").arg(sequence);
    return t;
}

// A story holding turns `first` to `last` (none when first > last).
inline Domain::Story story(const QString& id, qint64 revision, qint64 first, qint64 last, const QString& title = {})
{
    Domain::Story s;
    s.id = id;
    s.revision = revision;
    s.title = title.isEmpty() ? QStringLiteral("Story %1").arg(id) : title;
    for (qint64 q = first; q <= last; ++q)
        s.turns.append(turn(q));
    return s;
}

// The newest page of a story as the host answers it: the story record with
// the page's turns, the revision and the cursor to older turns.
inline HostAPI::TurnPageResponse page(const Domain::Story& s, std::optional<qint64> nextBefore = std::nullopt)
{
    HostAPI::TurnPageResponse p;
    p.story = s;
    p.turns = s.turns;
    p.revision = s.revision;
    p.nextBefore = nextBefore;
    return p;
}

inline QList<qint64> sequences(const QList<Domain::Turn>& turns)
{
    QList<qint64> out;
    for (const Domain::Turn& t : turns)
        out.append(t.sequence);
    return out;
}

inline QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> out;
    for (qint64 q = first; q <= last; ++q)
        out.append(q);
    return out;
}

inline HostAPI::StorySummary summary(const QString& id)
{
    HostAPI::StorySummary s;
    s.id = id;
    s.title = QStringLiteral("Story %1").arg(id);
    return s;
}

inline SignIn::Account account(const QString& id)
{
    return SignIn::Account{id, id + QStringLiteral("@quillmere.test"), QStringLiteral("2026-01-05T09:00:00.000Z"),
                           QStringLiteral("free"), false};
}

inline Domain::ImageJob job(const QString& id, std::optional<Domain::ImageJobStatus> status)
{
    Domain::ImageJob j;
    j.id = id;
    j.status = status;
    j.imageID = QStringLiteral("image_") + id;
    return j;
}

// The health of a host whose image runner is ready (or not).
inline HostAPI::HealthResponse imageHealth(bool comfyReady)
{
    HostAPI::HealthResponse health = FakeStoryClients::healthy();
    health.comfyReady = comfyReady;
    return health;
}

// A store on the fake client (the stand-in host runs but is never asked).
struct FakeStore {
    explicit FakeStore(testsupport::StoreHarness::Options options = {})
        : fake(std::make_shared<FakeStoryClients>()), harness(withFake(std::move(options), *fake))
    {
    }
    StoryStore& store() { return harness.store(); }
    // Opens `s` through the store's own operation, the host answering it as
    // its newest page (older turns from `nextBefore`); the calls the opening
    // made are forgotten, so a test counts only its own.
    void open(const Domain::Story& s, std::optional<qint64> nextBefore = std::nullopt)
    {
        fake->answer("storyPage", page(s, nextBefore));
        testsupport::finish(store().open(s.id));
        if (!store().story() || store().story()->id != s.id)
            qFatal("The story did not open.");
        fake->clearCalls();
    }
    // Starts writing a passage as a reader's move does; the host's stream
    // stays open until the test writes to the feed it answers. The calls are
    // forgotten.
    std::shared_ptr<FrameFeed> startWriting()
    {
        auto feed = fake->stream("streamTurn");
        store().send(Domain::ActionMode::act, QStringLiteral("Go on."));
        if (!store().isGenerating())
            qFatal("No passage is being written.");
        if (!asked("streamTurn"))
            qFatal("The move was not sent.");
        fake->clearCalls();
        return feed;
    }
    // Waits until `operation` was asked of the host `times` times since the
    // calls were last forgotten: a move goes once the settings file holds
    // it, a turn of the event loop or more after the click.
    bool asked(const QString& operation, int times = 1)
    {
        return QTest::qWaitFor([&] { return fake->count(operation) >= times; });
    }
    // Ends a passage of the open story in a failure the reader may send again:
    // the host's stream breaks off with an error and the saved story shows the
    // move unwritten. The calls are forgotten.
    void failWriting()
    {
        auto feed = startWriting();
        fake->answer("storyPage", page(*store().story()));
        feed->push(frames::error(QStringLiteral("The writer fell silent.")));
        feed->end();
        if (!QTest::qWaitFor([this] { return store().lastFailedOrigin().has_value(); }))
            qFatal("The failed move was not offered again.");
        fake->clearCalls();
    }
    // Closes the open story as when the host no longer has it (its re-read answers 404).
    void closeVanished()
    {
        fake->fail("storyPage", StoryClientError::host(404, QString(), QStringLiteral("Gone.")));
        testsupport::finish(store().refreshStory());
        if (store().story())
            qFatal("The story did not close.");
    }
    // Has the open story's portraits read again as the cast pane does: its
    // automatic-portraits switch saves the setting (the host answering with
    // the open story as it is) and the store reads the portraits once the
    // host took it. Without an open story nothing is sent.
    void rereadPortraits()
    {
        if (store().story())
            fake->answer("updateSettings", *store().story());
        HostAPI::UpdateSettingsRequest change;
        change.autoPortraits = true;
        testsupport::finish(store().apply(change));
    }
    VirtualClock& clock() { return harness.clock(); }

    std::shared_ptr<FakeStoryClients> fake;
    testsupport::StoreHarness harness;

private:
    static testsupport::StoreHarness::Options withFake(testsupport::StoreHarness::Options options,
                                                       FakeStoryClients& fake)
    {
        options.clientFactory = fake.factory();
        return options;
    }
};

using testsupport::finish;

} // namespace storytesting
