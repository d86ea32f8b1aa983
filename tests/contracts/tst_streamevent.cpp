/*
 * Checks the decoding of stream frames and the JSON written for the turn, retry, select and edit
 * requests. A frame is one flat record: its type text decides the kind, and the payload fields are
 * read independently of it, so a frame may lack the payload its type suggests. Absent and null
 * fields read as empty, while a field of the wrong type or an incomplete nested record fails the
 * whole frame. The request tests compare exact text, which also fixes key names and order.
 */
#include "passagerequests.h"
#include "streamevent.h"
#include "wiretesting.h"

#include <QTest>

using HostAPI::StreamEvent;
using Kind = StreamEvent::Kind;
// Lets QTest carry an optional kind in a data column. The macro has to stand at global scope,
// ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(std::optional<StreamEvent::Kind>)

namespace {
// A turn to be spliced into a frame as text. Its selectedVariantId names its one variant, v1, so
// selectedVariant has something to find.
const QByteArray turnJson = R"({"id":"t1","sequence":3,"action":{"mode":"act","text":"Go"},
    "variants":[{"id":"v1","quillmere":"The door opens.","patch":{},"usage":{},"createdAt":"2026-01-05T09:00:00Z"}],
    "selectedVariantId":"v1","createdAt":"2026-01-05T09:00:00Z","updatedAt":"2026-01-05T09:00:00.250Z"})";
} // namespace

class TestStreamEvent : public QObject {
    Q_OBJECT
private slots:
    void kindsComeFromExactRawValues_data();
    void kindsComeFromExactRawValues();
    void deltaFrameLeavesTheRestEmpty();
    void nullAndEmptyObjectsDecode();
    void wrongShapesFailTheFrame_data();
    void wrongShapesFailTheFrame();
    void nestedRecordsDecode();
    void errorBodies();
    void writingLeavesAbsentFieldsOut();
    void turnRequestKeysAndOrder();
    void retryRequestKeys();
    void selectAndEditRequests();
    void turnRequestDecoding();
};

void TestStreamEvent::kindsComeFromExactRawValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<std::optional<Kind>>("kind");
    QTest::newRow("phase") << "phase" << std::optional(Kind::phase);
    QTest::newRow("delta") << "delta" << std::optional(Kind::delta);
    QTest::newRow("issues") << "issues" << std::optional(Kind::issues);
    QTest::newRow("turn") << "turn" << std::optional(Kind::turn);
    QTest::newRow("usage") << "usage" << std::optional(Kind::usage);
    QTest::newRow("image_job") << "image_job" << std::optional(Kind::imageJob);
    QTest::newRow("notice") << "notice" << std::optional(Kind::notice);
    QTest::newRow("done") << "done" << std::optional(Kind::done);
    QTest::newRow("error") << "error" << std::optional(Kind::error);
    QTest::newRow("model_attempt") << "model_attempt" << std::optional(Kind::modelAttempt);
    // Matching is by exact text: another case, an unknown word or an empty type gives no kind, yet
    // the frame itself still decodes.
    QTest::newRow("other case") << "Delta" << std::optional<Kind>();
    QTest::newRow("unknown word") << "sparkle" << std::optional<Kind>();
    QTest::newRow("empty") << "" << std::optional<Kind>();
}

void TestStreamEvent::kindsComeFromExactRawValues()
{
    QFETCH(QString, type);
    QFETCH(std::optional<Kind>, kind);
    // The type is pasted in without escaping, so a row may not hold quotes or backslashes.
    const StreamEvent e = decode<StreamEvent>(QByteArray(R"({"type":")") + type.toUtf8() + "\"}");
    QCOMPARE(e.type, type);
    QCOMPARE(e.kind(), kind);
}

void TestStreamEvent::deltaFrameLeavesTheRestEmpty()
{
    const StreamEvent e = decode<StreamEvent>(R"({"type":"delta","delta":"The door"})");
    QCOMPARE(e.delta, QString("The door"));
    QVERIFY(e.phase.isEmpty() && e.message.isEmpty() && e.issues.isEmpty());
    QVERIFY(!e.turn && !e.story && !e.revision && !e.usage && !e.error && !e.attempt && !e.job);
}

void TestStreamEvent::nullAndEmptyObjectsDecode()
{
    QCOMPARE(decode<StreamEvent>(R"({"type":"delta","delta":null})").delta, QString());
    const StreamEvent empty = decode<StreamEvent>("{}");
    QCOMPARE(empty, StreamEvent{});
    QVERIFY(!empty.kind());
    const StreamEvent job = decode<StreamEvent>(R"({"type":"image_job"})");
    // The kind comes from the type alone, so an image_job frame without a job is accepted and code
    // that handles it must test job first.
    QCOMPARE(job.kind(), std::optional(Kind::imageJob));
    QVERIFY(!job.job);
    QVERIFY(!decode<StreamEvent>(R"({"turn":null,"story":null,"issues":null})").turn);
}

void TestStreamEvent::wrongShapesFailTheFrame_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("revision as text") << QByteArray(R"({"type":"done","revision":"4"})");
    QTest::newRow("revision as fraction") << QByteArray(R"({"type":"done","revision":4.5})");
    QTest::newRow("delta as number") << QByteArray(R"({"type":"delta","delta":3})");
    // A frame may lack a turn, but a turn that is present must be complete; one missing key inside
    // it fails the frame.
    QTest::newRow("turn without action") << QByteArray(R"({"type":"turn","turn":{"id":"t"}})");
    QTest::newRow("error code number") << QByteArray(R"({"type":"error","error":{"code":5}})");
    QTest::newRow("not an object") << QByteArray("[]");
    QTest::newRow("spaces only") << QByteArray("   ");
    // The prefix of a server-sent event line is not JSON; it has to be removed before decoding.
    QTest::newRow("prefixed") << QByteArray(R"(data: {"type":"done"})");
}

