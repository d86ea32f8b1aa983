/*
 * Covers the image, portrait and voice contracts: looking up providers and workflows by runner,
 * turning shot kind texts into enum values, and the JSON each request and answer reads or writes.
 * Lookup tests share one capabilities answer that mixes known, missing and unknown ids. The rest
 * set strictness against tolerance: some values fall back to defaults or are dropped, while others
 * make decoding throw wire::DecodeError.
 */
#include "imagecontracts.h"
#include "wiretesting.h"

#include <QTest>

using Domain::ImageProvider;
using Domain::ShotKind;
using HostAPI::ImageCapabilitiesResponse;

namespace {
// Providers auto (no id), comfy, auto (unknown id); workflows bound to comfy,
// openai, none, and an unknown runner.
ImageCapabilitiesResponse capabilities()
{
    // Each call decodes a fresh copy, so tests can't disturb one another. The order matters:
    // statusFor() must find "Any" before "Other", and workflowsFor() expects its ids in this
    // sequence.
    return decode<ImageCapabilitiesResponse>(R"({
        "providers":[{"name":"Any","available":true},{"id":"comfy","name":"Comfy"},{"id":"dall-e","name":"Other"}],
        "workflows":[{"id":"w-comfy","provider":"comfy"},{"id":"w-openai","provider":"openai"},
                     {"id":"w-any"},{"id":"w-unknown","provider":"midjourney"}]})");
}

// Reduces workflows to their ids in the order given, so comparing with a table row also checks
// that filtering keeps that order.
QStringList ids(const QList<HostAPI::ImageWorkflowInfo>& workflows)
{
    QStringList result;
    for (const auto& w : workflows)
        result.append(w.id);
    return result;
}
} // namespace

class TestImageContracts : public QObject {
    Q_OBJECT
private slots:
    void emptyCapabilities();
    void statusFor_data();
    void statusFor();
    void workflowsFor_data();
    void workflowsFor();
    void providerStatusWithoutIdWritesNull();
    void kinds();
    void approve_data();
    void approve();
    void requestsLeaveAbsentFieldsOut();
    void portraitsAreStrict();
    void voicesReadTolerantly();
    void speakRequestAlwaysCarriesBothKeys();
    void answersFailWholeOnABadElement();
};

// An answer with no keys equals the built-in empty value, and lookups on it give nothing, even for
// auto, which otherwise matches every workflow.
void TestImageContracts::emptyCapabilities()
{
    const auto read = decode<ImageCapabilitiesResponse>("{}");
    QVERIFY(read.providers.isEmpty() && read.workflows.isEmpty());
    QCOMPARE(read, ImageCapabilitiesResponse::empty());
    QVERIFY(!ImageCapabilitiesResponse::empty().statusFor(ImageProvider::auto_));
    QVERIFY(ImageCapabilitiesResponse::empty().workflowsFor(ImageProvider::auto_).isEmpty());
}

// Providers without an id and those with an unknown id both count as auto, so two entries qualify
// and the first, "Any", wins. A known provider missing from the list yields no status and does not
// fall back to the auto entry.
void TestImageContracts::statusFor_data()
{
    QTest::addColumn<ImageProvider>("provider");
    QTest::addColumn<QString>("name");  // empty: none
    QTest::newRow("auto finds the first of two") << ImageProvider::auto_ << QStringLiteral("Any");
    QTest::newRow("comfy") << ImageProvider::comfy << QStringLiteral("Comfy");
    QTest::newRow("openai absent") << ImageProvider::openAI << QString();
    QTest::newRow("grok absent") << ImageProvider::grokImagine << QString();
}

void TestImageContracts::statusFor()
{
    QFETCH(ImageProvider, provider);
    QFETCH(QString, name);
    const auto status = capabilities().statusFor(provider);
    QCOMPARE(status.has_value(), !name.isEmpty());
    // The status may be looked into only when present; the has_value() comparison above has
    // already settled whether it should be.
    if (status) {
        QCOMPARE(status->name, name);
        if (provider == ImageProvider::auto_)
            QVERIFY(!status->id);  // found as auto, handed back unchanged
    }
}

// Auto applies no filter. A specific provider gets the workflows bound to it plus those with no
// runner or an unknown one: comfy drops only w-openai from the four, and codex, to which none is
// bound, is left with w-any and w-unknown.
void TestImageContracts::workflowsFor_data()
{
    QTest::addColumn<ImageProvider>("provider");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("auto gives all") << ImageProvider::auto_ << QStringList{"w-comfy", "w-openai", "w-any", "w-unknown"};
    QTest::newRow("comfy") << ImageProvider::comfy << QStringList{"w-comfy", "w-any", "w-unknown"};
    QTest::newRow("openai") << ImageProvider::openAI << QStringList{"w-openai", "w-any", "w-unknown"};
    QTest::newRow("codex") << ImageProvider::codex << QStringList{"w-any", "w-unknown"};
}

