// Bursts over real HTTP against the stand-in host: a passage or a helper
// answer whose frames all arrive at once (200,000 in one write, or one line
// just under the line cap) is read whole, with constant stack depth, and
// settles with exactly the text sent.

#include "demoimages.h"
#include "faults.h"
#include "helper/storyhelper.h"
#include "hoststate.h"
#include "passagetesting.h"
#include "stories.h"

#include <QSignalSpy>
#include <QTest>

#include <vector>

using namespace passagetesting;
using storyhost::Json;

namespace {

const std::string turnsRoute = "/v1/stories/:id/turns";
const std::string assistRoute = "/v1/assist";
constexpr int kLineCap = int((qint64(8) << 20));

std::string line(const Json& frame)
{
    return frame.dump() + "\n";
}

// The host's story s1 with turns 1 to 5 at revision 6, opened by the store.
struct Opened {
    testsupport::StoreHarness h;

    Opened()
    {
        {
            auto guard = h.host().lock();
            storyhost::seedStory(h.host().state(), "s1", 5);
        }
        finish(store().probe({.announced = true, .catchUp = true}));
        finish(store().open("s1"));
        if (!store().story())
            qFatal("The story did not open.");
        h.host().clearRequests();
    }
    StoryStore& store() { return h.store(); }
    storyhost::StoryHost& host() { return h.host(); }
};

} // namespace

class TestStreamBursts : public QObject
{
    Q_OBJECT
private slots:
    void aPassageSettlesWithItsText_data();
    void aPassageSettlesWithItsText();
    void anAnswerIsReadWhole_data();
    void anAnswerIsReadWhole();
    void aFloodChangesTheStoreOncePerRead_data();
    void aFloodChangesTheStoreOncePerRead();
};

void TestStreamBursts::aPassageSettlesWithItsText_data()
{
    QTest::addColumn<int>("deltas");
    QTest::addColumn<int>("lineBytes"); // each delta's line, without its end; 0: a short word
    QTest::newRow("200,000 frames in one write") << 200'000 << 0;
    QTest::newRow("one line just under the line cap") << 1 << kLineCap - 1;
}

void TestStreamBursts::aPassageSettlesWithItsText()
{
    QFETCH(int, deltas);
    QFETCH(int, lineBytes);
    Opened o;
    const std::string head = R"({"type":"delta","delta":")";
    const std::string tail = R"("})";
    std::string body = line(Json{{"type", "phase"}, {"phase", "writing"}});
    std::string prose;
    for (int i = 0; i < deltas; ++i) {
        const std::string word =
            lineBytes > 0 ? std::string(size_t(lineBytes) - head.size() - tail.size(), 'w')
                          : "w" + std::to_string(i) + " ";
        body += head + word + tail + "\n";
        prose += word;
    }
    body += line(Json{{"type", "done"}, {"revision", 7}});
    {
        // What the host saved, for the read after the passage settles.
        auto guard = o.host().lock();
        Json& story = *storyhost::findStory(o.host().state(), "s1");
        story["turns"].push_back(storyhost::makeTurn(6, "act", "Open the gate.", prose));
        story["revision"] = 7;
    }
    o.host().script("POST", turnsRoute, storyhost::faults::chunks({body}));
    // The passage as it stood when it closed. (Taken once: a copy kept
    // while it grows would make every delta copy the whole text.)
    std::optional<QString> streamed;
    connect(&o.store(), &StoryStore::generationChanged, this, [&] {
        const auto& generation = o.store().generation();
        if (generation && !generation->prose.isOpen && !streamed)
            streamed = generation->prose.revealed;
    });
    o.store().send(Mode::act, "Open the gate.");
    QTRY_VERIFY_WITH_TIMEOUT(!o.store().generation(), 120'000);
    QVERIFY(!o.store().lastFailure());
    QCOMPARE(streamed, std::optional(QString::fromStdString(prose)));
    QTRY_COMPARE_WITH_TIMEOUT(o.store().story()->turns.size(), 6, 120'000);
    QCOMPARE(o.store().story()->turns.last().selectedVariant()->quillmere,
             QString::fromStdString(prose));
}

void TestStreamBursts::anAnswerIsReadWhole_data()
{
    QTest::addColumn<int>("deltas");
    QTest::addColumn<int>("lineBytes"); // >0: the answer comes as one "done" line of this size
    QTest::newRow("200,000 events in one write") << 200'000 << 0;
    QTest::newRow("one line just under the line cap") << 0 << kLineCap - 1;
}

void TestStreamBursts::anAnswerIsReadWhole()
{
    QFETCH(int, deltas);
    QFETCH(int, lineBytes);
    Opened o;
    std::string body = line(Json{{"kind", "thinking"}});
    std::string answer;
    // Written out as the host's encoder writes each event, without building
    // a document for each of the many thousands.
    for (int i = 0; i < deltas; ++i) {
        const std::string word = "w" + std::to_string(i) + " ";
        body += R"({"kind":"delta","text":")" + word + "\"}\n";
        answer += word;
    }
    if (lineBytes > 0) {
        const size_t frame = Json{{"kind", "done"}, {"text", ""}, {"changed", false}}.dump().size();
        answer = std::string(size_t(lineBytes) - frame, 'a');
    }
    body += line(Json{{"kind", "done"}, {"text", answer}, {"changed", false}});
    o.host().script("POST", assistRoute, storyhost::faults::chunks({body}));
    StoryHelper& helper = o.store().helper();
    QSignalSpy changes(&helper, &StoryHelper::exchangesChanged);
    o.store().askHelper(QStringLiteral("Tell me everything."));
    QTRY_VERIFY_WITH_TIMEOUT(!helper.isRunning(), 120'000);
    const HelperExchange& exchange = helper.exchanges().last();
    QCOMPARE(exchange.outcome.kind, HelperExchange::Outcome::Kind::answered);
    QCOMPARE(exchange.answer, QString::fromStdString(answer));
    // The conversation changes once per read of the answer, not once per piece.
    QVERIFY2(changes.count() <= deltas / 10 + 5, qPrintable(QString::number(changes.count())));
}

// A hostile host's passage: tens of thousands of frames in one write, each
// of which would otherwise refresh whatever shows it. The store changes once
// for each read of the body, however many frames the read held, and holds no
// more image jobs than its bound.
void TestStreamBursts::aFloodChangesTheStoreOncePerRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("frames");
    // A fifth of the floods a hostile host was seen to send: the bound is per
    // read, so the count of changes tells the same at any size.
    QTest::newRow("20,000 notices") << "notice" << 20'000;
    // Four times the jobs the store holds: past the bound, the rest are let go.
    QTest::newRow("2,000 image jobs") << "imageJob" << int(4 * StoryStore::maxHeldImageJobs);
    QTest::newRow("100,000 one-character deltas") << "delta" << 100'000;
}