void TestStreamEvent::wrongShapesFailTheFrame()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, decode<StreamEvent>(json));
}

void TestStreamEvent::nestedRecordsDecode()
{
    const StreamEvent done = decode<StreamEvent>(R"({"type":"done","revision":42})");
    QCOMPARE(done.revision, std::optional<qint64>(42));
    QVERIFY(!done.story);
    const StreamEvent turn = decode<StreamEvent>(R"({"type":"turn","turn":)" + turnJson + "}");
    QVERIFY(turn.turn);
    QCOMPARE(turn.turn->selectedVariant()->quillmere, QString("The door opens."));
    const StreamEvent issues =
        decode<StreamEvent>(R"({"type":"issues","issues":[{"severity":"minor","code":"c","detail":"d","fix":"f"}]})");
    QCOMPARE(issues.issues.size(), 1);
    QCOMPARE(issues.issues.at(0).fix, QString("f"));
    const StreamEvent usage = decode<StreamEvent>(R"({"type":"usage","usage":{"model":"m","inputTokens":5,"durationMs":1.5}})");
    QCOMPARE(usage.usage->inputTokens, 5);
}

// Either half of an error body may be missing and reads as empty text, though a code of the wrong
// type still fails. Writing puts out both keys even when they are empty.
void TestStreamEvent::errorBodies()
{
    const StreamEvent e = decode<StreamEvent>(R"({"type":"error","error":{"code":"generation_in_progress"}})");
    QCOMPARE(e.error->code, QString("generation_in_progress"));
    QCOMPARE(e.error->message, QString());
    const auto onlyMessage = JsonDecoder::quorlin().decode<HostAPI::ErrorResponse>(QByteArray(R"({"message":"m"})"));
    QCOMPARE(onlyMessage.code, QString());
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<HostAPI::ErrorResponse>(QByteArray(R"({"code":1})")));
    QCOMPARE(JsonEncoder::quorlin().encode(HostAPI::ErrorResponse{}), QByteArray(R"({"code":"","message":""})"));
}

// Plain text and list fields are written even when empty, the optional ones when set. With a
// revision added, the frame must survive a round trip unchanged.
void TestStreamEvent::writingLeavesAbsentFieldsOut()
{
    StreamEvent e;
    e.type = "done";
    QCOMPARE(keysOf(JsonEncoder::quorlin().encode(e)),
             (QStringList{"type", "phase", "delta", "message", "issues"}));
    e.revision = 7;
    const StreamEvent back = decode<StreamEvent>(JsonEncoder::quorlin().encode(e));
    QCOMPARE(back, e);
}

void TestStreamEvent::turnRequestKeysAndOrder()
{
    HostAPI::TurnRequest r;
    // continue is a C++ keyword, hence the underscore, which the JSON does not show. The empty
    // text is still written.
    r.mode = Domain::ActionMode::continue_;
    r.text = "";
    QCOMPARE(JsonEncoder::quorlin().encode(r), QByteArray(R"({"mode":"continue","text":""})"));
    r.mode = Domain::ActionMode::act;
    r.text = "Open it";
    r.rollID = "roll_1";
    QCOMPARE(JsonEncoder::quorlin().encode(r), QByteArray(R"({"mode":"act","text":"Open it","rollId":"roll_1"})"));
    r.responseWords = 300;
    r.director = Domain::DirectorIntent::quieter;
    r.expectedRevision = 9;
    // rollID was assigned before responseWords and yet comes last: the order follows the record,
    // not the assignments.
    QCOMPARE(keysOf(JsonEncoder::quorlin().encode(r)),
             (QStringList{"mode", "text", "responseWords", "director", "expectedRevision", "rollId"}));
}

void TestStreamEvent::retryRequestKeys()
{
    // A retry with nothing set is an empty object, without null entries.
    QCOMPARE(JsonEncoder::quorlin().encode(HostAPI::RetryRequest{}), QByteArray("{}"));
    HostAPI::RetryRequest r;
    r.director = Domain::DirectorIntent::rest;
    QCOMPARE(JsonEncoder::quorlin().encode(r), QByteArray(R"({"director":"rest"})"));
}

void TestStreamEvent::selectAndEditRequests()
{
    QCOMPARE(JsonEncoder::quorlin().encode(HostAPI::SelectVariantRequest{"v2"}), QByteArray(R"({"variantId":"v2"})"));
    // Editing to an empty text is sent as such; the key is not dropped.
    QCOMPARE(JsonEncoder::quorlin().encode(HostAPI::EditVariantRequest{""}), QByteArray(R"({"quillmere":""})"));
}

// A missing or unknown mode fails, and so does an unknown director even though that field may be
// absent. The last case leaves responseWords unset and skips an extra key.
void TestStreamEvent::turnRequestDecoding()
{
    using HostAPI::TurnRequest;
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, JsonDecoder::quorlin().decode<TurnRequest>(QByteArray(R"({"text":"a"})")));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<TurnRequest>(QByteArray(R"({"mode":"shout","text":"a"})")));
    QVERIFY_THROWS_EXCEPTION(
        wire::DecodeError, JsonDecoder::quorlin().decode<TurnRequest>(QByteArray(R"({"mode":"act","text":"a","director":"x"})")));
    const auto r = JsonDecoder::quorlin().decode<TurnRequest>(QByteArray(R"({"mode":"speak","text":"a","extra":1})"));
    QVERIFY(!r.responseWords);
    QCOMPARE(r.mode, Domain::ActionMode::speak);
}

QTEST_GUILESS_MAIN(TestStreamEvent)
#include "tst_streamevent.moc"