void TestImageContracts::workflowsFor()
{
    QFETCH(ImageProvider, provider);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(capabilities().workflowsFor(provider)), expected);
}

// Here an unset id is written as an explicit null and default fields are kept, unlike the requests
// below, which leave unset fields out. The unknown id has already become unset on reading, so
// writing null and decoding again still gives an equal value.
void TestImageContracts::providerStatusWithoutIdWritesNull()
{
    const auto caps = capabilities();
    QVERIFY(!caps.providers.at(2).id);  // unknown raw value
    const QByteArray json = JsonEncoder::quorlin().encode(caps.providers.first());
    QCOMPARE(json, QByteArray(R"({"id":null,"name":"Any","available":true,"reason":"","workflows":[]})"));
    QCOMPARE(JsonDecoder::quorlin().decode<ImageCapabilitiesResponse>(JsonEncoder::quorlin().encode(caps)), caps);
}

void TestImageContracts::kinds()
{
    HostAPI::ImageWorkflowInfo info;
    QVERIFY(info.kinds().isEmpty());
    // Matching is exact and unknown texts are skipped without an error: "Low-Light" and "polaroid"
    // drop out, leaving four of six. Repeats are kept, so scene appears twice.
    info.shotKinds = {"scene", "Low-Light", "low-light", "scene", "polaroid", "full-body"};
    QCOMPARE(info.kinds(), (QList<ShotKind>{ShotKind::scene, ShotKind::lowLight, ShotKind::scene, ShotKind::fullBody}));
    QCOMPARE(info.shotKinds.size(), 6);  // the host's texts stay as they came
}

// Only sheet, portrait and full body have an approval field of their own. For the other kinds
// listed the request stays empty and encodes as {}.
void TestImageContracts::approve_data()
{
    QTest::addColumn<ShotKind>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("sheet") << ShotKind::sheet << QByteArray(R"({"approvedSheetImageId":"img1"})");
    QTest::newRow("portrait") << ShotKind::portrait << QByteArray(R"({"approvedPortraitImageId":"img1"})");
    QTest::newRow("full body") << ShotKind::fullBody << QByteArray(R"({"approvedFullBodyImageId":"img1"})");
    QTest::newRow("scene") << ShotKind::scene << QByteArray("{}");
    QTest::newRow("profile") << ShotKind::profile << QByteArray("{}");
    QTest::newRow("upscale") << ShotKind::upscale << QByteArray("{}");
}

void TestImageContracts::approve()
{
    QFETCH(ShotKind, kind);
    QFETCH(QByteArray, json);
    const auto request = HostAPI::UpdateVisualBibleRequest::approve(kind, QStringLiteral("img1"));
    QCOMPARE(JsonEncoder::quorlin().encode(request), json);
    // Ties isEmpty() to the encoded form: it must be true exactly when nothing would be written,
    // so a field added to one but not the other shows up here.
    QCOMPARE(request.isEmpty(), json == "{}");
}

// Unset fields are omitted instead of being sent as null, so a request states only what it
// changes.
void TestImageContracts::requestsLeaveAbsentFieldsOut()
{
    HostAPI::VisualDirectorRequest director;
    QCOMPARE(JsonEncoder::quorlin().encode(director), QByteArray("{}"));
    director.direction = QStringLiteral("Wide shot at dusk.");
    QCOMPARE(JsonEncoder::quorlin().encode(director), QByteArray(R"({"direction":"Wide shot at dusk."})"));
    // The kind and character are set after the direction but written before it: key order is fixed
    // by the encoder, not by the order of assignment.
    director.shotKind = ShotKind::lowLight;
    director.characterID = QStringLiteral("character_ada");
    QCOMPARE(JsonEncoder::quorlin().encode(director),
             QByteArray(R"({"shotKind":"low-light","characterId":"character_ada","direction":"Wide shot at dusk."})"));
    // An unknown shot kind throws in a request, whereas kinds() quietly skips the same text in a
    // workflow.
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, decode<HostAPI::VisualDirectorRequest>(R"({"shotKind":"polaroid"})"));

    HostAPI::GenerateImageRequest image;
    image.turnID = QStringLiteral("turn_1");
    QCOMPARE(JsonEncoder::quorlin().encode(image), QByteArray(R"({"turnId":"turn_1"})"));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, decode<HostAPI::GenerateImageRequest>(R"({"prompt":"x"})"));

    HostAPI::UpdateVisualBibleRequest bible;
    // Set but empty differs from unset: an empty list and an empty text are both written, and the
    // request does not count as empty. That lets a caller clear a field rather than leave it
    // alone.
    bible.props = QList<QString>{};
    bible.referenceImageIDs = QList<QString>{QStringLiteral("img2")};
    bible.canonicalAppearance = QString();
    QCOMPARE(JsonEncoder::quorlin().encode(bible),
             QByteArray(R"({"canonicalAppearance":"","props":[],"referenceImageIds":["img2"]})"));
    QVERIFY(!bible.isEmpty());

    // The redraw flag is a plain value, so false is written too.
    HostAPI::MakePortraitRequest portrait{QStringLiteral("character_ada"), false};
    QCOMPARE(JsonEncoder::quorlin().encode(portrait), QByteArray(R"({"characterId":"character_ada","redraw":false})"));
}