void TestStreamBursts::aFloodChangesTheStoreOncePerRead()
{
    QFETCH(QString, kind);
    QFETCH(int, frames);
    Opened o;
    std::string body = line(Json{{"type", "phase"}, {"phase", "writing"}});
    std::string prose = kind == QLatin1String("delta") ? "" : "Fine.";
    if (!prose.empty())
        body += line(Json{{"type", "delta"}, {"delta", prose}});
    // One image job's frame, its id to be put in for each (built once: a
    // document for each of thousands costs more than the store's reading).
    const std::string jobId = "JOBID";
    const std::string jobFrame =
        line(Json{{"type", "image_job"}, {"job", storyhost::imageJobFixture(jobId, "s1", "queued", "scene")}});
    std::vector<std::string> jobPieces;
    for (size_t from = 0;;) {
        const size_t at = jobFrame.find(jobId, from);
        jobPieces.push_back(jobFrame.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + jobId.size();
    }
    for (int i = 0; i < frames; ++i) {
        const std::string n = std::to_string(i);
        if (kind == QLatin1String("notice")) {
            body += R"({"type":"notice","message":"Notice )" + n + "\"}\n";
        } else if (kind == QLatin1String("imageJob")) {
            for (size_t piece = 0; piece < jobPieces.size(); ++piece)
                body += (piece > 0 ? "j" + n : std::string()) + jobPieces[piece];
        } else {
            body += R"({"type":"delta","delta":"w"})" "\n";
            prose += "w";
        }
    }
    body += line(Json{{"type", "done"}, {"revision", 7}});
    {
        auto guard = o.host().lock();
        Json& story = *storyhost::findStory(o.host().state(), "s1");
        story["turns"].push_back(storyhost::makeTurn(6, "act", "Open the gate.", prose));
        story["revision"] = 7;
    }
    o.host().script("POST", turnsRoute, storyhost::faults::chunks({body}));
    QSignalSpy notices(&o.store(), &StoryStore::hostNoticeChanged);
    QSignalSpy jobs(&o.store(), &StoryStore::imageJobsChanged);
    QSignalSpy generation(&o.store(), &StoryStore::generationChanged);
    o.store().send(Mode::act, "Open the gate.");
    QTRY_VERIFY_WITH_TIMEOUT(!o.store().generation(), 120'000);
    QVERIFY(!o.store().lastFailure());
    QTRY_COMPARE_WITH_TIMEOUT(o.store().story()->turns.size(), 6, 120'000);
    QCOMPARE(o.store().story()->turns.last().selectedVariant()->quillmere, QString::fromStdString(prose));
    // A read of the body holds many hundred of these frames.
    const int perRead = frames / 10 + 5;
    QVERIFY2(notices.count() <= perRead, qPrintable(QString::number(notices.count())));
    QVERIFY2(jobs.count() <= perRead, qPrintable(QString::number(jobs.count())));
    QVERIFY2(generation.count() <= perRead, qPrintable(QString::number(generation.count())));
    if (kind == QLatin1String("notice"))
        QCOMPARE(o.store().hostNotice()->message, QStringLiteral("Notice %1").arg(frames - 1));
    if (kind == QLatin1String("imageJob")) {
        QCOMPARE(o.store().imageJobs().size(), StoryStore::maxHeldImageJobs);
        QCOMPARE(o.store().imageJobs().first().id, QStringLiteral("j0"));
    }
}

QTEST_GUILESS_MAIN(TestStreamBursts)
#include "tst_streambursts.moc"
