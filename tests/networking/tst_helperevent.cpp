#include "helperevent.h"
#include "wirecodec.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<HelperEvent>)

namespace {
const HelperEraseProposal proposal{QStringLiteral("s1"), QStringLiteral("t4"), 12, 4};
}

class TestHelperEvent : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void proposalCoding();
};

void TestHelperEvent::decode_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<std::optional<HelperEvent>>("event");
    using E = HelperEvent;
    const std::optional<HelperEvent> none;

    QTest::newRow("thinking") << QByteArray(R"({"kind":"thinking"})") << std::optional(E::thinking());
    QTest::newRow("working") << QByteArray(R"({"kind":"working","action":"Reading the cast"})")
                             << std::optional(E::working(QStringLiteral("Reading the cast")));
    QTest::newRow("working without action") << QByteArray(R"({"kind":"working"})")
                                            << std::optional(E::working(QString()));
    QTest::newRow("delta") << QByteArray(R"({"kind":"delta","text":"The "})")
                           << std::optional(E::delta(QStringLiteral("The ")));
    QTest::newRow("delta without text") << QByteArray(R"({"kind":"delta"})") << std::optional(E::delta(QString()));
    QTest::newRow("delta text null") << QByteArray(R"({"kind":"delta","text":null})")
                                     << std::optional(E::delta(QString()));
    QTest::newRow("replace") << QByteArray(R"({"kind":"replace","text":"All new"})")
                             << std::optional(E::replace(QStringLiteral("All new")));
    QTest::newRow("done without changed") << QByteArray(R"({"kind":"done","text":"Fixed."})")
                                          << std::optional(E::done(QStringLiteral("Fixed."), false));
    QTest::newRow("done changed") << QByteArray(R"({"kind":"done","text":"Fixed.","changed":true})")
                                  << std::optional(E::done(QStringLiteral("Fixed."), true));
    QTest::newRow("error") << QByteArray(R"({"kind":"error","message":"Helper is resting"})")
                           << std::optional(E::error(QStringLiteral("Helper is resting")));
    QTest::newRow("confirmation")
        << QByteArray(R"({"kind":"confirmation","confirmation":{"storyId":"s1","turnId":"t4","revision":12,"sequence":4}})")
        << std::optional(E::confirmation(proposal));
    QTest::newRow("fields of other kinds ignored")
        << QByteArray(R"({"kind":"thinking","text":"x","action":"y","changed":true,"message":"z"})")
        << std::optional(E::thinking());
    QTest::newRow("unknown keys ignored") << QByteArray(R"({"kind":"delta","text":"a","at":3})")
                                          << std::optional(E::delta(QStringLiteral("a")));

    QTest::newRow("confirmation without proposal") << QByteArray(R"({"kind":"confirmation"})") << none;
    QTest::newRow("confirmation proposal null") << QByteArray(R"({"kind":"confirmation","confirmation":null})")
                                                << none;
    QTest::newRow("proposal without sequence")
        << QByteArray(R"({"kind":"confirmation","confirmation":{"storyId":"s1","turnId":"t4","revision":12}})")
        << none;
    QTest::newRow("proposal revision as text")
        << QByteArray(R"({"kind":"confirmation","confirmation":{"storyId":"s1","turnId":"t4","revision":"12","sequence":4}})")
        << none;
    QTest::newRow("kind in capitals") << QByteArray(R"({"kind":"Delta","text":"a"})") << none;
    QTest::newRow("kind upper case") << QByteArray(R"({"kind":"THINKING"})") << none;
    QTest::newRow("other kind") << QByteArray(R"({"kind":"usage"})") << none;
    QTest::newRow("empty kind") << QByteArray(R"({"kind":""})") << none;
    QTest::newRow("no kind") << QByteArray(R"({"text":"a"})") << none;
    QTest::newRow("kind with space") << QByteArray(R"({"kind":"delta ","text":"a"})") << none;
    QTest::newRow("text of wrong type") << QByteArray(R"({"kind":"delta","text":5})") << none;
    QTest::newRow("changed as text") << QByteArray(R"({"kind":"done","changed":"true"})") << none;
    QTest::newRow("kind as number") << QByteArray(R"({"kind":1})") << none;
    QTest::newRow("not json") << QByteArray("data: {\"kind\":\"thinking\"}") << none;
    QTest::newRow("array") << QByteArray(R"([{"kind":"thinking"}])") << none;
    QTest::newRow("string") << QByteArray(R"("thinking")") << none;
    QTest::newRow("spaces only") << QByteArray("   ") << none;
    QTest::newRow("empty") << QByteArray() << none;
    QTest::newRow("invalid utf-8") << QByteArray("{\"kind\":\"delta\",\"text\":\"\xff\"}") << none;
    QTest::newRow("truncated") << QByteArray(R"({"kind":"delta","te)") << none;
}

void TestHelperEvent::decode()
{
    QFETCH(QByteArray, line);
    QFETCH(std::optional<HelperEvent>, event);
    const auto decoded = HelperEvent::decode(line);
    QCOMPARE(decoded.has_value(), event.has_value());
    if (event) {
        QVERIFY(*decoded == *event);
        QCOMPARE(int(decoded->kind()), int(event->kind()));
    }
}

void TestHelperEvent::proposalCoding()
{
    const QByteArray written = JsonEncoder::quorlin().encode(proposal);
    QCOMPARE(written, QByteArray(R"({"storyId":"s1","turnId":"t4","revision":12,"sequence":4})"));
    QVERIFY(JsonDecoder::quorlin().decode<HelperEraseProposal>(written) == proposal);
    HelperEraseProposal other = proposal;
    other.sequence = 5;
    QVERIFY(!(other == proposal));
    QVERIFY(!(HelperEvent::confirmation(other) == HelperEvent::confirmation(proposal)));
    QVERIFY(!(HelperEvent::delta(QStringLiteral("a")) == HelperEvent::replace(QStringLiteral("a"))));
    QVERIFY(!(HelperEvent::done(QStringLiteral("a"), true) == HelperEvent::done(QStringLiteral("a"), false)));
}

QTEST_GUILESS_MAIN(TestHelperEvent)
#include "tst_helperevent.moc"
