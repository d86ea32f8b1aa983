/*
 * Tests the update check at two levels. Some tests call the decision, link, address, build-number
 * and request helpers directly on hand-made values. The others run a whole check: they start a
 * host, set up its answer to /downloads.json where needed, fetch once on a virtual clock and
 * compare the resulting state, which is current, available or unavailable. A slot ending in _data
 * supplies rows to the slot of the same base name, which runs once per row and builds its host and
 * clock afresh, so rows share nothing.
 */
#include "appupdate.h"
#include "clienttesting.h"
#include "faults.h"
#include "hoststate.h"
#include "pendingtask.h"

#include <QTest>

using namespace storyhost;
using testsupport::Pending;

// The link tables store this type in their cells, and QTest matches cells by metatype. The column,
// the value streamed into it and the QFETCH must therefore all name std::optional<QUrl>; a bare
// QUrl in a cell would not match.
Q_DECLARE_METATYPE(std::optional<QUrl>)

namespace {

// Fixes the version at 2.4 and leaves bytes and sha256 empty, so callers vary only state, build
// and link. Leaving out the url gives a missing link, which is a different input from an empty
// string.
AppUpdate::Release release(QString state, std::optional<qint64> build, std::optional<QString> url = std::nullopt)
{
    // C++20 requires designated initializers to follow the declaration order of the fields, so
    // keep this order in step with the struct.
    return {.version = QStringLiteral("2.4"), .build = build, .url = url, .bytes = {}, .sha256 = {}, .state = state};
}

// Reads the address from the running host at call time instead of assuming a fixed one.
QUrl siteOf(testsupport::RunningHost& host)
{
    return QUrl(QString::fromStdString(host->origin()));
}

} // namespace

