#pragma once

// Shared pieces of the store tests: small stories and pages, and a harness
// on the fake client.

#include "fakestoryclientapi.h"
#include "pendingtask.h"
#include "storeharness.h"
#include "storeinternals.h"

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
    decltype(auto) fields() { return StoreInternals::fields(harness.store()); }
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
