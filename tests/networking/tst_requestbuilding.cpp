/*
 * Checks the requests that the client builds, without a host and without sending anything. A base
 * address is first accepted or refused as an endpoint; a client made from that endpoint and a key
 * then turns path parts, query pairs and a body into a HostRequest, whose URL, headers, wait and
 * body are compared with exact values. The tests share no state, since each call of the small
 * helper makes a new client. Input that can't be used must throw while the request is being built,
 * so no half-made request comes back.
 */
#include "storyclient.h"

#include <QTest>

#include <cmath>

namespace {

// Carries one double, so that a test can put a number into a body that JSON has no way to write.
struct Ratio {
    double value = 0;
    static constexpr auto wireFields() { return std::tuple{wire::tolerant("value", &Ratio::value)}; }
};

HostEndpoint endpoint()
{
    // Dereferences the result unchecked, so the address must be one that make() accepts; the https
    // row of the first table covers this very address.
    return *HostEndpoint::make(QUrl("https://stories.example.test/v1"));
}

StoryClient client(const QString& key = QStringLiteral("key-1"))
{
    return StoryClient(endpoint(), key);
}

} // namespace

class TestRequestBuilding : public QObject {
    Q_OBJECT
private slots:
    void endpointAcceptsSecureOrLoopbackOnly_data();
    void endpointAcceptsSecureOrLoopbackOnly();
    void endpointUrlAppendsOneSegmentPerComponent_data();
    void endpointUrlAppendsOneSegmentPerComponent();
    void unusableIdsAreRefused_data();
    void unusableIdsAreRefused();
    void authorizationOnlyWhenAKeyIsHeld_data();
    void authorizationOnlyWhenAKeyIsHeld();
    void idleWaitFollowsTheMethod_data();
    void idleWaitFollowsTheMethod();
    void literalPathsKeepTheirSeparators();
    void getWithQueryKeepsPairOrder();
    void queryValuesKeepTheirText_data();
    void queryValuesKeepTheirText();
    void addingNoQueryChangesNothing();
    void addingQueryKeepsExistingItems();
    void bodiesAreJsonWithContentType();
    void bodyThatCannotBeEncodedFailsBeforeARequestExists();
};

void TestRequestBuilding::endpointAcceptsSecureOrLoopbackOnly_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://stories.example.test/v1" << true;
    QTest::newRow("http remote") << "http://stories.example.test/v1" << false;
    QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:8787/v1" << true;
    QTest::newRow("http localhost") << "http://localhost:8787/v1" << true;
    QTest::newRow("http ::1") << "http://[::1]:8787/v1" << true;
    QTest::newRow("http 10.0.0.1") << "http://10.0.0.1/v1" << false;
    QTest::newRow("ftp") << "ftp://stories.example.test/v1" << false;
    // A secure scheme is not enough: a query or user info in the base address is refused too.
    QTest::newRow("query") << "https://stories.example.test/v1?x=1" << false;
    QTest::newRow("user info") << "https://me:pw@stories.example.test/v1" << false;
    QTest::newRow("relative") << "/v1" << false;
}

void TestRequestBuilding::endpointAcceptsSecureOrLoopbackOnly()
{
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    // A refusal is an empty optional, not an exception.
    QCOMPARE(HostEndpoint::make(QUrl(url)).has_value(), accepted);
}

void TestRequestBuilding::endpointUrlAppendsOneSegmentPerComponent_data()
{
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QString>("encodedPath");
    QTest::newRow("none") << QStringList{} << "/v1";
    QTest::newRow("two") << QStringList{"stories", "s1"} << "/v1/stories/s1";
    QTest::newRow("space and question mark") << QStringList{"stories", "a b?c"} << "/v1/stories/a%20b%3Fc";
    QTest::newRow("slash stays in one segment") << QStringList{"stories", "a/b"} << "/v1/stories/a%2Fb";
    // The percent sign of the text is itself encoded: # becomes %23, 50 stays and % becomes %25,
    // giving %2350%25.
    QTest::newRow("hash and percent") << QStringList{"stories", "#50%"} << "/v1/stories/%2350%25";
    QTest::newRow("unicode") << QStringList{"stories", QString::fromUtf8("é")} << "/v1/stories/%C3%A9";
}