// The update check: its decision, the manifest it reads, every way the fetch
// fails, the download link it offers and the running build it compares with.
class TestAppUpdate : public QObject {
    Q_OBJECT

private slots:
    // The rows start from a ready build 42 against a running 41, which is offered because 42 > 41,
    // and then change one condition at a time. An equal build (42 against 42) is not an update.
    void decision_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<std::optional<qint64>>("build");
        QTest::addColumn<qint64>("running");
        QTest::addColumn<bool>("offered");
        QTest::newRow("newer ready build") << "ready" << std::optional<qint64>(42) << qint64(41) << true;
        QTest::newRow("same build") << "ready" << std::optional<qint64>(42) << qint64(42) << false;
        QTest::newRow("older build") << "ready" << std::optional<qint64>(42) << qint64(43) << false;
        // The state is matched by exact case, so "Ready" does not count as "ready".
        QTest::newRow("capitalised state") << "Ready" << std::optional<qint64>(42) << qint64(41) << false;
        QTest::newRow("draft") << "draft" << std::optional<qint64>(42) << qint64(41) << false;
        // A ready record without a build is not offered even to a running build of 0.
        QTest::newRow("no build") << "ready" << std::optional<qint64>() << qint64(0) << false;
        // parseBuild turns "1.2" into 0, and 1 > 0, so an app whose own build number can't be read
        // is offered a ready build 1.
        QTest::newRow("dotted running build reads as 0") << "ready" << std::optional<qint64>(1)
                                                          << AppUpdate::parseBuild(QStringLiteral("1.2")) << true;
    }
    void decision()
    {
        QFETCH(QString, state);
        QFETCH(std::optional<qint64>, build);
        QFETCH(qint64, running);
        QFETCH(bool, offered);
        // The iOS record is ready with build 999, above every running build in the table. A
        // decision that looked at the wrong platform would offer it in rows that expect nothing.
        const AppUpdate::Manifest manifest{.macos = release(state, build), .ios = release(QStringLiteral("ready"), 999)};
        const auto got = AppUpdate::state(manifest, AppUpdate::Platform::macOS, running);
        // An available state carries its release, so this also checks that the macOS record is the
        // one handed on.
        QCOMPARE(got, offered ? AppUpdate::State::available(manifest.macos) : AppUpdate::State::current());
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        // This record has only version and state, so the readable rows also show that the other
        // keys may be left out entirely.
        const QByteArray ios = R"("ios":{"version":"1","state":"ready"})";
        // The unknown key "extra" must not make the manifest unreadable.
        QTest::newRow("full") << QByteArray(R"({"macos":{"version":"2.4","build":61,"url":"/d.zip","bytes":9,"sha256":"ab","state":"ready","extra":1},)" + ios + "}") << true;
        QTest::newRow("nulls for the optional keys")
            << QByteArray(R"({"macos":{"version":"2.4","build":null,"url":null,"bytes":null,"sha256":null,"state":"ready"},)" + ios + "}")
            << true;
        // Both platform records are required, even though the check below asks only about macOS.
        QTest::newRow("no ios record") << QByteArray(R"({"macos":{"version":"2.4","state":"ready"}})") << false;
        QTest::newRow("no version") << QByteArray(R"({"macos":{"state":"ready"},)" + ios + "}") << false;
        // A number written as text is not converted: one field of the wrong type makes the whole
        // manifest unreadable.
        QTest::newRow("build as text") << QByteArray(R"({"macos":{"version":"2.4","build":"61","state":"ready"},)" + ios + "}") << false;
        QTest::newRow("state as a number") << QByteArray(R"({"macos":{"version":"2.4","state":1},)" + ios + "}") << false;
        QTest::newRow("not json") << QByteArray("<html>") << false;
    }
    void decoding()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        testsupport::RunningHost host;
        VirtualClock clock;
        // The body goes out as raw bytes with status 200, so only its content can make the check
        // fail.
        host->script("GET", "/downloads.json", faults::rawBody(200, body.toStdString()));
        Pending<AppUpdate::State> check(AppUpdate::check(AppUpdate::Platform::macOS, 1,
                                                         AppUpdate::fetchOnce(clienttesting::virtualTiming(clock)),
                                                         siteOf(host)));
        QVERIFY(check.waitUntilDone());
        // Readable does not mean offered. With running build 1, the full row has build 61 and
        // gives an update, while the row of nulls has no build and gives none. Only unavailable
        // marks a body that couldn't be read, so that is the one state tested for.
        QCOMPARE(check.result() != AppUpdate::State::unavailable(), readable);
    }

    // Leaves the host's own manifest untouched. Getting current and not unavailable shows that
    // this manifest was fetched and decoded.
    void theStandInHostOffersNothingNewerByDefault()
    {
        testsupport::RunningHost host;
        VirtualClock clock;
        Pending<AppUpdate::State> check(AppUpdate::check(AppUpdate::Platform::macOS, 1,
                                                         AppUpdate::fetchOnce(clienttesting::virtualTiming(clock)),
                                                         siteOf(host)));
        QVERIFY(check.waitUntilDone());
        QCOMPARE(check.result(), AppUpdate::State::current());
        // One GET of the manifest on the origin, without the access key.
        const auto seen = host->requests("GET", "/downloads.json");
        // QCOMPARE leaves the test on a mismatch, so front() below is not reached with an empty
        // list.
        QCOMPARE(seen.size(), size_t(1));
        QVERIFY(!seen.front().hasHeader("Authorization"));
        // Counts requests to every path, where the size above covers the manifest only.
        QCOMPARE(host->requests().size(), size_t(1));
    }

    void anOfferedBuild()
    {
        testsupport::RunningHost host;
        VirtualClock clock;
        {
            // The braces release the lock before the check starts, so it isn't held while the host
            // has to answer. Only build and version change; the record's other fields stay as the
            // host set them.
            auto guard = host->lock();
            host->state().downloads["macos"]["build"] = 61;
            host->state().downloads["macos"]["version"] = "2.4";
        }
        Pending<AppUpdate::State> check(AppUpdate::check(AppUpdate::Platform::macOS, 60,
                                                         AppUpdate::fetchOnce(clienttesting::virtualTiming(clock)),
                                                         siteOf(host)));
        QVERIFY(check.waitUntilDone());
        const auto state = check.result();
        // Checked before release() is dereferenced, because a state of another kind need not carry
        // a release.
        QCOMPARE(state.kind(), AppUpdate::State::Kind::available);
        QCOMPARE(state.release()->build, std::optional<qint64>(61));
        QCOMPARE(state.release()->version, QStringLiteral("2.4"));
    }

    // Each number is an index into the answers array in fetchFailures, so rows and array must keep
    // the same order. Index 5 also selects the extra clock steps there.
    void fetchFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("404") << 0;
        QTest::newRow("500") << 1;
        QTest::newRow("304") << 2;
        QTest::newRow("dropped connection") << 3;
        QTest::newRow("headers, then dropped") << 4;
        QTest::newRow("stall past 15 s") << 5;
    }
    void fetchFailures()
    {
        QFETCH(int, fault);
        testsupport::RunningHost host;
        VirtualClock clock;
        const Response answers[] = {Response::error(404, "not_found", "No."), Response::error(500, "oops", "No."),
                                    faults::rawBody(304, ""), faults::dropConnection(), faults::dropAfterHeaders(200),
                                    faults::stallAfterHeaders(200)};
        host->script("GET", "/downloads.json", answers[fault]);
        Pending<AppUpdate::State> check(AppUpdate::check(AppUpdate::Platform::macOS, 0,
                                                         AppUpdate::fetchOnce(clienttesting::virtualTiming(clock)),
                                                         siteOf(host)));
        // The stalled answer ends only by timeout, and virtual time moves only when advanced. At
        // 14,000 ms the check must still be waiting; another 1,100 ms brings it to 15,100 ms, past
        // the 15,000 ms limit.
        if (fault == 5) {
            // The request must have reached the host before the clock moves, otherwise the 14
            // seconds could pass before the wait being measured has begun.
            QTRY_COMPARE(host->count("GET", "/downloads.json"), 1);
            testsupport::settle(20);
            clock.advance(14'000);
            QVERIFY(clienttesting::laterRequestAnswered(host));
            QVERIFY(!check.isDone());
            clock.advance(1'100);
        }
        QVERIFY(check.waitUntilDone());
        // Every fault ends in the same state, the 304 included, so the result doesn't tell the
        // causes apart.
        QCOMPARE(check.result(), AppUpdate::State::unavailable());
        // Never tried again.
        clock.advance(60'000);
        QVERIFY(clienttesting::laterRequestAnswered(host));
        // A further minute of virtual time would let a delayed retry come due; the count must
        // still be 1.
        QCOMPARE(host->count("GET", "/downloads.json"), 1);
    }

    // An empty optional in the link column means that no link is offered.
    void links_data()
    {
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<std::optional<QUrl>>("link");
        const QUrl site(QStringLiteral("https://quillmere.test"));
        QTest::newRow("path from the root") << std::optional<QString>("/downloads/q.tar.gz")
                                            << std::optional(QUrl("https://quillmere.test/downloads/q.tar.gz"));
        // Gives the same address as the row above, with or without the leading slash.
        QTest::newRow("same path without the slash") << std::optional<QString>("downloads/q.tar.gz")
                                                     << std::optional(QUrl("https://quillmere.test/downloads/q.tar.gz"));
        QTest::newRow("absolute https") << std::optional<QString>("https://cdn.example.test/q.tar.gz?v=2")
                                        << std::optional(QUrl("https://cdn.example.test/q.tar.gz?v=2"));
        QTest::newRow("empty") << std::optional<QString>("") << std::optional<QUrl>();
        QTest::newRow("missing") << std::optional<QString>() << std::optional<QUrl>();
        // An absolute link is judged by its own scheme, and the rows from here to "javascript" are
        // turned down for not being https.
        QTest::newRow("plain http") << std::optional<QString>("http://cdn.example.test/q.tar.gz") << std::optional<QUrl>();
        QTest::newRow("file") << std::optional<QString>("file:///etc/passwd") << std::optional<QUrl>();
        QTest::newRow("the app's own links") << std::optional<QString>("quillmere://sign-in?token=x") << std::optional<QUrl>();
        QTest::newRow("javascript") << std::optional<QString>("javascript:alert(1)") << std::optional<QUrl>();
        // Resolved against an https site this would become an https link on another host. Checking
        // the scheme after resolving would let it through, so this form has to be refused on its
        // own.
        QTest::newRow("another host, scheme-relative") << std::optional<QString>("//evil.example.test/q")
                                                       << std::optional<QUrl>();
        // The scheme is right but no host follows it, so a test of the scheme alone is not enough.
        QTest::newRow("https without a host") << std::optional<QString>("https:q") << std::optional<QUrl>();
    }
    void links()
    {
        QFETCH(std::optional<QString>, url);
        QFETCH(std::optional<QUrl>, link);
        const auto got = release(QStringLiteral("ready"), 2, url).resolvedDownloadURL(QUrl(QStringLiteral("https://quillmere.test")));
        QCOMPARE(got, link);
    }

    // A relative link takes its scheme from the site, so on an http site it resolves to http and
    // is refused. An absolute https link doesn't depend on the site and stays.
    void aPlainHttpSiteGivesNoRelativeLink_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QUrl>>("link");
        QTest::newRow("path from the root") << "/downloads/q.tar.gz" << std::optional<QUrl>();
        QTest::newRow("without the slash") << "downloads/q.tar.gz" << std::optional<QUrl>();
        QTest::newRow("absolute https stays") << "https://cdn.example.test/q.tar.gz"
                                              << std::optional(QUrl("https://cdn.example.test/q.tar.gz"));
    }
    void aPlainHttpSiteGivesNoRelativeLink()
    {
        // The same rule as every other link that leaves for the browser: https only.
        QFETCH(QString, url);
        QFETCH(std::optional<QUrl>, link);
        const QUrl site(QStringLiteral("http://127.0.0.1:8787"));
        QCOMPARE(release(QStringLiteral("ready"), 2, url).resolvedDownloadURL(site), link);
    }

    // A refused link is shown and copied as the whole address it points at.
    void aRefusedLinkIsCopiedWhole_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("whole");
        QTest::newRow("path from the root") << "/downloads/q.tar.gz" << "http://127.0.0.1:8787/downloads/q.tar.gz";
        // The leading space is dropped before the address is put together.
        QTest::newRow("without the slash") << " downloads/q.tar.gz" << "http://127.0.0.1:8787/downloads/q.tar.gz";
        // "/a/.." cancels out, leaving the path /downloads/q.tar.gz.
        QTest::newRow("dot segments") << "/a/../downloads/q.tar.gz" << "http://127.0.0.1:8787/downloads/q.tar.gz";
        QTest::newRow("plain http elsewhere, as it came") << "http://cdn.example.test/q.tar.gz"
                                                          << "http://cdn.example.test/q.tar.gz";
        QTest::newRow("another scheme, as it came") << "file:///etc/passwd" << "file:///etc/passwd";
        // An empty link stays empty and doesn't turn into the address of the site itself.
        QTest::newRow("empty") << "" << "";
    }
    void aRefusedLinkIsCopiedWhole()
    {
        QFETCH(QString, url);
        QFETCH(QString, whole);
        // The site has a path here, yet the expected addresses start at the root.
        // "downloads/q.tar.gz" must give /downloads/q.tar.gz, whereas ordinary relative resolution
        // would give /v1/downloads/q.tar.gz.
        const QUrl site(QStringLiteral("http://127.0.0.1:8787/v1/"));
        QCOMPARE(release(QStringLiteral("ready"), 2, url).wholeDownloadAddress(site), whole);
    }

    // Text that isn't a whole decimal number reads as 0, so a caller can't tell it from a real 0.
    // One leading sign is accepted, while spaces, dots and trailing letters are not.
    void builds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("build");
        QTest::newRow("plain") << "61" << qint64(61);
        QTest::newRow("plus") << "+7" << qint64(7);
        QTest::newRow("minus") << "-3" << qint64(-3);
        QTest::newRow("dotted") << "1.2" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("sign only") << "+" << qint64(0);
        QTest::newRow("space") << " 5" << qint64(0);
        QTest::newRow("letters") << "5a" << qint64(0);
        // Both ends of the 64-bit range are read exactly.
        QTest::newRow("largest") << "9223372036854775807" << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << "-9223372036854775808" << std::numeric_limits<qint64>::min();
        // One above the largest value gives 0; it neither wraps round nor stops at the limit.
        QTest::newRow("past 64 bits") << "9223372036854775808" << qint64(0);
        // A decimal digit from outside ASCII is not read as a number.
        QTest::newRow("other digits") << QStringLiteral("٣") << qint64(0);
    }
    void builds()
    {
        QFETCH(QString, text);
        QFETCH(qint64, build);
        QCOMPARE(AppUpdate::parseBuild(text), build);
    }

    // The site keeps the scheme, host and port 8443 of the endpoint but drops its /v1 path, so the
    // manifest sits at the root of the origin. The 15,000 ms limit is the one the stalled fetch
    // above has to cross.
    void theSiteIsTheProductionOrigin()
    {
        const auto endpoint = HostEndpoint::make(QUrl(QStringLiteral("https://stories.quillmere.test:8443/v1")));
        QCOMPARE(AppUpdate::productSite(*endpoint), QUrl(QStringLiteral("https://stories.quillmere.test:8443")));
        const HostRequest request = AppUpdate::manifestRequest(AppUpdate::productSite(*endpoint));
        QCOMPARE(request.url, QUrl(QStringLiteral("https://stories.quillmere.test:8443/downloads.json")));
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.timeoutMs, qint64(15'000));
        QVERIFY(!request.hasHeader("Authorization"));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below for Q_OBJECT to
// link.
QTEST_MAIN(TestAppUpdate)
#include "tst_appupdate.moc"