// Portrait answers have no defaults to fall back on: leaving out the pending list, or the version
// of a single portrait, fails the whole answer. An empty version text is still accepted. The JSON
// key "auto" reads into autoPortraits, since auto is a C++ keyword.
void TestImageContracts::portraitsAreStrict()
{
    const auto read = decode<HostAPI::PortraitsResponse>(
        R"({"available":true,"auto":false,"portraits":[{"characterId":"c1","seed":42,"version":"v3"}],"pending":["c2"]})");
    QVERIFY(read.available);
    QVERIFY(!read.autoPortraits);
    QCOMPARE(read.portraits.first().seed, quint64(42));
    QCOMPARE(read.pending, QList<QString>{"c2"});
    QCOMPARE(JsonDecoder::quorlin().decode<HostAPI::PortraitsResponse>(JsonEncoder::quorlin().encode(read)), read);

    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             decode<HostAPI::PortraitsResponse>(R"({"available":true,"auto":false,"portraits":[]})"));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, decode<HostAPI::PortraitsResponse>(
        R"({"available":true,"auto":false,"portraits":[{"characterId":"c1","seed":42}],"pending":[]})"));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, decode<HostAPI::MakePortraitResponse>("{}"));
    QCOMPARE(decode<HostAPI::MakePortraitResponse>(R"({"portrait":{"characterId":"c1","seed":1,"version":""}})").portrait.characterID,
             QStringLiteral("c1"));
}

// A voices answer may leave out anything: {} reads as disabled, with no reason and no voices.
// Elements must still have the right type, as answersFailWholeOnABadElement() shows.
void TestImageContracts::voicesReadTolerantly()
{
    const auto none = decode<HostAPI::VoicesResponse>("{}");
    QVERIFY(!none.enabled);
    QVERIFY(none.reason.isEmpty());
    QVERIFY(none.voices.isEmpty());
    const auto some = decode<HostAPI::VoicesResponse>(R"({"enabled":true,"voices":[{"id":"v1","name":"Harbor"}]})");
    QVERIFY(some.enabled);
    QCOMPARE(some.voices.first().id, QStringLiteral("v1"));
}

// Both keys are written even when empty, and the text goes out unchanged, with its leading and
// trailing spaces intact.
void TestImageContracts::speakRequestAlwaysCarriesBothKeys()
{
    QCOMPARE(JsonEncoder::quorlin().encode(HostAPI::SpeakRequest{}), QByteArray(R"({"text":"","voiceId":""})"));
    QCOMPARE(JsonEncoder::quorlin().encode(HostAPI::SpeakRequest{QStringLiteral("  Hello. "), QStringLiteral("v1")}),
             QByteArray(R"({"text":"  Hello. ","voiceId":"v1"})"));
}

// One bad element, or a value of the wrong type where a list belongs, rejects the answer rather
// than being skipped. A null jobs list is still taken as empty.
void TestImageContracts::answersFailWholeOnABadElement()
{
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, decode<HostAPI::ImageJobsResponse>(R"({"jobs":[{"id":"j1"}]})"));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, decode<HostAPI::VisualDirectorResponse>(R"({"shots":"wide"})"));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, decode<HostAPI::VoicesResponse>(R"({"voices":[3]})"));
    QVERIFY(decode<HostAPI::ImageJobsResponse>(R"({"jobs":null})").jobs.isEmpty());
    // The provider in this answer stays plain text, so an unfamiliar name is kept as sent instead
    // of being mapped to an enum value or refused.
    const auto director = decode<HostAPI::VisualDirectorResponse>(R"({"route":"r","provider":"somewhere"})");
    QCOMPARE(director.provider, QStringLiteral("somewhere"));
}

QTEST_GUILESS_MAIN(TestImageContracts)
#include "tst_imagecontracts.moc"
