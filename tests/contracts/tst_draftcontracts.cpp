/*
 * Checks how the story draft and story creation messages are written to JSON and read back. Small
 * builders in the anonymous namespace make one sample draft, and the tests encode it, alter the
 * record or its JSON, and decode the result. Writing is checked for exact key order and for which
 * optional keys appear, and reading for which gaps are accepted and which raise wire::DecodeError.
 * One data-driven test compares two ways of reading the same integer map. The tests share no
 * mutable state, so each can run alone.
 */
#include "draftcontracts.h"
#include "wiretesting.h"

#include <QTest>

namespace {
// Fills one secret so that a nested list inside a character also goes through encoding and
// decoding.
Domain::CharacterSeed seed(const QString& name)
{
    Domain::CharacterSeed s;
    s.name = name;
    s.secrets = {QStringLiteral("a secret")};
    return s;
}

// The one sample draft behind both createRequest and draftJson. Each list holds at least one
// entry, so a list lost on the way would show up in the equality checks.
HostAPI::DraftPayload payload()
{
    HostAPI::DraftPayload d;
    d.title = QStringLiteral("The Salt Road");
    d.premise = QStringLiteral("A courier carries a letter she must not read.");
    d.openingImage = QStringLiteral("Gulls over a grey harbour.");
    d.worldTheme = QStringLiteral("coastal");
    d.worldSetting = QStringLiteral("harbour-town");
    d.world = QStringLiteral("Port Veil");
    d.tone = QStringLiteral("wistful");
    d.themes = {QStringLiteral("duty"), QStringLiteral("trust")};
    d.protagonist = seed(QStringLiteral("Ada"));
    d.companions = {seed(QStringLiteral("Bram"))};
    return d;
}

// Copies the story fields from payload and then adds the play and image settings. The optionals
// mature, current, gameMode, storyNotes, writer and choices stay unset here, because the key tests
// rely on their absence. autoIllustrate, visualsEnabled and imageWorkflow are not assigned either,
// yet their keys are expected in the output.
HostAPI::CreateStoryRequest createRequest()
{
    const HostAPI::DraftPayload d = payload();
    HostAPI::CreateStoryRequest r;
    r.title = d.title;
    r.premise = d.premise;
    r.openingImage = d.openingImage;
    r.worldTheme = d.worldTheme;
    r.worldSetting = d.worldSetting;
    r.world = d.world;
    r.tone = d.tone;
    r.themes = d.themes;
    r.protagonist = d.protagonist;
    r.companions = d.companions;
    r.perspective = Domain::Perspective::second;
    r.rules = Domain::RulesMode::gentle;
    r.quality = Domain::QualityMode::studio;
    r.responseWords = 220;
    r.imageStyle = QStringLiteral("ink");
    r.expression = Domain::Expression::restrained;
    r.imageFrequency = Domain::ImageFrequency::sparse;
    r.imageProvider = Domain::ImageProvider::grokImagine;
    r.agency = QStringLiteral("balanced");
    return r;
}

// The order matters as much as the names: QCOMPARE on string lists compares position by position,
// so a key that moves fails the test just as a missing one does.
const QStringList requiredCreateKeys = {
    "title", "premise", "openingImage", "worldTheme", "worldSetting", "world", "tone", "themes",
    "protagonist", "companions", "perspective", "rules", "quality", "responseWords", "imageStyle",
    "autoIllustrate", "expression", "visualsEnabled", "imageFrequency", "imageProvider", "imageWorkflow", "agency"};

QByteArray draftJson()
{
    return JsonEncoder::quorlin().encode(payload());
}
} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestDraftContracts : public QObject {
    Q_OBJECT
private slots:
    void createStoryWritesTheRequiredKeysOnly();
    void createStoryWritesSetOptionalsInOrder();
    void everyRecordReadsBackEqual();
    void generateRequestWritesControlsAsAnObject();
    void generateResponseReadsTolerantly();
    void controlsReadTheSameFromTokens_data();
    void controlsReadTheSameFromTokens();
    void generateResponseFailsOnAnIncompleteDraft_data();
    void generateResponseFailsOnAnIncompleteDraft();
    void worldThemesReadTolerantly();
    void settingByIdIsExactAndFirst();
    void draftFieldsAndControls();
};

