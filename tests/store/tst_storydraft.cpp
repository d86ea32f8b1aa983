/*
 * Checks how a StoryDraft reacts to edits, world choices, locks, companions and host answers, and
 * what it sends out as a create-story request or a generate request. Each test builds its own
 * draft over one voice library that is loaded before the first test, so draft state does not carry
 * over between tests. The merge tests set up a draft, sometimes change it as a reader would while
 * the host works, then merge a hand-built answer and check which side won. Exact strings, JSON
 * bytes and signal counts are compared, so a changed default or trimming rule shows up here.
 */
#include "drafting/bundledlibrary.h"
#include "drafting/sparklibrary.h"
#include "drafting/storydraft.h"
#include "voicefile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using HostAPI::DraftField;

namespace {
// An empty style becomes the id plus "-style", so theme("moor", ...) carries "moor-style". The
// order of the settings is kept, and it matters because the draft falls back to the first one.
HostAPI::WorldTheme theme(const QString& id, const QStringList& settings, const QString& style = {})
{
    HostAPI::WorldTheme t;
    t.id = id;
    t.imageStyle = style.isEmpty() ? id + QStringLiteral("-style") : style;
    for (const QString& s : settings) {
        HostAPI::WorldSetting setting;
        setting.id = s;
        t.settings.append(setting);
    }
    return t;
}

// Every field but the name keeps its default. Suggestion lists are compared as whole seeds, so a
// seed built here equals another one with the same name and nothing else set.
Domain::CharacterSeed named(const QString& name)
{
    Domain::CharacterSeed s;
    s.name = name;
    return s;
}

// The callback runs before this returns, so it may capture the caller's locals by reference. It
// reaches just the draft part of the answer; a test that needs suggestions, a route or a model
// sets them on the returned value.
HostAPI::DraftGenerateResponse answerWith(const std::function<void(HostAPI::DraftPayload&)>& fill)
{
    HostAPI::DraftGenerateResponse a;
    fill(a.draft);
    return a;
}

// Keeps the order of the list, so one comparison checks the names, their number and their
// positions.
QStringList namesOf(const QList<StoryDraft::Character>& characters)
{
    QStringList out;
    for (const auto& c : characters)
        out << c->name();
    return out;
}
} // namespace

// Qt Test runs the private slots as tests in the order of declaration. A slot whose name ends in
// _data is not a test itself: it fills the table for the slot of the same name, which then runs
// once per row.
class TestStoryDraft : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first, while the temporary directory still exists.
    BundledLibrary m_voices;