void TestRequestBuilding::endpointUrlAppendsOneSegmentPerComponent()
{
    QFETCH(QStringList, components);
    QFETCH(QString, encodedPath);
    const QUrl url = endpoint().url(components);
    // Compared in encoded form, because decoded paths would show a%2Fb and a/b as the same text.
    QCOMPARE(url.path(QUrl::FullyEncoded), encodedPath);
    // A question mark or hash left unencoded would end the path early and turn the rest into a
    // query or a fragment.
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
    QCOMPARE(url.host(), QString("stories.example.test"));
}

// These ids would change which resource is meant: in a URL path a dot segment is resolved away, so
// /v1/stories/.. leads to /v1, and an empty id leaves only the list's path with a slash at the
// end.
void TestRequestBuilding::unusableIdsAreRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
}

void TestRequestBuilding::unusableIdsAreRefused()
{
    QFETCH(QString, id);
    try {
        // Written out as try and catch so that the kind can be checked as well. QFAIL returns from
        // the test when nothing is thrown.
        client().get({"stories", id});
        QFAIL("an unusable id was accepted");
    } catch (const StoryClientError& e) {
        QCOMPARE(e.kind(), StoryClientError::Kind::unreadable);
    }
    // Here the id stands in the middle of the path, where ".." would make /v1/stories/../portraits
    // resolve to /v1/portraits.
    QVERIFY_THROWS_EXCEPTION(StoryClientError, client().deleteRequest({"stories", id, "portraits"}));
    QVERIFY_THROWS_EXCEPTION(StoryClientError, client().request("POST", {"stories", id}, StoryClient::EmptyBody{}));
}

void TestRequestBuilding::authorizationOnlyWhenAKeyIsHeld_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("no key") << "" << QByteArray();
    QTest::newRow("one character") << "k" << QByteArray("Bearer k");
    // The key is used as it is given. One space belongs to the Bearer prefix and the next to the
    // key, hence two in a row, with the key's last space kept at the end.
    QTest::newRow("untrimmed") << " k " << QByteArray("Bearer  k ");
}

void TestRequestBuilding::authorizationOnlyWhenAKeyIsHeld()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, authorization);
    const StoryClient c = client(key);
    // Goes through four ways of building a request, with and without a body, because each of them
    // has to apply the same rule about the key.
    for (const HostRequest& r : {c.sessionRequest("GET", "auth/me"), c.get({"library"}),
                                 c.deleteRequest({"stories", "s1"}),
                                 c.sessionRequest("POST", "billing/portal", StoryClient::EmptyBody{})}) {
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QCOMPARE(r.hasHeader("Authorization"), !authorization.isEmpty());
        QCOMPARE(r.header("Authorization"), authorization);
    }
    // The health probe never carries the key.
    QVERIFY(!c.get({"health"}, false).hasHeader("Authorization"));
}