void TestDraftContracts::createStoryWritesTheRequiredKeysOnly()
{
    const QByteArray json = JsonEncoder::quorlin().encode(createRequest());
    QCOMPARE(keysOf(json), requiredCreateKeys);
    QVERIFY(json.contains("\"imageProvider\":\"grok-imagine\""));
    // An unset optional has to be left out altogether, not written as a null value.
    QVERIFY(!json.contains("null"));
}

void TestDraftContracts::createStoryWritesSetOptionalsInOrder()
{
    HostAPI::CreateStoryRequest r = createRequest();
    // False is a set value, so the key must appear; leaving it out would make "no" look the same
    // as "not stated".
    r.choices = false;
    QByteArray json = JsonEncoder::quorlin().encode(r);
    QCOMPARE(keysOf(json), requiredCreateKeys + QStringList{"choices"});
    QVERIFY(json.contains("\"choices\":false"));

    r.mature = false;
    // A null QString assigned here still counts as set and is written as an empty string. The
    // read-back below compares equal because Qt treats null and empty strings as equal.
    r.current = QString();
    r.gameMode = QStringLiteral("tabletop");
    r.storyNotes = QStringLiteral("Keep it kind.");
    r.writer = QStringLiteral("quill");
    json = JsonEncoder::quorlin().encode(r);
    QStringList expected = requiredCreateKeys;
    // mature belongs in the middle of the record: quality sits at index 12, so mature takes 12 and
    // quality moves to 13.
    expected.insert(expected.indexOf("quality"), "mature");
    // choices was assigned first but is expected last, since the output follows the record's own
    // key order and not the order of assignment.
    expected += QStringList{"current", "gameMode", "storyNotes", "writer", "choices"};
    QCOMPARE(keysOf(json), expected);
    QVERIFY(json.contains("\"current\":\"\""));
    QCOMPARE(JsonDecoder::quorlin().decode<HostAPI::CreateStoryRequest>(json), r);
}

void TestDraftContracts::everyRecordReadsBackEqual()
{
    const auto create = createRequest();
    QCOMPARE(JsonDecoder::quorlin().decode<HostAPI::CreateStoryRequest>(JsonEncoder::quorlin().encode(create)), create);

    HostAPI::DraftGenerateRequest generate;
    generate.draft = payload();
    generate.fields = {QStringLiteral("title"), QStringLiteral("protagonist.name")};
    generate.lockedFields = {QStringLiteral("world")};
    generate.direction = QStringLiteral("Darker, please.");
    generate.genres = {QStringLiteral("mystery")};
    // One scale below zero and one above, so the sign has to survive the trip as well.
    generate.controls = {{QStringLiteral("hopefulBleak"), -2}, {QStringLiteral("quietVolatile"), 3}};
    generate.romance = Domain::RomanceWeight::background;
    QCOMPARE(JsonDecoder::quorlin().decode<HostAPI::DraftGenerateRequest>(JsonEncoder::quorlin().encode(generate)), generate);

    HostAPI::DraftGenerateResponse answer;
    answer.draft = payload();
    answer.route = QStringLiteral("drafts");
    // The optional must hold a value before the arrow on the next line may be used.
    answer.usage = Domain::ModelUsage{};
    answer.usage->inputTokens = 12;
    answer.suggestedCompanions = {seed(QStringLiteral("Cora"))};
    QCOMPARE(JsonDecoder::quorlin().decode<HostAPI::DraftGenerateResponse>(JsonEncoder::quorlin().encode(answer)), answer);

    HostAPI::WorldThemesResponse themes;
    HostAPI::WorldTheme theme;
    theme.id = QStringLiteral("coastal");
    theme.settings = {HostAPI::WorldSetting{QStringLiteral("harbour"), QStringLiteral("Harbour"), {}, {QStringLiteral("tides")}, {}}};
    theme.sparks = {QStringLiteral("A lighthouse goes dark.")};
    themes.themes = {theme};
    QCOMPARE(JsonDecoder::quorlin().decode<HostAPI::WorldThemesResponse>(JsonEncoder::quorlin().encode(themes)), themes);
    // Guards the comparisons above: if equality were true for any two records, they would pass
    // without proving anything.
    QVERIFY(!(JsonDecoder::quorlin().decode<HostAPI::DraftGenerateRequest>(JsonEncoder::quorlin().encode(generate))
              == HostAPI::DraftGenerateRequest{}));
}

