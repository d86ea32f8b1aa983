/*
 * Checks the voice casting widgets against a real store and narrator, with a test host answering
 * requests and fake audio in place of playback. Most tests that need sound build a Voices fixture,
 * which publishes a catalogue on the host and loads it into the store. They then hold back the
 * preview response to look at the loading state, and release it to reach playing. Other tests
 * build rows and shelves straight from voice values, with no store. Waiting checks are used
 * wherever a result depends on a request, a timer or a layout pass.
 */
#include "../store/fakeaudiopieces.h"
#include "contrast.h"
#include "disclosure.h"
#include "emptystate.h"
#include "hoststate.h"
#include "inklabel.h"
#include "laterrequest.h"
#include "media/narrator.h"
#include "pendingtask.h"
#include "selectchip.h"
#include "storeharness.h"
#include "storyhost.h"
#include "theme.h"
#include "voices/auditionbutton.h"
#include "voices/voiceblurb.h"
#include "voices/voicecastrow.h"
#include "voices/voicepickerview.h"
#include "voices/voicerow.h"
#include "voices/voiceshelves.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

using storyhost::Json;

namespace {
// Requests are held, counted and fetched by this pattern with its :voiceId placeholder, not by the
// path of one voice.
const std::string previewRoute = "/v1/voices/:voiceId/preview";

using testsupport::finish;

// Shapes one entry of the host's answer. Leaving out the shelf, description or labels sends them
// empty and still present, so each entry has the same keys.
Json voiceJson(const std::string& id, const std::string& name, const std::string& shelf = "",
               const std::string& description = "", Json labels = Json::object())
{
    return Json{{"id", id}, {"name", name},   {"category", "premade"}, {"shelf", shelf},
                {"description", description},      {"labels", labels},      {"previewUrl", ""}};
}

// Builds the value the views take directly, for tests that need neither a host nor a load.
Domain::SpokenVoice voice(const QString& id, const QString& name, const QString& description = QString(),
                          QMap<QString, QString> labels = {})
{
    Domain::SpokenVoice v;
    v.id = id;
    v.name = name;
    v.description = description;
    v.labels = std::move(labels);
    return v;
}

// A store whose narrator plays through fake audio, with a catalogue of `voices`.
struct Voices {
    // Must stay declared before the harness, whose initializer calls audio.factory(). Members are
    // built in the order they are declared, so swapping them would use audio before it exists.
    FakeAudioPieces audio;
    testsupport::StoreHarness h{{.audioPieces = audio.factory()}};

    explicit Voices(const Json& voices)
    {
        {
            // The guard lives in its own block so that the host's state is unlocked again before
            // the load below asks the host for its answer.
            auto guard = h.host().lock();
            h.host().state().voicesAnswer = Json{{"enabled", true}, {"reason", ""}, {"voices", voices}};
        }
        finish(h.store().loadVoices());
    }
    StoryStore& store() { return h.store(); }
    Narrator& narrator() { return h.store().narrator(); }
    // Counts preview requests that reached the host, for any voice. Presses that made no request
    // do not show up here.
    int previews() { return h.host().count("GET", "/v1/voices/:voiceId/preview"); }
};

// Thirty numbered voices plus two special ones make the 32 that the picker test counts. Even
// numbers go to "Characters", odd ones to "Storytellers". Only "gruff" contains "menacing", and
// only in its description; only "aria" is warm. Adding voices here changes the expected tallies.
Json catalogue()
{
    Json list = Json::array();
    for (int i = 0; i < 30; ++i)
        list.push_back(voiceJson("v" + std::to_string(i), "Voice " + std::to_string(i) + " - calm and even",
                                 i % 2 ? "Storytellers" : "Characters"));
    list.push_back(voiceJson("aria", "Aria – warm and bright", "Storytellers", "", Json{{"accent", "british"}}));
    list.push_back(voiceJson("gruff", "Gruff", "", "A menacing growl."));
    return list;
}
} // namespace