private slots:
    // Qt Test calls this once before the first test. Tests that toggle the "herald" archetype rely
    // on it: requestFields expects the cadence "rolling" to come out of these voices.
    void initTestCase()
    {
        loadVoices(m_voices, m_dir, heraldVoices);
    }

    // ---- editing ----

    void remaining_data()
    {
        QTest::addColumn<QString>("premise");
        QTest::addColumn<QString>("pronouns");
        QTest::addColumn<bool>("perspective");
        QTest::addColumn<QString>("expected");
        // Both the premise and the pronouns are missing here, yet the premise is what gets
        // reported: one gap is named at a time, and the premise comes first.
        QTest::newRow("fresh") << "" << "" << true << "Add a story idea.";
        // White space counts as blank, for the premise here and for the pronouns in the next row.
        QTest::newRow("premise of spaces") << "  \n" << "she/her" << true << "Add a story idea.";
        QTest::newRow("no pronouns") << "An idea" << " " << true << "Choose pronouns.";
        QTest::newRow("ready") << "An idea" << "she/her" << true << "";
        QTest::newRow("no perspective") << "An idea" << "she/her" << false << "Choose a perspective.";
    }
    void remaining()
    {
        QFETCH(QString, premise);
        QFETCH(QString, pronouns);
        QFETCH(bool, perspective);
        QFETCH(QString, expected);
        StoryDraft draft(m_voices);
        draft.setPremise(premise);
        draft.protagonist()->setPronouns(pronouns);
        // A new draft already has a perspective, so this gap has to be made by clearing it.
        if (!perspective)
            draft.setPerspective(std::nullopt);
        // No value means that nothing is left to do; it is mapped to an empty string to match the
        // "ready" row.
        QCOMPARE(draft.remaining().value_or(QString()), expected);
    }

    void adoptWorlds_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expectedTheme");
        QTest::addColumn<QString>("expectedSetting");
        QTest::addColumn<QString>("expectedStyle");
        // The first theme in the list is "moor" and its first setting is "fen", so a draft with
        // nothing chosen ends on that pair and takes the style of the theme.
        QTest::newRow("empty theme picks the first") << "" << "" << "moor" << "fen" << "moor-style";
        QTest::newRow("unknown theme picks the first") << "gone" << "x" << "moor" << "fen" << "moor-style";
        // The theme is replaced but the setting is checked against the new theme: "heath" belongs
        // to "moor", so it stays instead of falling back to "fen".
        QTest::newRow("setting of the theme kept") << "" << "heath" << "moor" << "heath" << "moor-style";
        // "fen" is a setting of "moor" and not of "city", so the kept theme "city" replaces it
        // with its own first setting, "docks".
        QTest::newRow("matching theme, unknown setting") << "city" << "fen" << "city" << "docks" << "city-style";
        // A theme may have no settings. The old setting must then be cleared, as it would name
        // something the theme does not offer.
        QTest::newRow("theme without settings") << "void" << "fen" << "void" << "" << "void-style";
    }
    void adoptWorlds()
    {
        QFETCH(QString, theme);
        QFETCH(QString, setting);
        QFETCH(QString, expectedTheme);
        QFETCH(QString, expectedSetting);
        QFETCH(QString, expectedStyle);
        StoryDraft draft(m_voices);
        draft.setWorldTheme(theme);
        draft.setWorldSetting(setting);
        // The leading :: is needed because the local QString named theme hides the helper
        // function. The list type is spelled out because adopt also takes a companion seed.
        draft.adopt(QList<HostAPI::WorldTheme>{::theme(QStringLiteral("moor"), {"fen", "heath"}),
                                               ::theme(QStringLiteral("city"), {"docks"}),
                                               ::theme(QStringLiteral("void"), {})});
        QCOMPARE(draft.worldTheme(), expectedTheme);
        QCOMPARE(draft.worldSetting(), expectedSetting);
        QCOMPARE(draft.worldImageStyle(), expectedStyle);
    }

    void adoptNoWorldsChangesNothing()
    {
        StoryDraft draft(m_voices);
        draft.setWorldTheme(QStringLiteral("t"));
        draft.setWorldSetting(QStringLiteral("s"));
        draft.setWorldImageStyle(QStringLiteral("ink"));
        // An empty list offers nothing to fall back to, so theme, setting and style all stay, even
        // though "t" and "s" match no known world.
        draft.adopt(QList<HostAPI::WorldTheme>{});
        QCOMPARE(draft.worldTheme(), QStringLiteral("t"));
        QCOMPARE(draft.worldSetting(), QStringLiteral("s"));
        QCOMPARE(draft.worldImageStyle(), QStringLiteral("ink"));
    }

    void chooseTheme()
    {
        StoryDraft draft(m_voices);
        const auto moor = theme(QStringLiteral("moor"), {"fen", "heath"});
        draft.choose(moor);
        QCOMPARE(draft.worldSetting(), QStringLiteral("fen"));
        draft.setWorldSetting(QStringLiteral("heath"));
        // Choosing the current theme again keeps a setting that belongs to it. Resetting to the
        // first one would turn "heath" back into "fen".
        draft.choose(moor);
        QCOMPARE(draft.worldSetting(), QStringLiteral("heath"));
        // "heath" is not part of this theme, so the setting moves to "docks". The style comes from
        // the theme's own value, here "noir", and not from its id.
        draft.choose(theme(QStringLiteral("city"), {"docks"}, QStringLiteral("noir")));
        QCOMPARE(draft.worldTheme(), QStringLiteral("city"));
        QCOMPARE(draft.worldSetting(), QStringLiteral("docks"));
        QCOMPARE(draft.worldImageStyle(), QStringLiteral("noir"));
        draft.choose(theme(QStringLiteral("void"), {}));
        QCOMPARE(draft.worldSetting(), QString());
    }

    void locksAndIdeas()
    {
        StoryDraft draft(m_voices);
        QSignalSpy locked(&draft, &StoryDraft::lockedChanged);
        draft.toggleLock(DraftField::title);
        draft.toggleLock(DraftField::title);
        QVERIFY(draft.locked().empty());
        // Locking and unlocking each emit the signal, though the set ends as it began.
        QCOMPARE(locked.count(), 2);
        draft.toggleLock(DraftField::title);
        draft.toggleLock(DraftField::premise);
        draft.toggleLock(DraftField::companions);
        draft.toggleLock(DraftField::protagonistAge);
        // The ids come out in alphabetical order and not in the order of the toggles, which gives
        // requests a stable list. Protagonist fields carry a "protagonist." prefix.
        QCOMPARE(draft.lockedIDs(), (QStringList{"companions", "premise", "protagonist.age", "title"}));

        draft.setPremise(QStringLiteral("Mine"));
        // Applying a spark is the reader's own choice, so it replaces the premise even while that
        // is locked, and it releases that one lock. The text is taken as it is, with its outer
        // spaces.
        draft.apply(Spark{QStringLiteral("lighthouse"), QStringLiteral(" Spaced idea "), false});
        QCOMPARE(draft.premise(), QStringLiteral(" Spaced idea "));
        QCOMPARE(draft.lockedIDs(), (QStringList{"companions", "protagonist.age", "title"}));

        // Unlike a spark, pasted text is trimmed before it becomes the premise.
        draft.usePastedNotes(QStringLiteral("\n\n  Pasted notes\n\n"));
        QCOMPARE(draft.premise(), QStringLiteral("Pasted notes"));
        // Text that is blank after trimming is ignored, so an empty paste cannot wipe the premise.
        draft.usePastedNotes(QStringLiteral(" \n "));
        QCOMPARE(draft.premise(), QStringLiteral("Pasted notes"));
    }

    void companionsAndSuggestions()
    {
        StoryDraft draft(m_voices);
        QSignalSpy companions(&draft, &StoryDraft::companionsChanged);
        draft.addCompanion();
        QCOMPARE(draft.companions().size(), 1);
        // An id that matches no companion changes nothing and emits nothing; the single signal
        // counted below comes from addCompanion.
        draft.removeCompanion(QUuid::createUuid());
        QCOMPARE(draft.companions().size(), 1);
        QCOMPARE(companions.count(), 1);
        draft.removeCompanion(draft.companions().first()->id());
        QVERIFY(draft.companions().isEmpty());

        Domain::CharacterSeed bo = named(QStringLiteral("Bo"));
        bo.pronouns = QStringLiteral("he/him");
        bo.role = QStringLiteral("smith");
        // Shares its name with the first seed but has no pronouns and no role, so it tells
        // matching by name from matching by whole seed.
        Domain::CharacterSeed boAgain = named(QStringLiteral("Bo"));
        draft.setSuggestedCompanions({bo, named(QStringLiteral("Cy")), boAgain});
        // The case differs from "Cy", so nothing matches and all three suggestions stay. Merging
        // companions is looser and does ignore case.
        draft.dismissSuggestion(named(QStringLiteral("cy")));
        QCOMPARE(draft.suggestedCompanions().size(), 3);
        // Adopting adds one companion and drops every suggestion of that name, so both seeds
        // called "Bo" go and "Cy" is left.
        draft.adopt(bo);
        QCOMPARE(draft.suggestedCompanions(), QList<Domain::CharacterSeed>{named(QStringLiteral("Cy"))});
        QCOMPARE(namesOf(draft.companions()), QStringList{"Bo"});
        // The seed said "he/him", but adopting leaves the pronouns blank while it does copy the
        // role.
        QCOMPARE(draft.companions().first()->pronouns(), QString());
        QCOMPARE(draft.companions().first()->role(), QStringLiteral("smith"));
        draft.dismissSuggestion(named(QStringLiteral("Cy")));
        QVERIFY(draft.suggestedCompanions().isEmpty());
    }

    // ---- create-story request ----

    void freshDraftRequest()
    {
        StoryDraft draft(m_voices);
        const QByteArray json = JsonEncoder::quorlin().encode(draft.request());
        const QByteArray voice = R"({"cadence":"","diction":"","figurativeLanguage":"","humor":"","emotionalLeakage":"",)"
                                 R"("conflictStyle":"","physicalTells":[],"signatureMoves":[],"avoid":[],"inventedSampleLines":[]})";
        // The whole encoded text is compared, so this fixes the key order and the defaults as well
        // as the keys. Optional values that are not set, such as current and gameMode, have no key
        // at all, while empty strings and lists are written out.
        const QByteArray expected =
            R"({"title":"","premise":"","openingImage":"","worldTheme":"","worldSetting":"","world":"","tone":"","themes":[],)"
            R"("protagonist":{"name":"","pronouns":"","age":"","role":"","appearance":"","nature":"","history":"","desire":"",)"
            R"("fear":"","secrets":[],"voice":)" + voice + R"(,"archetypes":[],"playerOwned":true,"storytellerId":""},)"
            R"("companions":[],"perspective":"second","rules":"gentle","mature":true,"quality":"immersive","responseWords":500,)"
            R"("imageStyle":"","autoIllustrate":false,"expression":"follow","visualsEnabled":false,"imageFrequency":"cinematic",)"
            R"("imageProvider":"auto","imageWorkflow":"auto","agency":"player","writer":"current","choices":true})";
        QCOMPARE(json, expected);
    }

    void requestFields()
    {
        StoryDraft draft(m_voices);
        draft.setTitle(QStringLiteral("  The Fen \n"));
        draft.setWorldTheme(QStringLiteral(" moor "));
        // Entries are trimmed, blanks are dropped and repeats are found without regard to case.
        // The first spelling wins, so these three become just "Loss".
        draft.setThemes({QStringLiteral("Loss"), QStringLiteral(" loss "), QString()});
        // The world's theme and image style are passed on unchanged, spaces included, while typed
        // text such as the title is trimmed.
        draft.setWorldImageStyle(QStringLiteral(" ink wash "));
        draft.setCurrent(QStringLiteral(" \n"));
        draft.setDirection(QStringLiteral("  Keep it quiet.  "));
        draft.setGameMode(QStringLiteral("tabletop"));
        // An empty writer is a value in its own right: it is sent as "" and must not be dropped
        // like a blank current or an empty game mode.
        draft.setWriter(QString());
        draft.setPerspective(Domain::Perspective::third);
        draft.protagonist()->setPronouns(QStringLiteral(" she/her "));
        draft.protagonist()->toggleArchetype(QStringLiteral("herald"), 2);

        auto r = draft.request();
        QCOMPARE(r.title, QStringLiteral("The Fen"));
        QCOMPARE(r.worldTheme, QStringLiteral(" moor "));
        QCOMPARE(r.themes, QList<QString>{"Loss"});
        QCOMPARE(r.imageStyle, QStringLiteral(" ink wash "));
        QCOMPARE(r.current, std::nullopt);
        QCOMPARE(r.storyNotes, QStringLiteral("Keep it quiet."));
        QCOMPARE(r.gameMode, QStringLiteral("tabletop"));
        QCOMPARE(r.writer, QString());
        QCOMPARE(r.perspective, Domain::Perspective::third);
        QCOMPARE(r.protagonist.pronouns, QStringLiteral("she/her"));
        // No voice was set by hand; the cadence comes from the toggled archetype through the
        // loaded voices.
        QCOMPARE(r.protagonist.voice.cadence, QStringLiteral("rolling"));
        const QByteArray json = JsonEncoder::quorlin().encode(r);
        QVERIFY(json.contains(R"("writer":"")"));
        // Blank text became no value above, so the key itself must be absent and not merely empty.
        QVERIFY(!json.contains(R"("current")"));

        // An image style set on the draft takes precedence over the world's " ink wash ", and it
        // is trimmed where the world's is not.
        draft.setImageStyle(QStringLiteral("  charcoal "));
        // remaining() reports a missing perspective, but a request can still be built and then
        // falls back to second person.
        draft.setPerspective(std::nullopt);
        draft.setGameMode(QString());
        r = draft.request();
        QCOMPARE(r.imageStyle, QStringLiteral("charcoal"));
        QCOMPARE(r.perspective, Domain::Perspective::second);
        QCOMPARE(r.gameMode, std::nullopt);
    }

    void onlyCompanionsWithContentAreSent()
    {
        StoryDraft draft(m_voices);
        // Five companions, one case each. Those at 0, 3 and 4 count as having content, so they
        // arrive in the request at 0, 1 and 2.
        for (int i = 0; i < 5; ++i)
            draft.addCompanion();
        const auto& c = draft.companions();
        c[0]->setName(QStringLiteral("First"));
        c[1]->setPronouns(QStringLiteral("they/them"));  // pronouns and archetype only
        c[1]->toggleArchetype(QStringLiteral("herald"), 2);
        // A name of spaces is blank and does not count as content, so this companion is left out.
        c[2]->setName(QStringLiteral("   "));
        c[3]->setSecrets({QStringLiteral(" ")});  // counts, sent with no secrets
        c[4]->setDesire(QStringLiteral("Last"));

        const auto r = draft.request();
        QCOMPARE(r.companions.size(), 3);
        QCOMPARE(r.companions[0].name, QStringLiteral("First"));
        QCOMPARE(r.companions[1].secrets, QList<QString>{});
        QCOMPARE(r.companions[2].desire, QStringLiteral("Last"));
        for (const auto& seed : r.companions)
            QVERIFY(!seed.playerOwned);
        // The payload for draft generation applies the same filter as the create-story request.
        QCOMPARE(draft.payload().companions.size(), 3);
    }

    // ---- draft generation ----

    void directionText_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both blank") << " " << "\n" << "";
        QTest::newRow("direction only") << "  Slow burn. " << "" << "Slow burn.";
        QTest::newRow("focus only") << "" << " the debt " << "Story focus: the debt";
        // Each part is trimmed before the two are joined with a line break, so the break typed
        // after "Slow burn." does not double. The "Story focus: " label appears only when there is
        // a focus.
        QTest::newRow("both") << " Slow burn.\n" << " the debt" << "Slow burn.\nStory focus: the debt";
    }
    void directionText()
    {
        QFETCH(QString, direction);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        StoryDraft draft(m_voices);
        draft.setDirection(direction);
        draft.setCurrent(current);
        QCOMPARE(draft.generateRequest({}).direction, expected);
    }

    void generateRequest()
    {
        StoryDraft draft(m_voices);
        draft.toggleLock(DraftField::protagonistAge);
        draft.toggleLock(DraftField::premise);
        draft.toggleLock(DraftField::companions);
        draft.setGenres({QStringLiteral("Gothic"), QStringLiteral("gothic "), QString()});
        // The controls are sent under their names, and negative values keep their sign.
        draft.setControls({{HostAPI::DraftControl::hopefulBleak, -3}, {HostAPI::DraftControl::quietVolatile, 2}});
        draft.setRomance(Domain::RomanceWeight::central);
        draft.protagonist()->setPronouns(QStringLiteral("she/her"));
        draft.protagonist()->toggleArchetype(QStringLiteral("herald"), 2);
        draft.addCompanion();
        draft.companions().first()->setPronouns(QStringLiteral("he/him"));  // no content

        // The requested fields keep the caller's order and repeats, so title is listed twice. The
        // locked fields below are sorted instead.
        const auto r = draft.generateRequest({DraftField::title, DraftField::protagonistName, DraftField::title});
        QCOMPARE(r.fields, (QList<QString>{"title", "protagonist.name", "title"}));
        QCOMPARE(r.lockedFields, (QList<QString>{"companions", "premise", "protagonist.age"}));
        QCOMPARE(r.genres, QList<QString>{"Gothic"});
        QCOMPARE(r.controls, (QMap<QString, qint64>{{"hopefulBleak", -3}, {"quietVolatile", 2}}));
        QCOMPARE(r.romance, Domain::RomanceWeight::central);
        // The host gets no pronouns, no voice and no player ownership for the protagonist, though
        // the create-story request carries all three. The archetype id is still sent.
        QCOMPARE(r.draft.protagonist.pronouns, QString());
        QCOMPARE(r.draft.protagonist.voice, Domain::VoiceProfile{});
        QCOMPARE(r.draft.protagonist.archetypes, QList<QString>{"herald"});
        QVERIFY(!r.draft.protagonist.playerOwned);
        QVERIFY(r.draft.companions.isEmpty());
        // An empty list goes out as empty and is not expanded here; merge reads an empty list as
        // all fields.
        QCOMPARE(draft.generateRequest({}).fields, QList<QString>{});

        const QByteArray json = JsonEncoder::quorlin().encode(r);
        QVERIFY(json.startsWith(R"({"draft":{"title":"","premise":"")"));
        QVERIFY(json.contains(R"("controls":{"hopefulBleak":-3,"quietVolatile":2},"romance":"central"})"));
    }

    // Only fields the reader left as they were sent take the host's answer.
    void mergeKeepsWhatTheReaderChangedWhileTheHostWorked()
    {
        StoryDraft draft(m_voices);
        draft.setTitle(QStringLiteral("Sent title"));
        draft.setThemes({QStringLiteral("sent")});
        draft.protagonist()->setName(QStringLiteral("Sent name"));
        // Taken before the reader's later edits. Merge compares the draft with this snapshot field
        // by field to find out what was changed in the meantime.
        const HostAPI::DraftPayload sent = draft.generateRequest({}).draft;
        draft.setTitle(QStringLiteral("Typed title"));
        draft.protagonist()->setSecrets({QStringLiteral("typed")});
        const auto answer = answerWith([](HostAPI::DraftPayload& d) {
            d.title = QStringLiteral("Host title");
            d.tone = QStringLiteral("Host tone");
            d.themes = {QStringLiteral("host")};
            d.protagonist.name = QStringLiteral("Host name");
            d.protagonist.secrets = {QStringLiteral("host")};
        });
        // No fields are named, so all are open and the snapshot alone decides. The title differs
        // from "Sent title" and stays as typed; the name still equals "Sent name" and takes the
        // host's.
        draft.merge(answer, {}, sent);
        QCOMPARE(draft.title(), QStringLiteral("Typed title"));
        QCOMPARE(draft.tone(), QStringLiteral("Host tone"));
        QCOMPARE(draft.themes(), QList<QString>{"host"});
        QCOMPARE(draft.protagonist()->name(), QStringLiteral("Host name"));
        QCOMPARE(draft.protagonist()->secrets(), QList<QString>{"typed"});
    }

    void mergeHonoursLocksAtMergeTimeAndNeverWritesBlank()
    {
        StoryDraft draft(m_voices);
        draft.setTitle(QStringLiteral("Mine"));
        draft.setTone(QStringLiteral("My tone"));
        draft.setPremise(QStringLiteral("Held idea"));
        draft.setWorldTheme(QStringLiteral("moor"));
        draft.setThemes({QStringLiteral("kept")});
        draft.protagonist()->setPronouns(QStringLiteral("she/her"));
        draft.protagonist()->setSecrets({QStringLiteral("old")});
        const auto fields = QList<DraftField>{DraftField::title, DraftField::premise, DraftField::tone,
                                              DraftField::world, DraftField::protagonistName,
                                              DraftField::protagonistSecrets, DraftField::themes};
        const auto request = draft.generateRequest(fields);
        // Nothing is locked when the request is built, so the premise can be held back below only
        // if merge looks at the locks again.
        QVERIFY(request.lockedFields.isEmpty());
        // The reader locks the premise while the host works.
        draft.toggleLock(DraftField::premise);

        const auto answer = answerWith([](HostAPI::DraftPayload& d) {
            d.title = QStringLiteral("  Host title ");
            d.premise = QStringLiteral("Host idea");
            d.tone = QStringLiteral("   ");
            d.world = QStringLiteral("Not asked? asked");
            // This field is not in the list, and neither are the world theme, age, pronouns, voice
            // and archetypes set below. The host may fill them in, but merge must leave them
            // alone.
            d.openingImage = QStringLiteral("Not asked");
            d.worldTheme = QStringLiteral("city");
            d.themes = {QStringLiteral(" "), QString()};
            d.protagonist.name = QStringLiteral(" Ada ");
            d.protagonist.age = QStringLiteral("40");
            d.protagonist.pronouns = QStringLiteral("he/him");
            d.protagonist.voice.cadence = QStringLiteral("fast");
            d.protagonist.archetypes = {QStringLiteral("fool")};
            d.protagonist.secrets = {QStringLiteral("New"), QStringLiteral("new ")};
        });
        // Without a snapshot there is no check for edits, so "Mine" is replaced although the
        // reader wrote it. The field list, the locks and the rule against blank values still
        // apply.
        draft.merge(answer, fields);

        QCOMPARE(draft.title(), QStringLiteral("Host title"));
        QCOMPARE(draft.premise(), QStringLiteral("Held idea"));
        QCOMPARE(draft.tone(), QStringLiteral("My tone"));
        QCOMPARE(draft.world(), QStringLiteral("Not asked? asked"));
        QCOMPARE(draft.openingImage(), QString());
        QCOMPARE(draft.worldTheme(), QStringLiteral("moor"));
        QCOMPARE(draft.themes(), QList<QString>{"kept"});  // only blank entries: no value, the list stays
        QCOMPARE(draft.protagonist()->name(), QStringLiteral("Ada"));
        QCOMPARE(draft.protagonist()->age(), QString());
        QCOMPARE(draft.protagonist()->pronouns(), QStringLiteral("she/her"));
        QCOMPARE(draft.protagonist()->voice(), Domain::VoiceProfile{});
        QCOMPARE(draft.protagonist()->archetypeIDs(), QList<QString>{});
        // The host's list replaces "old" instead of adding to it, and "new " folds into "New" by
        // the same trimming and case rule as for themes.
        QCOMPARE(draft.protagonist()->secrets(), QList<QString>{"New"});

        // An empty answer list keeps the themes and secrets.
        draft.setThemes({QStringLiteral("kept")});
        draft.merge(answerWith([](HostAPI::DraftPayload&) {}), fields);
        QCOMPARE(draft.themes(), QList<QString>{"kept"});
        QCOMPARE(draft.protagonist()->secrets(), QList<QString>{"New"});
    }

    void mergeWithNoFieldsAsksForAll()
    {
        StoryDraft draft(m_voices);
        draft.toggleLock(DraftField::tone);
        draft.merge(answerWith([](HostAPI::DraftPayload& d) {
                        d.title = QStringLiteral("T");
                        d.tone = QStringLiteral("dark");
                        d.openingImage = QStringLiteral("A door");
                        d.protagonist.fear = QStringLiteral("fire");
                        d.companions = {named(QStringLiteral("Bo"))};
                    }),
                    {});
        QCOMPARE(draft.title(), QStringLiteral("T"));
        // The tone is open like every other field, but its lock still holds, so "dark" is dropped.
        QCOMPARE(draft.tone(), QString());
        QCOMPARE(draft.openingImage(), QStringLiteral("A door"));
        QCOMPARE(draft.protagonist()->fear(), QStringLiteral("fire"));
        QCOMPARE(namesOf(draft.companions()), QStringList{"Bo"});
    }

    void mergeSuggestionsAndGeneration()
    {
        StoryDraft draft(m_voices);
        draft.toggleLock(DraftField::companions);
        auto answer = answerWith([](HostAPI::DraftPayload&) {});
        answer.suggestedCompanions = {named(QStringLiteral("Cy"))};
        answer.route = QStringLiteral("draft-route");
        // Suggestions arrive although companions are locked and only the title was asked for: they
        // are offers beside the draft, not part of its fields.
        draft.merge(answer, {DraftField::title});
        QCOMPARE(draft.suggestedCompanions(), QList<Domain::CharacterSeed>{named(QStringLiteral("Cy"))});
        QCOMPARE(draft.lastGeneration(), (StoryDraft::Generation{QStringLiteral("draft-route"), QString()}));

        // No suggestions clears them, also with companions locked; empty route
        // and model keep the last generation.
        draft.merge(answerWith([](HostAPI::DraftPayload&) {}), {DraftField::companions});
        QVERIFY(draft.suggestedCompanions().isEmpty());
        QCOMPARE(draft.lastGeneration(), (StoryDraft::Generation{QStringLiteral("draft-route"), QString()}));
        answer.route = QStringLiteral("r2");
        answer.model = QStringLiteral("m2");
        draft.merge(answer, {});
        QCOMPARE(draft.lastGeneration(), (StoryDraft::Generation{QStringLiteral("r2"), QStringLiteral("m2")}));
    }

    void mergeCompanions_data()
    {
        QTest::addColumn<QStringList>("current");   // names of the current companions
        QTest::addColumn<QStringList>("incoming");  // names of the seeds
        QTest::addColumn<QStringList>("names");     // names after the merge: the host's, trimmed
        QTest::addColumn<QList<int>>("kept");       // per result: index of the current companion kept, -1 new

        QTest::newRow("name with other case and spaces")
            << QStringList{"x", "Bo"} << QStringList{"  bo "} << QStringList{"bo"} << QList<int>{1};
        // Two current companions share a name, so the name cannot tell them apart. Both lists have
        // two entries, so position decides, and the second companion is renamed from "Bo" to "Cy".
        QTest::newRow("same name twice, counts agree: by position")
            << QStringList{"Bo", "Bo"} << QStringList{"Bo", "Cy"} << QStringList{"Bo", "Cy"} << QList<int>{0, 1};
        // The name is ambiguous again, but two against one rules out matching by position.
        // Guessing could give one character the other's pronouns, so a new companion is made.
        QTest::newRow("same name twice, counts differ: new drafts")
            << QStringList{"Bo", "Bo"} << QStringList{"Bo"} << QStringList{"Bo"} << QList<int>{-1};
        // Only "bo" finds a partner, at index 1. With two against three there is no matching by
        // position, so "Cy" does not take over "Ann" and both other entries are new.
        QTest::newRow("two current, three incoming")
            << QStringList{"Ann", "Bo"} << QStringList{"Cy", "bo", "Di"} << QStringList{"Cy", "bo", "Di"}
            << QList<int>{-1, 1, -1};
        QTest::newRow("empty incoming keeps everyone")
            << QStringList{"Ann", "Bo"} << QStringList{} << QStringList{"Ann", "Bo"} << QList<int>{0, 1};
        // "Bo" is matched by name, and the equal counts let "Cy" fill the unnamed companion at
        // index 0.
        QTest::newRow("unnamed current matched by position")
            << QStringList{"", "Bo"} << QStringList{"Cy", "Bo"} << QStringList{"Cy", "Bo"} << QList<int>{0, 1};
        // The first seed takes the only companion called "Bo". The second finds it used, and with
        // one against two it becomes a new one.
        QTest::newRow("a name is used once")
            << QStringList{"Bo"} << QStringList{"Bo", "bo"} << QStringList{"Bo", "bo"} << QList<int>{0, -1};
    }
    void mergeCompanions()
    {
        QFETCH(QStringList, current);
        QFETCH(QStringList, incoming);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, kept);
        StoryDraft draft(m_voices);
        for (const QString& name : current) {
            draft.addCompanion();
            draft.companions().last()->setName(name);
            // Marks each companion by its old name. The seeds carry no pronouns, so after the
            // merge this mark shows which companion an entry came from.
            draft.companions().last()->setPronouns(QStringLiteral("p-") + name);
        }
        // A copy of the list, because merge replaces the draft's own. Comparing entries with it
        // tells a kept companion from a new one with the same name.
        const QList<StoryDraft::Character> before = draft.companions();
        QList<Domain::CharacterSeed> seeds;
        for (const QString& name : incoming) {
            Domain::CharacterSeed s = named(name);
            // The role is tied to the seed, so it shows that a kept companion also takes the
            // host's content and not just its name.
            s.role = QStringLiteral("role of ") + name.trimmed();
            seeds.append(s);
        }
        draft.merge(answerWith([&](HostAPI::DraftPayload& d) { d.companions = seeds; }), {DraftField::companions});

        QCOMPARE(namesOf(draft.companions()), names);
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const auto& c = draft.companions().at(i);
            if (kept.at(i) < 0) {
                QVERIFY(!before.contains(c));
                QCOMPARE(c->pronouns(), QString());
            } else {
                QCOMPARE(c, before.at(kept.at(i)));  // same draft, same id
                QCOMPARE(c->pronouns(), QStringLiteral("p-") + current.at(kept.at(i)));
            }
            // In the row with no incoming seeds both companions are kept, so there is no seed at
            // this index to read and no role was set.
            if (!incoming.isEmpty())
                QCOMPARE(c->role(), QStringLiteral("role of ") + incoming.at(i).trimmed());
        }
    }

    void mergeSurvivesAnObserverThatEditsTheCompanions()
    {
        // A view that reacts to a companion's change by editing the list must
        // not pull the merge's companions out from under it.
        StoryDraft draft(m_voices);
        draft.addCompanion();
        draft.addCompanion();
        const StoryDraft::Character first = draft.companions().first();
        // Fires in the middle of the merge, when the role changes from blank to "guide", and
        // empties the list that merge is working on. The merge must still finish with both
        // companions in place.
        connect(first.get(), &CharacterDraft::roleChanged, &draft, [&draft] { draft.setCompanions({}); });
        draft.merge(answerWith([](HostAPI::DraftPayload& d) {
                        d.companions = {named(QStringLiteral("Ann")), named(QStringLiteral("Bo"))};
                        d.companions[0].role = QStringLiteral("guide");
                    }),
                    {DraftField::companions});
        QCOMPARE(namesOf(draft.companions()), (QStringList{"Ann", "Bo"}));
        QCOMPARE(draft.companions().first(), first); // matched by position, as when the merge began
    }

    void adoptingTheListedSuggestionWhileObserversChangeTheList()
    {
        StoryDraft draft(m_voices);
        draft.setSuggestedCompanions({named(QStringLiteral("Ann")), named(QStringLiteral("Bo"))});
        // Runs inside adopt, as soon as the new companion is added, and replaces the list that the
        // argument below points into. Adopt therefore needs its own copy of the seed before it
        // changes anything.
        connect(&draft, &StoryDraft::companionsChanged, &draft,
                [&draft] { draft.setSuggestedCompanions({named(QStringLiteral("Cy"))}); });
        draft.adopt(draft.suggestedCompanions().first()); // a reference into the list
        QCOMPARE(namesOf(draft.companions()), QStringList{"Ann"});
        QCOMPARE(draft.suggestedCompanions().size(), 1);
        // "Cy" survives and "Bo" does not return, so adopt removes the name from the list as it
        // now stands and does not write back an earlier one.
        QCOMPARE(draft.suggestedCompanions().first().name, QStringLiteral("Cy"));
    }

    void companionWithOnlyPronounsLeavesOnAMerge()
    {
        StoryDraft draft(m_voices);
        draft.addCompanion();
        draft.companions().first()->setPronouns(QStringLiteral("she/her"));
        draft.addCompanion();
        draft.companions().last()->setName(QStringLiteral("Bo"));
        // Pronouns alone are not content, so the host is told about "Bo" and not about the first
        // companion. Its answer then replaces the list, and the first companion goes with it.
        QCOMPARE(draft.payload().companions.size(), 1);
        draft.merge(answerWith([](HostAPI::DraftPayload& d) { d.companions = {named(QStringLiteral("Bo"))}; }), {});
        QCOMPARE(namesOf(draft.companions()), QStringList{"Bo"});
    }

    void signalsOnlyOnRealChanges()
    {
        StoryDraft draft(m_voices);
        QSignalSpy title(&draft, &StoryDraft::titleChanged);
        QSignalSpy perspective(&draft, &StoryDraft::perspectiveChanged);
        QSignalSpy controls(&draft, &StoryDraft::controlsChanged);
        draft.setTitle(QStringLiteral("A"));
        draft.setTitle(QStringLiteral("A"));
        // Second person is what a new draft starts with, so this is no change. The same holds for
        // the empty controls on the next line.
        draft.setPerspective(Domain::Perspective::second);
        draft.setControls({});
        draft.setControls({{HostAPI::DraftControl::intimateEpic, 1}});
        draft.setControls({{HostAPI::DraftControl::intimateEpic, 1}});
        QCOMPARE(title.count(), 1);
        QCOMPARE(perspective.count(), 0);
        QCOMPARE(controls.count(), 1);
    }
};

// Provides a main() with a core application and no GUI, so the tests need no display. The moc
// output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestStoryDraft)
#include "tst_storydraft.moc"