void TestDraftContracts::generateRequestWritesControlsAsAnObject()
{
    HostAPI::DraftGenerateRequest generate;
    generate.draft = payload();
    // Gives each control its enum value minus 2, so five cases numbered 0 to 4 become -2 to 2. The
    // checks below expect groundedFantasy at -2 and quietVolatile at 2.
    for (HostAPI::DraftControl control : wire::allCases<HostAPI::DraftControl>())
        generate.controls.insert(HostAPI::id(control), qint64(int(control)) - 2);
    const QByteArray json = JsonEncoder::quorlin().encode(generate);
    // fields, lockedFields, direction and genres were never filled, yet their keys are written;
    // empty is not the same as unset here.
    QCOMPARE(keysOf(json), (QStringList{"draft", "fields", "lockedFields", "direction", "genres", "controls", "romance"}));
    const auto controls = wire::Json::parse(json.toStdString()).at("controls");
    QVERIFY(controls.is_object());
    QCOMPARE(int(controls.size()), 5);
    QCOMPARE(controls.at("groundedFantasy").get<int>(), -2);
    QCOMPARE(controls.at("quietVolatile").get<int>(), 2);
    QVERIFY(json.contains("\"romance\":\"none\""));
    // A number inside quotes is refused, not converted.
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, JsonDecoder::quorlin().decode<QMap<QString, qint64>>(QByteArray(R"({"a":"1"})")));
}

void TestDraftContracts::generateResponseReadsTolerantly()
{
    // Only the draft is given; the other members must fall back to empty or unset.
    auto answer = JsonDecoder::quorlin().decode<HostAPI::DraftGenerateResponse>("{\"draft\":" + draftJson() + "}");
    QCOMPARE(answer.draft, payload());
    QVERIFY(answer.route.isEmpty() && answer.provider.isEmpty() && answer.model.isEmpty());
    QVERIFY(!answer.usage);
    QVERIFY(answer.suggestedCompanions.isEmpty());

    // An explicit null must read the same as a missing key, for the optional usage and for the
    // plain string route.
    answer = JsonDecoder::quorlin().decode<HostAPI::DraftGenerateResponse>("{\"draft\":" + draftJson()
                                                                           + ",\"usage\":null,\"route\":null}");
    QVERIFY(!answer.usage);
    // The draft itself has no fallback, so an answer without it fails.
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, JsonDecoder::quorlin().decode<HostAPI::DraftGenerateResponse>(QByteArray("{}")));
}