void TestRequestBuilding::idleWaitFollowsTheMethod_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<qint64>("timeoutMs");
    QTest::newRow("GET") << QByteArray("GET") << qint64(12'000);
    QTest::newRow("POST") << QByteArray("POST") << qint64(30'000);
    QTest::newRow("PATCH") << QByteArray("PATCH") << qint64(30'000);
    QTest::newRow("PUT") << QByteArray("PUT") << qint64(30'000);
    QTest::newRow("DELETE") << QByteArray("DELETE") << qint64(30'000);
    // The method is matched by its exact case, so "get" waits 30 seconds like a write and not the
    // 12 of a GET.
    QTest::newRow("get in lower case") << QByteArray("get") << qint64(30'000);
}

void TestRequestBuilding::idleWaitFollowsTheMethod()
{
    QFETCH(QByteArray, method);
    QFETCH(qint64, timeoutMs);
    const HostRequest r = client().sessionRequest(method, "account");
    // The method is passed on as given, not changed to upper case.
    QCOMPARE(r.method, method);
    QCOMPARE(r.timeoutMs, timeoutMs);
    // Without a body argument the body is unset, which is not the same as the {} that an EmptyBody
    // produces.
    QVERIFY(!r.body);
}

void TestRequestBuilding::literalPathsKeepTheirSeparators()
{
    // sessionRequest takes a ready-made path in which the slash separates segments. In the list
    // given to get(), the same slash would be encoded as %2F.
    const HostRequest r = client().sessionRequest("GET", "auth/me");
    QCOMPARE(r.url.toString(QUrl::FullyEncoded), QString("https://stories.example.test/v1/auth/me"));
}

void TestRequestBuilding::getWithQueryKeepsPairOrder()
{
    // The pairs are not in alphabetical order, so a builder that sorted them would fail here. The
    // flag before them says whether the key is sent.
    const HostRequest r = client().get({"stories", "s1", "turns"}, true, {{"limit", "24"}, {"includeStory", "true"}});
    QCOMPARE(r.url.query(QUrl::FullyEncoded), QString("limit=24&includeStory=true"));
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.timeoutMs, qint64(12'000));
    // With no pairs the URL has no query at all, not even a lone question mark.
    QCOMPARE(client().get({"library"}).url.hasQuery(), false);
}

void TestRequestBuilding::queryValuesKeepTheirText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");
    // A bare plus is read as a space by form decoding, so it must travel as %2B. In the same way
    // an unencoded & or = would split the value into more pairs.
    QTest::newRow("plus") << "a+b" << "q=a%2Bb";
    QTest::newRow("ampersand and equals") << "a&b=c" << "q=a%26b%3Dc";
    QTest::newRow("hash and percent") << "#1 100%" << "q=%231%20100%25";
    QTest::newRow("unicode") << QString::fromUtf8("ü") << "q=%C3%BC";
}

void TestRequestBuilding::queryValuesKeepTheirText()
{
    QFETCH(QString, value);
    QFETCH(QString, encoded);
    const HostRequest r = client().get({"library"}, true, {{"q", value}});
    QCOMPARE(r.url.query(QUrl::FullyEncoded), encoded);
    // Reading the pairs back gives the original text, so encoding happens once and is undone in
    // full.
    QCOMPARE(r.queryItems(), (QList<QueryItem>{{"q", value}}));
}

void TestRequestBuilding::addingNoQueryChangesNothing()
{
    const HostRequest r = client().get({"library"}, true, {{"a", "1"}});
    // addingQuery returns a request of its own and is static, so it works from the one passed in
    // and needs no client.
    const HostRequest same = StoryClient::addingQuery({}, r);
    QCOMPARE(same.url, r.url);
    QCOMPARE(same.headers, r.headers);
}

void TestRequestBuilding::addingQueryKeepsExistingItems()
{
    const HostRequest r = StoryClient::addingQuery({{"view", "paged"}}, client().get({"live"}, true, {{"after", "41"}}));
    // The new pair goes behind the one already there; replacing the query would lose "after".
    QCOMPARE(r.url.query(QUrl::FullyEncoded), QString("after=41&view=paged"));
}

void TestRequestBuilding::bodiesAreJsonWithContentType()
{
    const HostRequest r = client().request("POST", {"images", "jobs", "j1", "cancel"}, StoryClient::EmptyBody{},
                                           {{"view", "paged"}});
    // An EmptyBody is still sent, as an empty JSON object. The fallback text would show up in the
    // failure message if no body had been set.
    QCOMPARE(r.body.value_or("<none>"), QByteArray("{}"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(r.timeoutMs, qint64(30'000));
    QCOMPARE(r.url.query(QUrl::FullyEncoded), QString("view=paged"));
    QCOMPARE(r.url.path(QUrl::FullyEncoded), QString("/v1/images/jobs/j1/cancel"));
    // Headers in the order the recipe sets them.
    QCOMPARE(r.headers.at(0).first, QByteArray("Accept"));
    QCOMPARE(r.headers.at(1).first, QByteArray("Authorization"));
    QCOMPARE(r.headers.at(2).first, QByteArray("Content-Type"));
}

void TestRequestBuilding::bodyThatCannotBeEncodedFailsBeforeARequestExists()
{
    // JSON has no form for NaN, so encoding throws. The error arrives as wire::EncodeError itself
    // and not wrapped in a StoryClientError, which matters to callers that catch only the latter.
    QVERIFY_THROWS_EXCEPTION(wire::EncodeError,
                             client().sessionRequest("PUT", "player-memory", Ratio{std::nan("")}));
}

QTEST_GUILESS_MAIN(TestRequestBuilding)
#include "tst_requestbuilding.moc"
