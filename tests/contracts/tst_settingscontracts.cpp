/*
 * Checks how two request records, one for settings and one for cast changes, turn into JSON and
 * back. The tables pair a request with the exact text or key order expected; the test functions
 * encode it, compare, then decode the text again and require an equal record. Absent and empty are
 * kept apart: an unset field writes no key, while a false, zero or empty value that was set does.
 * The remaining cases feed hand-written JSON to the decoder to pin what it refuses and what it
 * skips.
 */
#include "settingscontracts.h"
#include "wiretesting.h"

#include <QTest>

using HostAPI::UpdateCastRequest;
using HostAPI::UpdateSettingsRequest;

namespace {
// Sets a value in all 23 fields, so it serves as the full row of isEmpty and as the source of the
// complete key list. A field added to the record needs a value here, or the key-order test cannot
// see it.
UpdateSettingsRequest everything()
{
    UpdateSettingsRequest r;
    r.perspective = Domain::Perspective::third;
    r.agency = QStringLiteral("high");
    r.writer = QStringLiteral("quill");
    r.rules = Domain::RulesMode::strict;
    r.mature = false;
    r.quality = Domain::QualityMode::studio;
    r.responseWords = 300;
    r.imageStyle = QStringLiteral("ink");
    r.autoIllustrate = true;
    r.expression = Domain::Expression::explicit_;
    r.visualsEnabled = true;
    r.imageFrequency = Domain::ImageFrequency::lavish;
    r.imageProvider = Domain::ImageProvider::comfy;
    r.imageWorkflow = QStringLiteral("flux");
    r.voiceEnabled = true;
    r.narratorVoiceID = QStringLiteral("v1");
    r.characterVoices = QMap<QString, QString>{{QStringLiteral("character_ada"), QStringLiteral("v2")}};
    r.autoNarrate = false;
    r.autoPortraits = true;
    r.choices = true;
    r.storyNotes = QStringLiteral("Notes");
    r.current = QStringLiteral("Find the key.");
    r.gameMode = QStringLiteral("tabletop");
    return r;
}
} // namespace

class TestSettingsContracts : public QObject {
    Q_OBJECT
private slots:
    void isEmpty_data();
    void isEmpty();
    void settingsWriteOnlyPresentKeys_data();
    void settingsWriteOnlyPresentKeys();
    void settingsWriteAll23KeysInOrder();
    void settingsDecodeStrictlyButOptionally();
    void castRequests_data();
    void castRequests();
    void castTargetIsRequiredAndClosed();
};

void TestSettingsContracts::isEmpty_data()
{
    QTest::addColumn<UpdateSettingsRequest>("request");
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing set") << UpdateSettingsRequest{} << true;
    UpdateSettingsRequest r;
    // A null QString assigned to the field still counts as set, so the request is not empty; the
    // rows below say the same of false, 0 and an empty map.
    r.storyNotes = QString();
    QTest::newRow("empty notes") << r << false;
    r = {};
    r.mature = false;
    QTest::newRow("false flag") << r << false;
    r = {};
    r.responseWords = 0;
    QTest::newRow("zero words") << r << false;
    r = {};
    r.characterVoices = QMap<QString, QString>{};
    QTest::newRow("empty map") << r << false;
    r = {};
    // Together with the perspective row this covers both ends of the key order, where a check that
    // misses the first or last field would show.
    r.gameMode = QStringLiteral("x");
    QTest::newRow("last field") << r << false;
    r = {};
    r.perspective = Domain::Perspective::first;
    QTest::newRow("first field") << r << false;
    QTest::newRow("everything") << everything() << false;
}

void TestSettingsContracts::isEmpty()
{
    QFETCH(UpdateSettingsRequest, request);
    QFETCH(bool, empty);
    QCOMPARE(request.isEmpty(), empty);
}

void TestSettingsContracts::settingsWriteOnlyPresentKeys_data()
{
    QTest::addColumn<UpdateSettingsRequest>("request");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("nothing") << UpdateSettingsRequest{} << QByteArray("{}");
    UpdateSettingsRequest r;
    // Present but empty, so the key is written with "" and not dropped.
    r.storyNotes = QString();
    QTest::newRow("empty notes") << r << QByteArray(R"({"storyNotes":""})");
    r = {};
    // The member ends in ID but the JSON key ends in Id.
    r.narratorVoiceID = QStringLiteral("v9");
    QTest::newRow("narrator voice key") << r << QByteArray(R"({"narratorVoiceId":"v9"})");
    r = {};
    r.mature = false;
    QTest::newRow("mature false") << r << QByteArray(R"({"mature":false})");
    r = {};
    r.imageProvider = Domain::ImageProvider::grokImagine;
    QTest::newRow("grok runner") << r << QByteArray(R"({"imageProvider":"grok-imagine"})");
    r = {};
    r.characterVoices = QMap<QString, QString>{};
    QTest::newRow("empty voices map") << r << QByteArray(R"({"characterVoices":{}})");
    r = {};
    r.current = QStringLiteral("Escape the city.");
    QTest::newRow("direction page") << r << QByteArray(R"({"current":"Escape the city."})");
}