// The tone scales are read straight from the document's tokens (a draft's
// recovery copy holds them, and a copy that could not be read so was read
// twice); a value the tokens cannot give is left to the built document.
void TestDraftContracts::controlsReadTheSameFromTokens_data()
{
    QTest::addColumn<QByteArray>("json");
    // Says whether the token path alone can give the value. False does not mean that decoding must
    // fail, only that the built document decides.
    QTest::addColumn<bool>("fromTokens");
    QTest::newRow("two scales") << QByteArray(R"({"hopefulBleak":-2,"quietVolatile":3})") << true;
    QTest::newRow("none") << QByteArray("{}") << true;
    // A repeated key is no error: the map ends with a = 2, and both paths have to agree on that.
    QTest::newRow("a scale twice, the last kept") << QByteArray(R"({"a":1,"a":2})") << true;
    // These are the two ends of the signed 64-bit range, so neither may overflow or be passed on
    // to the built document.
    QTest::newRow("the widest integers") << QByteArray(R"({"a":9223372036854775807,"b":-9223372036854775808})") << true;
    // One more than the largest signed 64-bit value, so the tokens cannot give it as a qint64.
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"a":9223372036854775808})") << false;
    QTest::newRow("a fraction") << QByteArray(R"({"a":1.5})") << false;
    QTest::newRow("a null scale") << QByteArray(R"({"a":null})") << false;
    QTest::newRow("a text scale") << QByteArray(R"({"a":"1"})") << false;
    QTest::newRow("a list") << QByteArray("[1]") << false;
}

// Reads each row three ways: through the built document as the reference, straight from the
// tokens, and through the public decoder. The token path may decline a value but may not give a
// different one, and the decoder has to match the reference in its value or in its error message.
void TestDraftContracts::controlsReadTheSameFromTokens()
{
    using Controls = QMap<QString, qint64>;
    QFETCH(QByteArray, json);
    QFETCH(bool, fromTokens);
    // The reference read fills one of these two: built on success, failure on a DecodeError.
    std::optional<Controls> built;
    std::optional<wire::DecodeError> failure;
    try {
        built = wire::read<Controls>(wire::parse(json));
    } catch (const wire::DecodeError& e) {
        failure = e;
    }
    wire::detail::TokenReader tokens(json);
    bool streamed = true;
    try {
        const Controls read = wire::detail::stream<Controls>(tokens, tokens.next());
        // QVERIFY leaves the function when it fails, so built is not dereferenced while empty. It
        // also fails a row that the tokens accept but the built document refuses.
        QVERIFY(built);
        QCOMPARE(read, *built);
    } catch (const wire::detail::NotStreamable&) {
        // Declining is a normal outcome here; the comparison below decides whether this row was
        // meant to decline.
        streamed = false;
    }
    QCOMPARE(streamed, fromTokens);
    try {
        const Controls decoded = JsonDecoder::quorlin().decode<Controls>(json);
        QVERIFY2(built, "decoded what the built document refused");
        QCOMPARE(decoded, *built);
    } catch (const wire::DecodeError& e) {
        // A refusal must come from the same cause: the reference has to have failed too, with the
        // same message.
        QVERIFY(failure);
        QCOMPARE(e.message(), failure->message());
    }
}

void TestDraftContracts::generateResponseFailsOnAnIncompleteDraft_data()
{
    QTest::addColumn<QByteArray>("key");
    // Chooses between setting the key to null and removing it; either one must make the whole
    // answer fail.
    QTest::addColumn<bool>("nullInstead");
    QTest::newRow("no openingImage") << QByteArray("openingImage") << false;
    QTest::newRow("null themes") << QByteArray("themes") << true;
    QTest::newRow("no protagonist") << QByteArray("protagonist") << false;
    QTest::newRow("null companions") << QByteArray("companions") << true;
}

void TestDraftContracts::generateResponseFailsOnAnIncompleteDraft()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, nullInstead);
    // Starts from a complete draft and spoils a single key, so the failure can be put down to that
    // key.
    auto draft = wire::Json::parse(draftJson().toStdString());
    if (nullInstead)
        draft[key.toStdString()] = nullptr;
    else
        draft.erase(key.toStdString());
    const QByteArray json = "{\"draft\":" + QByteArray::fromStdString(draft.dump()) + "}";
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, JsonDecoder::quorlin().decode<HostAPI::DraftGenerateResponse>(json));
}