// The voice casting views: audition state, button, rows, shelves, picker and cast rows.
class TestVoiceViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The theme is one object for the whole run, so mode and palette are fixed here before a
        // test reads any colours.
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    void auditionFollowsTheNarrator()
    {
        Voices v(catalogue());
        Narrator& narrator = v.narrator();
        QCOMPARE(narrator.audition(QStringLiteral("aria")), AuditionState::idle);
        // Holding the response keeps the audition in loading for as long as the test wants,
        // instead of racing the host's answer.
        auto sample = v.h.host().hold("GET", previewRoute);
        v.store().previewVoice(QStringLiteral("aria"), QString());
        // Already loading as the call returns, before the request has arrived at the host, so a
        // button can react to the press at once.
        QCOMPARE(narrator.audition(QStringLiteral("aria")), AuditionState::loading);
        QCOMPARE(narrator.audition(QStringLiteral("gruff")), AuditionState::idle);
        QTRY_COMPARE(sample->arrived(), 1);
        // Arriving at the host changes nothing; only a delivered sample moves the state on.
        QCOMPARE(narrator.audition(QStringLiteral("aria")), AuditionState::loading);
        sample->release();
        QTRY_COMPARE(narrator.audition(QStringLiteral("aria")), AuditionState::playing);
        // The id has to match in full: "ari" is a prefix of the playing voice and still idle.
        QCOMPARE(narrator.audition(QStringLiteral("ari")), AuditionState::idle);
        narrator.stop();
        QCOMPARE(narrator.audition(QStringLiteral("aria")), AuditionState::idle);
    }

    // A voice's name is the host's: in the tooltip it shows as written,
    // never as markup (the image tag once drew a local file).
    void buttonTooltipsShowTheNameAsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold") << QStringLiteral("<b>Aria</b>");
        QTest::newRow("a link") << QStringLiteral("<a href='https://example.com'>Aria</a>");
        QTest::newRow("a local image") << QStringLiteral("<img src='/local/file'>Aria");
    }

    void buttonTooltipsShowTheNameAsWritten()
    {
        QFETCH(QString, name);
        Voices v(catalogue());
        AuditionButton button(
            {.narrator = &v.narrator(), .voiceID = QStringLiteral("aria"), .name = name});
        // The spoken name changes with the state, so each wording has to be checked with the
        // hostile name in it.
        for (const AuditionState state :
             {AuditionState::idle, AuditionState::loading, AuditionState::playing}) {
            button.setState(state);
            // Read as a tooltip reads it: markup when it might be markup.
            const QString tip = button.toolTip();
            QTextDocument shown;
            if (Qt::mightBeRichText(tip))
                shown.setHtml(tip);
            else
                shown.setPlainText(tip);
            // Holds only if the tip is escaped whenever it could pass for markup. Unescaped,
            // "<b>Aria</b>" would lose its tags here and read just "Aria".
            QCOMPARE(shown.toPlainText(), button.spokenName());
            // Guards the comparison above: the spoken name itself must still carry the raw name,
            // or both sides could have lost the tags together.
            QVERIFY(button.spokenName().endsWith(name));
            // Escaped text comes back from toHtml() as "&lt;img", so a literal "<img" would mean
            // that a real image element was made.
            QVERIFY(!shown.toHtml().contains(QStringLiteral("<img")));
            QVERIFY(!shown.toHtml().contains(QStringLiteral("<a ")));
        }
    }

    void buttonNamesAndRingPerState()
    {
        Voices v(catalogue());
        // Built directly, without a row or picker around it, so the test hands each state to
        // setState itself. The progress still comes from the narrator it was given.
        AuditionButton button({.narrator = &v.narrator(), .voiceID = QStringLiteral("aria"),
                               .name = QStringLiteral("Aria"), .identifier = QStringLiteral("voices.preview.aria")});
        QCOMPARE(button.objectName(), QStringLiteral("voices.preview.aria"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Hear Aria"));
        QCOMPARE(button.toolTip(), QStringLiteral("Hear Aria"));
        QCOMPARE(button.accessibleDescription(), QString());
        QVERIFY(!button.ringTimer()->isActive());

        auto sample = v.h.host().hold("GET", previewRoute);
        v.store().previewVoice(QStringLiteral("aria"), QString());
        QCOMPARE(v.narrator().audition(QStringLiteral("aria")), AuditionState::loading);
        button.setState(AuditionState::loading);
        QCOMPARE(button.accessibleName(), QStringLiteral("Loading Aria"));
        QCOMPARE(button.accessibleDescription(), QStringLiteral("Loading"));
        // Loading has no position to show, so the ring's timer must not run yet.
        QVERIFY(!button.ringTimer()->isActive());

        // Set before the release, so that the ring starts from known values: 0 of 4 seconds is
        // 0.0, and 4 of 4 further down is 1.0.
        v.audio.state().currentTime = 0;
        v.audio.state().duration = 4;
        sample->release();
        QTRY_COMPARE(v.narrator().audition(QStringLiteral("aria")), AuditionState::playing);
        button.setState(AuditionState::playing);
        QCOMPARE(button.accessibleName(), QStringLiteral("Stop Aria"));
        QCOMPARE(button.accessibleDescription(), QStringLiteral("Playing"));
        // The ring is refreshed four times a second while playing, which is why the later progress
        // checks wait instead of reading once.
        QCOMPARE(button.ringTimer()->interval(), 250);
        QVERIFY(button.ringTimer()->isActive());
        QCOMPARE(button.progress(), 0.0);  // empty at the start
        v.audio.state().currentTime = 4;
        QTRY_COMPARE(button.progress(), 1.0);  // full at the end
        v.audio.state().duration = 0;
        // With a duration of 0 there is no fraction to work out, and the ring must read empty even
        // though the current time is still 4.
        QTRY_COMPARE(button.progress(), 0.0);  // no duration: empty

        v.narrator().stop();
        button.setState(AuditionState::idle);
        // Leaving the playing state has to stop the timer, or an idle button would go on waking
        // up.
        QVERIFY(!button.ringTimer()->isActive());
        QCOMPARE(button.accessibleName(), QStringLiteral("Hear Aria"));
    }

    void rowIdentifiersAndLook()
    {
        // No voiceID means the narrator option: its pick button gets the fixed name
        // "voices.pick.narrator", and there is no sample to play.
        VoiceRow narrator({.name = QStringLiteral("Narrator reads them"), .chosen = true});
        QCOMPARE(narrator.pickButton()->objectName(), QStringLiteral("voices.pick.narrator"));
        QVERIFY(!narrator.auditionButton());
        QVERIFY(narrator.pickButton()->isChecked());

        int chosen = 0, auditioned = 0;
        VoiceRow row({.name = QStringLiteral("Aria"),
                      .detail = QStringLiteral("warm and bright"),
                      .voiceID = QStringLiteral("aria"),
                      .onChoose = [&] { ++chosen; },
                      .onAudition = [&] { ++auditioned; }});
        QCOMPARE(row.pickButton()->objectName(), QStringLiteral("voices.pick.aria"));
        // The detail is joined to the name with a comma, so a screen reader gets both texts from
        // one control.
        QCOMPARE(row.pickButton()->accessibleName(), QStringLiteral("Aria, warm and bright"));
        QCOMPARE(row.auditionButton()->objectName(), QStringLiteral("voices.preview.aria"));
        QVERIFY(!row.pickButton()->isChecked());
        QVERIFY(!row.showsMark());
        // Two separate buttons in one row: each click must raise its own count and not the other
        // one's, hence 1 and 1 below.
        row.pickButton()->click();
        row.auditionButton()->click();
        QCOMPARE(chosen, 1);
        QCOMPARE(auditioned, 1);
        QVERIFY(!row.pickButton()->isChecked());  // the owner decides what is chosen
        row.setAudition(AuditionState::loading);
        // The mark shows for a row that is being auditioned even though it is not chosen.
        QVERIFY(row.showsMark());
        QCOMPARE(row.auditionButton()->state(), AuditionState::loading);
    }

    // The chosen voice wears a chip's look, as every choice of one in a list
    // does: the selected edge, 3:1 from the ground and from a row not chosen,
    // and the chip's radio dot; a row not chosen has the chip's hairline edge.
    void theChosenVoiceWearsTheChipsLook_data()
    {
        // Both modes are tested because the contrast has to hold for each set of resolved colours.
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void theChosenVoiceWearsTheChipsLook()
    {
        QFETCH(bool, dark);
        Theme::instance().setPreferredDark(dark);
        // Draws one row on the surface colour into an image, without showing a window. The colour
        // is resolved for the current mode, so the mode has to be set before this is called.
        auto render = [](bool chosen) {
            QWidget holder;
            holder.setAutoFillBackground(true);
            QPalette palette = holder.palette();
            palette.setColor(QPalette::Window, Ink::surface.resolve());
            holder.setPalette(palette);
            auto* row = new VoiceRow({.name = QStringLiteral("Aria"), .voiceID = QStringLiteral("aria"), .chosen = chosen},
                                     &holder);
            holder.resize(300, row->height());
            row->resize(300, row->height());
            QImage image(holder.size(), QImage::Format_RGB32);
            holder.render(&image);
            // The holder and its row are gone once this returns, so the button's geometry is
            // copied out along with the image for finding the dot later.
            return std::pair{image, row->pickButton()->geometry()};
        };
        const auto [chosen, pick] = render(true);
        const auto [other, otherPick] = render(false);
        const QColor ground = Ink::surface.resolve(dark);
        const int mid = chosen.height() / 2;
        // The lowest pixel row at half the width lies on the row's bottom edge, far from the
        // corners. The fill of the other row is taken at half its height.
        const QColor chosenEdge = chosen.pixelColor(150, chosen.height() - 1);
        const QColor otherFill = other.pixelColor(150, mid);
        QVERIFY2(Contrast::ratio(chosenEdge, ground) >= Contrast::nonText,
                 qPrintable(QString::number(Contrast::ratio(chosenEdge, ground))));
        QVERIFY2(Contrast::ratio(chosenEdge, otherFill) >= Contrast::nonText,
                 qPrintable(QString::number(Contrast::ratio(chosenEdge, otherFill))));
        // The radio dot in the middle of the mark: the accent on the chosen row only.
        const QPoint dot(pick.left() + SelectChip::markSize / 2, mid);
        QVERIFY(Contrast::ratio(chosen.pixelColor(dot), chosen.pixelColor(pick.left() + 40, 4)) >= Contrast::nonText);
        QVERIFY(Contrast::ratio(other.pixelColor(dot), other.pixelColor(pick.left() + 40, 4)) < Contrast::nonText);
        // The theme outlives this test, so the dark mode set in initTestCase is put back for the
        // tests after it.
        Theme::instance().setPreferredDark(true);
    }

    // The blurb comes from the first source that has something: the part of the name after the
    // separator, then the description, then a line made of the labels. A blank tail counts as
    // missing, which the last rows use to reach the later sources.
    void nameSplitAndBlurb_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("blurb");
        QTest::newRow("split") << "Mara - warm, low storyteller" << "" << false << "Mara" << "warm, low storyteller";
        QTest::newRow("description") << "Mara" << "Crisp and bright." << false << "Mara" << "Crisp and bright.";
        // " - " is looked for before " – ", wherever each stands, so the head keeps its en dash:
        // "A – b" and "c".
        QTest::newRow("hyphen before en dash wins") << "A – b - c" << "" << false << "A – b" << "c";
        // A split that would leave no name is not made; the full text stays, leading space
        // included, and gives no blurb.
        QTest::newRow("empty head") << " - Mara" << "" << false << " - Mara" << "";
        // The description is passed on as it is, trailing spaces and all.
        QTest::newRow("empty tail falls back") << "Mara - " << "Stored  " << false << "Mara" << "Stored  ";
        // The tail is just a space and the description is empty, so the labels are used, worded
        // for reading: "old" becomes "older".
        QTest::newRow("sound line") << "Mara -  " << "" << true << "Mara" << "british · storytelling · older";
        QTest::newRow("nothing") << "Plain" << "" << false << "Plain" << "";
    }

    void nameSplitAndBlurb()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(bool, labels);
        QFETCH(QString, shown);
        QFETCH(QString, blurb);
        QMap<QString, QString> map;
        // QMap sorts its keys as accent, age, use_case, yet the expected line has the use before
        // the age. The order is therefore the blurb's own and not the map's.
        if (labels)
            map = {{QStringLiteral("accent"), QStringLiteral("british")},
                   {QStringLiteral("use_case"), QStringLiteral("quillmere_story")},
                   {QStringLiteral("age"), QStringLiteral("old")}};
        const Domain::SpokenVoice v = voice(QStringLiteral("x"), name, description, map);
        QCOMPARE(v.displayName(), shown);
        QCOMPARE(voiceBlurb(v), blurb);
        VoiceShelves shelves({.shelves = {VoiceShelf{QStringLiteral("All voices"), {v}}}});
        // The same voice goes through the shelves as well, so the row must show what the plain
        // functions return.
        VoiceRow* row = shelves.rows().front();
        QCOMPARE(row->pickButton()->nameLabel()->text(), shown);
        // Without a blurb there is no detail label at all, rather than an empty one.
        QCOMPARE(row->pickButton()->detailLabel() != nullptr, !blurb.isEmpty());
    }

    void narratorOptionAndEmptyNotices_data()
    {
        QTest::addColumn<bool>("offers");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("hasShelves");
        QTest::addColumn<bool>("narratorShown");
        QTest::addColumn<QString>("notice");
        // The narrator option needs both an offer and a query that is exactly empty. Two spaces
        // already count as a search and hide it, though they give no notice while there are
        // shelves.
        QTest::newRow("offered, empty query") << true << "" << true << true << "";
        QTest::newRow("offered, spaces") << true << "  " << true << false << "";
        QTest::newRow("narrator role") << false << "" << true << false << "";
        // With no shelves the query picks the notice: empty means that nothing was published, "zz"
        // that nothing matched.
        QTest::newRow("nothing published") << true << "" << false << true << "voices.none";
        QTest::newRow("no match") << true << "zz" << false << false << "voices.noMatch";
    }

    void narratorOptionAndEmptyNotices()
    {
        QFETCH(bool, offers);
        QFETCH(QString, query);
        QFETCH(bool, hasShelves);
        QFETCH(bool, narratorShown);
        QFETCH(QString, notice);
        QStringList picked;
        QList<VoiceShelf> list;
        if (hasShelves)
            list = {VoiceShelf{QStringLiteral("All voices"), {voice(QStringLiteral("a"), QStringLiteral("A"))}}};
        VoiceShelves shelves({.shelves = list, .query = query, .offersNarrator = offers,
                              .onChoose = [&](QString id) { picked.append(id); }});
        QCOMPARE(shelves.narratorRow() != nullptr, narratorShown);
        if (narratorShown) {
            // No chosen voice was passed, and that very absence is what the narrator option stands
            // for.
            QVERIFY(shelves.narratorRow()->isChosen());
            shelves.narratorRow()->pickButton()->click();
            // Choosing the narrator reports one empty id, so a receiver must take an empty id as a
            // choice and not as an error.
            QCOMPARE(picked, QStringList{QString()});
        }
        // The kit's empty state, drawn as every empty list draws it.
        QCOMPARE(shelves.findChild<EmptyState*>(QStringLiteral("voices.none")) != nullptr, notice == "voices.none");
        QCOMPARE(shelves.findChild<EmptyState*>(QStringLiteral("voices.noMatch")) != nullptr, notice == "voices.noMatch");
        if (notice == "voices.none")
            QCOMPARE(shelves.findChild<QWidget*>(notice)->accessibleName(),
                     QStringLiteral("This host published no voices. Nothing to cast yet."));
        if (notice == "voices.noMatch")
            QCOMPARE(shelves.findChild<QWidget*>(notice)->accessibleName(),
                     QStringLiteral("No matching voices. Try a name, an accent, or “menacing”."));
    }

    void shelfHeadingsAndGrid()
    {
        VoiceShelves shelves({.shelves = {VoiceShelf{QStringLiteral("Suggested"), {voice("a", "A")}},
                                          VoiceShelf{QStringLiteral("All voices"),
                                                     {voice("b", "B"), voice("c", "C"), voice("d", "D")}}},
                              .chosen = QStringLiteral("c")});
        // The count's object name ends in the shelf's title, so renaming a shelf changes what has
        // to be searched for here.
        auto* count = shelves.findChild<QLabel*>(QStringLiteral("voices.shelfCount.All voices"));
        QVERIFY(count);
        QCOMPARE(count->text(), QStringLiteral("3"));
        // rows() runs through all shelves in order as one flat list: a is 0, then b, c and d are 1
        // to 3. That is why the chosen "c" is row 2.
        QCOMPARE(shelves.rows().size(), 4);
        QVERIFY(shelves.rows().at(2)->isChosen());
        QVERIFY(!shelves.rows().at(1)->isChosen());
        // Even at width 0 there is one column, so a grid that has not been laid out yet is never
        // left with none. The second column appears exactly at 546.
        QCOMPARE(VoiceShelves::columnCount(0), 1);
        QCOMPARE(VoiceShelves::columnCount(545), 1);
        QCOMPARE(VoiceShelves::columnCount(546), 2);
        QCOMPARE(VoiceShelves::columnCount(1000), 3);
        shelves.resize(600, 400);
        shelves.show();
        // 600 lies between the 546 that gives two columns and the 1000 that gives three. The check
        // waits because the columns follow the resize.
        QTRY_COMPARE(shelves.columns(), 2);
        // Row 1 is the first on the three-voice shelf; a voice's row must not grow wider than 460
        // however much room there is.
        QVERIFY(shelves.rows().at(1)->width() <= 460);
    }

    // An empty query gives the total with its plural, where only 1 is singular. Any other query
    // gives "shown of total".
    void tallyTable_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("tally");
        QTest::newRow("none") << "" << 0 << 0 << "0 voices";
        QTest::newRow("one") << "" << 1 << 1 << "1 voice";
        QTest::newRow("many") << "" << 38 << 38 << "38 voices";
        QTest::newRow("search") << "warm" << 5 << 38 << "5 of 38";
        // The query is not trimmed, so a single space switches the wording even though every voice
        // is still shown.
        QTest::newRow("spaces are a search") << " " << 38 << 38 << "38 of 38";
        QTest::newRow("no match") << "zz" << 0 << 1 << "0 of 1";
    }

    void tallyTable()
    {
        QFETCH(QString, query);
        QFETCH(int, shown);
        QFETCH(int, total);
        QFETCH(QString, tally);
        QCOMPARE(VoicePickerView::tally(query, shown, total), tally);
    }

    void pickerSearchesAndPlaysSamples()
    {
        Voices v(catalogue());
        QStringList picked;
        int dismissed = 0;
        VoicePickerView picker({.store = &v.store(),
                                .title = QStringLiteral("Mara's voice"),
                                .casting = VoiceCasting::femaleLead,
                                .line = QStringLiteral("Who goes there? & why?"),
                                .onChoose = [&](QString id) { picked.append(id); },
                                .dismiss = [&] { ++dismissed; }});
        picker.resize(700, 600);
        picker.show();
        // The 30 numbered voices plus Aria and Gruff.
        QCOMPARE(picker.countLabel()->text(), QStringLiteral("32 voices"));
        // isVisibleTo asks whether the label would show when the picker does, so the answer does
        // not depend on the state of the window.
        QVERIFY(!picker.closestLabel()->isVisibleTo(&picker));
        QCOMPARE(picker.findChild<QLabel*>(QStringLiteral("voices.sampleLine"))->text(),
                 QStringLiteral("A line from your story"));
        // This picker casts a character, so the narrator can be offered; with no casting given,
        // further down, it is not.
        QVERIFY(picker.shelves()->narratorRow());

        picker.search()->setText(QStringLiteral("menacing"));
        // Found through Gruff's description, so the search reads more than names.
        QCOMPARE(picker.countLabel()->text(), QStringLiteral("1 of 32"));
        QVERIFY(!picker.shelves()->narratorRow());
        // No voice has both words: Gruff is menacing and Aria is warm. The picker falls back to
        // the closest voices and says so with this label.
        picker.search()->setText(QStringLiteral("menacing warm"));
        QVERIFY(picker.closestLabel()->isVisibleTo(&picker));
        // Brings the full list back, which both the lookup of Aria's button and the pick of the
        // fourth row below rely on.
        picker.search()->setText(QString());

        // One request per press, with the line as its one encoded "text" item.
        auto* button = picker.findChild<AuditionButton*>(QStringLiteral("voices.preview.aria"));
        QVERIFY(button);
        // Held so that the second press surely lands while the first request is still loading.
        auto sample = v.h.host().hold("GET", previewRoute);
        button->click();
        QTRY_COMPARE(v.previews(), 1);
        const auto request = v.h.host().requests("GET", "/v1/voices/:voiceId/preview").front();
        QCOMPARE(request.queryItems().size(), size_t(1));
        QCOMPARE(request.queryItems().front().first, std::string("text"));
        QCOMPARE(request.queryItems().front().second, std::string("Who goes there? & why?"));
        // The "&" in the line has to travel as %26. Sent raw, it would end the text item after
        // "Who goes there? " and start a second one.
        QVERIFY(request.query.find("%26") != std::string::npos);
        QCOMPARE(button->state(), AuditionState::loading);
        // A second press while loading stops without another request.
        button->click();
        QCOMPARE(v.narrator().audition(QStringLiteral("aria")), AuditionState::idle);
        // Waits until the store and the host have nothing left to do, so the count that follows is
        // final and not just early.
        QVERIFY(testsupport::hostIdle(v.h.store(), &v.h.clock()));
        QCOMPARE(v.previews(), 1);

        picker.shelves()->rows().at(3)->pickButton()->click();
        // A pick is reported without closing the picker, so several voices can be tried in one
        // visit.
        QCOMPARE(picked.size(), 1);
        QCOMPARE(dismissed, 0);

        // Opens the route again; otherwise the next press would stay in loading and never reach
        // playing.
        sample->release();
        button->click();
        QTRY_COMPARE(v.narrator().audition(QStringLiteral("aria")), AuditionState::playing);
        // Done has two effects, both checked: the sample stops, and the owner is told once through
        // dismiss.
        picker.findChild<QAbstractButton*>(QStringLiteral("voices.done"))->click();
        QCOMPARE(v.narrator().audition(QStringLiteral("aria")), AuditionState::idle);
        QCOMPARE(dismissed, 1);
    }

    void closingThePickerStopsTheNarrator()
    {
        Voices v(catalogue());
        auto picker = std::make_unique<VoicePickerView>(
            VoicePickerArgs{.store = &v.store(), .title = QStringLiteral("Narrator")});
        picker->show();
        QVERIFY(!picker->shelves()->narratorRow());  // never for the narrator's own slot
        QCOMPARE(picker->findChild<QLabel*>(QStringLiteral("voices.sampleLine"))->text(),
                 QStringLiteral("Same line for every voice"));
        // Started through the store and not with the picker's own button, so closing has to stop
        // the narrator whoever began the sample.
        v.store().previewVoice(QStringLiteral("gruff"), QString());
        QTRY_COMPARE(v.narrator().audition(QStringLiteral("gruff")), AuditionState::playing);
        // Closed as a window here, without the Done button, and the sound must stop just the same.
        picker->close();
        QCOMPARE(v.narrator().audition(QStringLiteral("gruff")), AuditionState::idle);
    }

    void emptyCatalogueFillsInByItself()
    {
        Voices v(Json::array());
        VoicePickerView picker({.store = &v.store(), .title = QStringLiteral("Narrator")});
        QCOMPARE(picker.countLabel()->text(), QStringLiteral("0 voices"));
        // With an empty catalogue the picker opens on the notice for nothing published, not the
        // one for a failed search.
        QVERIFY(picker.findChild<QWidget*>(QStringLiteral("voices.none")));
        {
            auto guard = v.h.host().lock();
            v.h.host().state().voicesAnswer =
                Json{{"enabled", true}, {"reason", ""}, {"voices", Json::array({voiceJson("one", "One")})}};
        }
        v.narrator().leaveSession();
        finish(v.store().loadVoices());
        // The same picker is still open and nothing here asks it to refresh, so it must have
        // followed the store's new catalogue by itself.
        QCOMPARE(picker.countLabel()->text(), QStringLiteral("1 voice"));
    }

    void castRowLabels_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("unassigned");
        QTest::addColumn<QString>("voiceName");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("label");
        // The label is the title, a comma, and then the voice's name or the unassigned text. That
        // text gets a small first letter, as it now stands inside a sentence: "Not chosen" becomes
        // "not chosen".
        QTest::newRow("narrator, none") << "Narrator" << "Not chosen" << "" << "Not chosen" << "Narrator, not chosen";
        QTest::newRow("character, none") << "Mara's voice" << "Narrator reads them" << "" << "Narrator reads them"
                                         << "Mara's voice, narrator reads them";
        QTest::newRow("split name") << "Narrator" << "Not chosen" << "Aria - warm and bright" << "Aria"
                                    << "Narrator, Aria";
        // A name that starts with the separator is not split, so its own leading space follows the
        // comma's and the label has two.
        QTest::newRow("leading separator") << "Narrator" << "Not chosen" << " - Aria" << " - Aria"
                                           << "Narrator,  - Aria";
    }

    void castRowLabels()
    {
        QFETCH(QString, title);
        QFETCH(QString, unassigned);
        QFETCH(QString, voiceName);
        QFETCH(QString, shown);
        QFETCH(QString, label);
        // A plain harness without fake audio is enough, because this test never presses the sample
        // button.
        testsupport::StoreHarness h;
        std::optional<Domain::SpokenVoice> cast;
        if (!voiceName.isEmpty())
            cast = voice(QStringLiteral("aria"), voiceName);
        int opened = 0;
        VoiceCastRow row({.store = &h.store(),
                          .title = title,
                          .unassigned = unassigned,
                          .voice = cast,
                          .identifier = QStringLiteral("settings.voice.narrator"),
                          .sampleIdentifier = QStringLiteral("settings.voice.sample.narrator"),
                          .onOpen = [&] { ++opened; }});
        row.resize(400, 40);
        row.show();
        QCOMPARE(row.openButton()->objectName(), QStringLiteral("settings.voice.narrator"));
        QCOMPARE(row.voiceLabel()->text(), shown);
        // The dimmer of the two looks tells the unassigned text apart from a real voice name.
        QCOMPARE(row.voiceLabel()->color(), cast ? Ink::proseDim : Ink::muted);
        QCOMPARE(row.openButton()->accessibleName(), label);
        // The slot keeps its 32 by 32 even when it holds no button, so cast and uncast rows line
        // up.
        QCOMPARE(row.sampleSlot()->size(), QSize(32, 32));
        QCOMPARE(row.auditionButton() != nullptr, cast.has_value());
        if (cast) {
            QCOMPARE(row.auditionButton()->objectName(), QStringLiteral("settings.voice.sample.narrator"));
            // The sample button uses the short name shown in the row, not the full one with its
            // description.
            QCOMPARE(row.auditionButton()->accessibleName(), QStringLiteral("Hear ") + shown);
        }
        row.openButton()->click();
        // The space between the texts and the sample opens it too.
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.sampleSlot()->x() - 4, 20));
        QCOMPARE(opened, 2);
    }

    void castRowSamplesWithItsLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("textItems");
        // No line means no "text" item in the request at all, rather than an item with an empty
        // value.
        QTest::newRow("narrator row: no line") << "" << 0;
        QTest::newRow("character row") << "Hush / now?" << 1;
    }

    void castRowSamplesWithItsLine()
    {
        QFETCH(QString, line);
        QFETCH(int, textItems);
        Voices v(catalogue());
        VoiceCastRow row({.store = &v.store(),
                          .title = QStringLiteral("Narrator"),
                          .unassigned = QStringLiteral("Not chosen"),
                          .voice = v.narrator().catalog().voice(QStringLiteral("aria")),
                          .line = line,
                          .sampleIdentifier = QStringLiteral("settings.voice.sample.narrator")});
        QCOMPARE(row.auditionButton()->accessibleName(), QStringLiteral("Hear Aria"));
        row.auditionButton()->click();
        QTRY_COMPARE(v.previews(), 1);
        const auto request = v.h.host().requests("GET", "/v1/voices/:voiceId/preview").front();
        QCOMPARE(int(request.queryItems().size()), textItems);
        // Compared after decoding: the "/", the space and the "?" in "Hush / now?" must all
        // survive the trip through the query.
        if (textItems)
            QCOMPARE(QString::fromStdString(request.queryItems().front().second), line);
        // Nobody calls setState here, unlike in the button's own test, so the row has to follow
        // the narrator on its own.
        QTRY_COMPARE(row.auditionButton()->state(), AuditionState::playing);
    }
};

QTEST_MAIN(TestVoiceViews)
#include "tst_voiceviews.moc"