void TestSettingsContracts::settingsWriteOnlyPresentKeys()
{
    QFETCH(UpdateSettingsRequest, request);
    QFETCH(QByteArray, json);
    QCOMPARE(JsonEncoder::quorlin().encode(request), json);
    // Decoding must restore presence as well as value: {"storyNotes":""} gives a set, empty field
    // and {} an unset one.
    QCOMPARE(JsonDecoder::quorlin().decode<UpdateSettingsRequest>(json), request);
}

void TestSettingsContracts::settingsWriteAll23KeysInOrder()
{
    const QByteArray json = JsonEncoder::quorlin().encode(everything());
    const QStringList expected = {"perspective", "agency", "writer", "rules", "mature", "quality",
                                  "responseWords", "imageStyle", "autoIllustrate", "expression",
                                  "visualsEnabled", "imageFrequency", "imageProvider", "imageWorkflow",
                                  "voiceEnabled", "narratorVoiceId", "characterVoices", "autoNarrate",
                                  "autoPortraits", "choices", "storyNotes", "current", "gameMode"};
    // Both sides are lists, so the comparison fails on a changed order as well as on a missing or
    // extra key.
    QCOMPARE(keysOf(json), expected);
    QVERIFY(json.contains(R"("characterVoices":{"character_ada":"v2"})"));
    // The C++ case is explicit_ because explicit is a keyword; the underscore stays out of the
    // JSON.
    QVERIFY(json.contains(R"("expression":"explicit")"));
    QCOMPARE(JsonDecoder::quorlin().decode<UpdateSettingsRequest>(json), everything());
}

void TestSettingsContracts::settingsDecodeStrictlyButOptionally()
{
    // A null flag reads as unset and an unknown key is skipped, which leaves a request with
    // nothing in it.
    const auto r = JsonDecoder::quorlin().decode<UpdateSettingsRequest>(QByteArray(R"({"mature":null,"other":1})"));
    QVERIFY(r.isEmpty());
    // A key present with the wrong type, or with text outside the enumeration, fails the whole
    // decode instead of leaving that field unset.
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<UpdateSettingsRequest>(QByteArray(R"({"mature":"yes"})")));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<UpdateSettingsRequest>(QByteArray(R"({"rules":"loose"})")));
}

void TestSettingsContracts::castRequests_data()
{
    QTest::addColumn<UpdateCastRequest>("request");
    QTest::addColumn<QStringList>("keys");
    Domain::CharacterSeed bram;
    bram.name = QStringLiteral("Bram");

    UpdateCastRequest add;
    add.expectedRevision = 7;
    add.target = UpdateCastRequest::Target::companion;
    add.character = bram;
    QTest::newRow("add a companion") << add << QStringList{"expectedRevision", "target", "character"};

    UpdateCastRequest remove;
    remove.expectedRevision = 7;
    remove.target = UpdateCastRequest::Target::companion;
    // Indexes count from zero, so 1 is the second companion.
    remove.index = 1;
    remove.remove = true;
    QTest::newRow("remove the second companion") << remove << QStringList{"expectedRevision", "target", "index", "remove"};

    UpdateCastRequest protagonist;
    protagonist.target = UpdateCastRequest::Target::protagonist;
    protagonist.character = bram;
    QTest::newRow("protagonist without a story") << protagonist << QStringList{"target", "character"};

    UpdateCastRequest other;
    other.expectedRevision = 3;
    other.target = UpdateCastRequest::Target::other;
    // Index 0 is a set value and must be written; treating zero as absent would lose the key.
    other.index = 0;
    other.character = bram;
    other.character->storytellerID = QStringLiteral("character_bram");
    QTest::newRow("rewrite another character") << other << QStringList{"expectedRevision", "target", "index", "character"};
}

void TestSettingsContracts::castRequests()
{
    QFETCH(UpdateCastRequest, request);
    QFETCH(QStringList, keys);
    const QByteArray json = JsonEncoder::quorlin().encode(request);
    QCOMPARE(keysOf(json), keys);
    // The search covers the nested character too, so its unset fields may not be written as null
    // either.
    QVERIFY(!json.contains("null"));
    QCOMPARE(JsonDecoder::quorlin().decode<UpdateCastRequest>(json), request);
    if (request.remove) {
        QVERIFY(json.contains(R"("target":"companion","index":1,"remove":true)"));
    }
}

// An unknown, missing or null target fails, whereas a null index reads as absent and an unknown
// key is skipped. An index given as text fails even though the target beside it is valid.
void TestSettingsContracts::castTargetIsRequiredAndClosed()
{
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<UpdateCastRequest>(QByteArray(R"({"target":"narrator"})")));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, JsonDecoder::quorlin().decode<UpdateCastRequest>(QByteArray("{}")));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<UpdateCastRequest>(QByteArray(R"({"target":null})")));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<UpdateCastRequest>(QByteArray(R"({"target":"other","index":"1"})")));
    const auto r = JsonDecoder::quorlin().decode<UpdateCastRequest>(QByteArray(R"({"target":"other","index":null,"x":1})"));
    QCOMPARE(r.target, UpdateCastRequest::Target::other);
    QVERIFY(!r.index);
}

// Runs under a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestSettingsContracts)
#include "tst_settingscontracts.moc"