// Missing and null lists read as empty, and a theme needs no more than an id. A value of the wrong
// type is still an error, as the settings string at the end shows.
void TestDraftContracts::worldThemesReadTolerantly()
{
    QVERIFY(JsonDecoder::quorlin().decode<HostAPI::WorldThemesResponse>(QByteArray("{}")).themes.isEmpty());
    QVERIFY(JsonDecoder::quorlin().decode<HostAPI::WorldThemesResponse>(QByteArray(R"({"themes":null})")).themes.isEmpty());
    const auto bare = JsonDecoder::quorlin().decode<HostAPI::WorldThemesResponse>(QByteArray(R"({"themes":[{"id":"x"}]})"));
    QCOMPARE(bare.themes.size(), 1);
    QCOMPARE(bare.themes.first().id, QStringLiteral("x"));
    QVERIFY(bare.themes.first().label.isEmpty() && bare.themes.first().imageStyle.isEmpty());
    QVERIFY(bare.themes.first().settings.isEmpty() && bare.themes.first().tones.isEmpty());
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, JsonDecoder::quorlin().decode<HostAPI::WorldThemesResponse>(
                                                    QByteArray(R"({"themes":[{"id":"x","settings":"harbour"}]})")));
}

// Two settings share the id "a", and the lookup must give the one listed first. Case counts, so
// "A" finds nothing, and neither does an empty id or a theme without settings.
void TestDraftContracts::settingByIdIsExactAndFirst()
{
    HostAPI::WorldTheme theme;
    QVERIFY(!theme.setting(QStringLiteral("a")));
    HostAPI::WorldSetting first{QStringLiteral("a"), QStringLiteral("First"), {}, {}, {}};
    HostAPI::WorldSetting second{QStringLiteral("a"), QStringLiteral("Second"), {}, {}, {}};
    theme.settings = {first, second};
    QCOMPARE(theme.setting(QStringLiteral("a"))->label, QStringLiteral("First"));
    QVERIFY(!theme.setting(QStringLiteral("A")));
    QVERIFY(!theme.setting(QString()));
}

void TestDraftContracts::draftFieldsAndControls()
{
    const auto fields = wire::allCases<HostAPI::DraftField>();
    // Pins the number of fields along with the first and last, so adding or reordering cases at
    // the ends has to be matched here.
    QCOMPARE(fields.size(), 16);
    QCOMPARE(fields.first(), HostAPI::DraftField::title);
    QCOMPARE(fields.last(), HostAPI::DraftField::companions);
    // The id used in JSON has a dot and differs from the enumerator's name. The decoding checks
    // below accept "protagonist.name" and refuse "protagonistName".
    QCOMPARE(HostAPI::id(HostAPI::DraftField::protagonistName), QStringLiteral("protagonist.name"));
    QCOMPARE(HostAPI::label(HostAPI::DraftField::premise), QStringLiteral("Story idea"));
    QCOMPARE(HostAPI::label(HostAPI::DraftField::world), QStringLiteral("Place"));
    QCOMPARE(HostAPI::label(HostAPI::DraftField::protagonistDesire), QStringLiteral("Wants"));
    QCOMPARE(HostAPI::label(HostAPI::DraftField::protagonistFear), QStringLiteral("Fears"));
    QCOMPARE(HostAPI::label(HostAPI::DraftField::openingImage), QStringLiteral("Opening image"));
    // Catches a field that was added without a label, beyond the few labels spelled out above.
    for (auto field : fields)
        QVERIFY(!HostAPI::label(field).isEmpty());

    QCOMPARE(JsonDecoder::quorlin().decode<HostAPI::DraftField>(QByteArray("\"protagonist.name\"")),
             HostAPI::DraftField::protagonistName);
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<HostAPI::DraftField>(QByteArray("\"protagonistName\"")));
    QCOMPARE(wire::allCases<HostAPI::DraftControl>().size(), 5);
    QCOMPARE(HostAPI::id(HostAPI::DraftControl::familiarStrange), QStringLiteral("familiarStrange"));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<HostAPI::DraftControl>(QByteArray("\"Calm\"")));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDraftContracts)
#include "tst_draftcontracts.moc"
