/*
 * Clicks through the kind picker, the setting picker and the suggestion rows, and checks what each
 * click leaves in the chips and the text behind them. Most tests build a fresh WorldStudio, which
 * gives the host its themes, opens a studio, then puts a setting picker in a page of its own.
 * Presses go in by chip identifier, and results are read back from the draft, the studio's JSON
 * copy and the widgets. Tests with a _data partner run once per table row, so no row sees the
 * state of another.
 */
#include "studiotesting.h"

#include "fonts.h"
#include "smallcontrols.h"
#include "studio/kindpicker.h"
#include "studio/premiseblock.h"
#include "studio/settingpicker.h"
#include "studio/worlddescription.h"
#include "studio/worldsuggestions.h"
#include "theme.h"
#include "worldfixtures.h"

#include <QTest>
#include <QVBoxLayout>

using namespace studiotesting;
using storyhost::Json;

namespace {

// The studio on the stand-in host offering `themes`; the draft's edit hook
// counts its calls and still saves.
struct WorldStudio {
    // Declared before the page, so it is destroyed after it: the setting picker is built on
    // pointers to this studio's store and draft and must go first.
    Studio s{false};
    int hooks = 0;
    // A setting picker as the story block places it, in a page of its own.
    std::unique_ptr<QWidget> page;
    // Owned by the page through its Qt parent; never delete it here.
    SettingPicker* settings = nullptr;

    explicit WorldStudio(const Json& themes = storyhost::worldThemeFixtures())
    {
        {
            // The lock lasts for this block only, so the themes are in place and the lock is given
            // up before the studio opens.
            auto guard = s.host().lock();
            s.host().state().worldThemes = themes;
        }
        s.open();
        // Taken after opening, so calls made while the studio opens are not counted. The earlier
        // hook is captured by value because this local is gone once the constructor returns. The
        // new hook also captures the fixture's address, so a WorldStudio must stay where it was
        // built.
        auto save = s.draft().onChange;
        s.draft().onChange = [this, save] {
            ++hooks;
            if (save)
                save();
        };
        page = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(page.get());
        settings = new SettingPicker(context(), page.get());
        column->addWidget(settings);
        page->resize(480, 200);
        // Without this, isVisible() would be false for the setting picker whatever its state,
        // because Qt counts a child as visible only when its ancestors are shown.
        page->show();
    }
    StudioContext context() { return {.store = &s.store(), .draft = &s.draft(), .sparks = s.sparks.get()}; }
    StoryDraft& draft() { return s.draft(); }
    KindPicker* kinds() { return s.view->kindPicker(); }
    // A chip of the studio or of the setting picker's page.
    SelectChip* chip(const QString& name)
    {
        // The studio's own chips win over the page's. The result is null when neither has the
        // name, and tests use that to prove a chip is not offered.
        if (auto* c = s.chip(name))
            return c;
        return page->findChild<SelectChip*>(name);
    }
    void press(const QString& name)
    {
        // Looked up anew for each press, since a kind press can change which setting chips exist.
        // A missing chip ends the whole run through qFatal: a QVERIFY here would only return from
        // this helper and let the test go on.
        SelectChip* c = chip(name);
        if (!c)
            qFatal("No chip %s", qPrintable(name));
        c->click();
    }
    QStringList namesOf(const QList<SelectChip*>& chips)
    {
        QStringList names;
        for (SelectChip* c : chips)
            names.append(c->objectName());
        return names;
    }
};

} // namespace

// The kind and setting pickers and the world's suggestion rows.
class TestWorldPickers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The theme is one shared instance for the process, so setting it once before the first
        // test covers them all.
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    // ---- Kind and setting ----

    void aNewDraftOpensOnTheFirstThemeAndSetting()
    {
        WorldStudio w;
        // Nothing has been pressed yet: the first theme offered, its first setting and its image
        // style must already be in the draft.
        QCOMPARE(w.draft().worldTheme(), QStringLiteral("coastal"));
        QCOMPARE(w.draft().worldSetting(), QStringLiteral("harbour-town"));
        QCOMPARE(w.draft().worldImageStyle(), QStringLiteral("ink wash"));
        QVERIFY(w.kinds()->isVisible());
        QCOMPARE(w.kinds()->heading()->shownText(), QStringLiteral("KIND OF STORY"));
        QCOMPARE(w.namesOf(w.kinds()->chips()),
                 QStringList({"create.worldTheme.coastal", "create.worldTheme.gothic", "create.worldTheme.frontier"}));
        QVERIFY(w.chip("create.worldTheme.coastal")->isOn());
        QVERIFY(!w.chip("create.worldTheme.gothic")->isOn());
        QVERIFY(w.settings->isVisible());
        QCOMPARE(w.namesOf(w.settings->chips()),
                 QStringList({"create.worldSetting.harbour-town", "create.worldSetting.deep-forest",
                              "create.worldSetting.salt-marsh"}));
        QVERIFY(w.chip("create.worldSetting.harbour-town")->isOn());
    }

    void choosingKindsAndSettings_data()
    {
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("showsSettings");
        // The draft starts with the style "ink wash", so the empty style expected here shows that
        // a kind's style replaces the old one even when it has none to give.
        QTest::newRow("a kind with settings takes its first setting and style")
            << QStringList{"create.worldTheme.frontier"} << "frontier" << "dust-town" << "" << true;
        QTest::newRow("a kind without settings empties the setting")
            << QStringList{"create.worldTheme.gothic"} << "gothic" << "" << "charcoal" << false;
        QTest::newRow("the same kind keeps the chosen setting")
            << QStringList{"create.worldSetting.deep-forest", "create.worldTheme.coastal"} << "coastal"
            << "deep-forest" << "ink wash" << true;
        // The detour matters: gothic empties the setting, so coming back to coastal starts at
        // harbour-town and deep-forest is not remembered.
        QTest::newRow("another kind and back resets the setting")
            << QStringList{"create.worldSetting.deep-forest", "create.worldTheme.gothic", "create.worldTheme.coastal"}
            << "coastal" << "harbour-town" << "ink wash" << true;
        // The style goes from "ink wash" to empty with frontier and back with coastal; the last
        // press must then change the setting alone.
        QTest::newRow("a setting keeps the kind's style")
            << QStringList{"create.worldTheme.frontier", "create.worldTheme.coastal", "create.worldSetting.salt-marsh"}
            << "coastal" << "salt-marsh" << "ink wash" << true;
        QTest::newRow("a setting pressed again") << QStringList{"create.worldSetting.harbour-town"} << "coastal"
                                                 << "harbour-town" << "ink wash" << true;
    }

    void choosingKindsAndSettings()
    {
        QFETCH(QStringList, presses);
        QFETCH(QString, theme);
        QFETCH(QString, setting);
        QFETCH(QString, style);
        QFETCH(bool, showsSettings);
        WorldStudio w;
        for (const QString& name : presses)
            w.press(name);
        QCOMPARE(w.draft().worldTheme(), theme);
        QCOMPARE(w.draft().worldSetting(), setting);
        // A kind press can change theme, setting and style together and still counts once, so the
        // rows with three presses expect exactly 3.
        QCOMPARE(w.draft().worldImageStyle(), style);
        // Every press saves, a press of what is already chosen too.
        QCOMPARE(w.hooks, presses.size());
        QCOMPARE(w.s.copy().value("worldTheme").toString(), theme);
        QCOMPARE(w.s.copy().value("worldSetting").toString(), setting);
        QCOMPARE(w.settings->isVisible(), showsSettings);
        // Comparing every chip, not just the chosen one, also catches an earlier choice left
        // switched on.
        for (SelectChip* c : w.kinds()->chips())
            QCOMPARE(c->isOn(), c->objectName() == "create.worldTheme." + theme);
        for (SelectChip* c : w.settings->chips())
            QCOMPARE(c->isOn(), c->objectName() == "create.worldSetting." + setting);
        // The setting picker shows the chosen kind's settings.
        const auto known = w.s.store().worldTheme(theme);
        // This also covers the kind without settings, where the loop above has no chips to look at
        // and would pass by itself.
        QCOMPARE(w.settings->chips().size(), known->settings.size());
    }

    void chipsCarryTheirIdentifiersAndNames()
    {
        WorldStudio w;
        const auto& themes = w.s.store().worldThemes();
        QCOMPARE(w.kinds()->chips().size(), themes.size());
        for (const HostAPI::WorldTheme& theme : themes) {
            SelectChip* c = w.chip("create.worldTheme." + theme.id);
            QVERIFY2(c, qPrintable(theme.id));
            // The label and the blurb are joined by a full stop and a space, so "Western" and "One
            // street, two saloons." are read as two sentences.
            QCOMPARE(c->accessibleName(), theme.label + ". " + theme.blurb);
        }
        w.press("create.worldTheme.frontier");
        QCOMPARE(w.chip("create.worldSetting.dust-town")->accessibleName(),
                 QStringLiteral("Western. One street, two saloons."));
        QCOMPARE(w.chip("create.worldSetting.high-plains")->accessibleName(),
                 QStringLiteral("High plains. Grass to the sky."));
        // The kind's chips stay the same widgets across choices.
        QCOMPARE(w.kinds()->chips().size(), 3);
    }

    void flavoursTheHostNamesAreNotOfferedAgain()
    {
        WorldStudio w;
        // A theme labelled "Gothic" and a setting labelled "Western".
        QVERIFY(!w.chip("create.genre.Gothic"));
        QVERIFY(!w.chip("create.genre.Western"));
        // This chip has to exist, or the two checks above would also pass with no genre chips at
        // all.
        QVERIFY(w.chip("create.genre.Noir"));
    }

    void noThemesNoHeadings()
    {
        WorldStudio w(Json::array());
        QVERIFY(w.s.store().worldThemes().isEmpty());
        QCOMPARE(w.draft().worldTheme(), QString());
        QVERIFY(!w.kinds()->isVisible());
        QVERIFY(w.kinds()->chips().isEmpty());
        QVERIFY(!w.settings->isVisible());
        // The column goes on with the premise.
        QVERIFY(w.s.view->premiseBlock()->isVisible());
    }

    void theChipsFollowTheStoresThemes()
    {
        // The studio opens while the host offers no themes, on a draft whose
        // kind was chosen before.
        WorldStudio w(Json::array());
        // Written straight into the draft, as no chip exists to press. The id is kept although the
        // store knows no such theme.
        w.draft().setWorldTheme(QStringLiteral("coastal"));
        QVERIFY(w.kinds()->chips().isEmpty());
        // Themes that arrive while the studio is open, without the chosen one.
        Json themes = storyhost::worldThemeFixtures();
        // Coastal is the first fixture, so dropping it leaves gothic and frontier, the two chips
        // expected below.
        themes.erase(themes.begin());
        {
            auto guard = w.s.host().lock();
            w.s.host().state().worldThemes = themes;
        }
        // Changing the host's state alone leaves the store as it was; this load brings the new
        // themes in, and the chips must follow without reopening the studio.
        finish(w.s.store().loadWorldThemes());
        QCOMPARE(w.kinds()->chips().size(), 2);
        // The draft's kind is gone: no chip on, a blank line, no settings.
        QCOMPARE(w.draft().worldTheme(), QStringLiteral("coastal"));
        for (SelectChip* c : w.kinds()->chips())
            QVERIFY(!c->isOn());
        QCOMPARE(w.kinds()->description()->text(), QStringLiteral(" "));
        QVERIFY(!w.settings->isVisible());
        // A draft with a vanished kind is not stuck: pressing an offered one brings the settings
        // back and takes the first of them.
        w.press("create.worldTheme.frontier");
        QVERIFY(w.settings->isVisible());
        QCOMPARE(w.draft().worldSetting(), QStringLiteral("dust-town"));
    }

    void descriptionLines_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("kindLine");
        QTest::addColumn<QString>("settingLine");
        QTest::newRow("theme and setting") << "coastal" << "harbour-town" << "Where the land ends and the lamps begin."
                                           << "Salt and rope.";
        QTest::newRow("setting without a description") << "coastal" << "salt-marsh"
                                                       << "Where the land ends and the lamps begin." << " ";
        QTest::newRow("unknown setting") << "coastal" << "nowhere" << "Where the land ends and the lamps begin."
                                         << " ";
        // With an unknown kind the setting picker is hidden, so this row's setting line is never
        // compared; the visibility check at the end of the test covers it.
        QTest::newRow("unknown theme") << "atlantis" << "harbour-town" << " " << " ";
    }

    void descriptionLines()
    {
        QFETCH(QString, theme);
        QFETCH(QString, setting);
        QFETCH(QString, kindLine);
        QFETCH(QString, settingLine);
        WorldStudio w;
        w.draft().setWorldTheme(theme);
        // Written after the kind, so that the row's setting is the one that stands.
        w.draft().setWorldSetting(setting);
        WorldDescription* kind = w.kinds()->description();
        QCOMPARE(kind->text(), kindLine);
        // A blank line keeps its place under the chips.
        QVERIFY(kind->isVisible());
        // Retried because the layout may give the line its height only once events have run.
        QTRY_VERIFY(kind->height() >= 14);
        QCOMPARE(kind->font(), Fonts::ui(12));
        if (w.settings->isVisible())
            QCOMPARE(w.settings->description()->text(), settingLine);
        // Keeps the condition above honest: the coastal rows must show the picker, so their
        // setting lines cannot be skipped unnoticed.
        QCOMPARE(w.settings->isVisible(), theme == "coastal");
    }

    void aLongDescriptionIsCutAtTwoLines()
    {
        WorldStudio w;
        w.press("create.worldTheme.frontier");
        WorldDescription* line = w.kinds()->description();
        const QString blurb = w.s.store().worldTheme("frontier")->blurb;
        QCOMPARE(line->text(), blurb);
        QCOMPARE(line->accessibleName(), blurb);
        // At 300 wide the blurb needs more than two lines. The first must be an untouched start of
        // the text and the second must end in an ellipsis (U+2026), while text() and the
        // accessible name keep the whole blurb.
        const QStringList lines = line->linesFor(300);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QVERIFY(blurb.startsWith(lines.first()));
        // Narrower text would wrap into more lines, but both widths hit the limit of two, so the
        // heights are equal.
        QCOMPARE(line->heightForWidth(300), line->heightForWidth(100));
        // A short one takes one line, at least 14 high.
        w.press("create.worldTheme.gothic");
        QCOMPARE(line->linesFor(600).size(), 1);
        QVERIFY(line->heightForWidth(600) >= 14);
        // The height shrinks with the line count, unless the blurb already fits on one line at
        // 300, where both heights may be the same.
        QVERIFY(line->heightForWidth(600) < line->heightForWidth(300) || line->linesFor(300).size() == 1);
    }

    // ---- Suggestions ----

    void isWrittenAndTheSuggestionChoice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("afterPress");
        // Pressing an option that is already written takes it out again, hence the empty text
        // afterwards.
        QTest::newRow("the same") << "wistful" << "wistful" << true << "";
        QTest::newRow("spaces and a line break around") << "  wistful \n" << "wistful" << true << "";
        QTest::newRow("other letter case") << "WISTFUL" << "wistful" << true << "";
        QTest::newRow("option in capitals") << "tense" << "Tense" << true << "";
        // Only the whole text counts as a match, and a press replaces what was there: "wist"
        // becomes "wistful", not "wistwistful".
        QTest::newRow("a part") << "wist" << "wistful" << false << "wistful";
        QTest::newRow("something else") << "grim and cold" << "Tense" << false << "Tense";
        QTest::newRow("empty") << "" << "wistful" << false << "wistful";
        // The field's text is trimmed before comparing but the option is not, so "salt-bitter" can
        // never equal " salt-bitter ".
        QTest::newRow("the option is not trimmed") << "salt-bitter" << " salt-bitter " << false << " salt-bitter ";
        QTest::newRow("nor is it for an empty field") << "" << " salt-bitter " << false << " salt-bitter ";
    }

    void isWrittenAndTheSuggestionChoice()
    {
        QFETCH(QString, text);
        QFETCH(QString, option);
        QFETCH(bool, written);
        QFETCH(QString, afterPress);
        QCOMPARE(WorldSuggestions::isWritten(option, text), written);

        WorldStudio w;
        // Set before the row is built, so the chip's first state has to come from text that was
        // already there.
        w.draft().setTone(text);
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* row = new WorldSuggestions({.label = QStringLiteral("Tone"),
                                          .identifierRoot = QStringLiteral("create.tones"),
                                          .text = [&w] { return w.draft().tone(); },
                                          .setText = [&w](const QString& t) { w.draft().setTone(t); }},
                                         &page);
        column->addWidget(row);
        row->setOptions({QStringLiteral("wistful"), QStringLiteral("Tense"), QStringLiteral(" salt-bitter ")});
        page.show();
        // The identifier carries the option exactly as given, outer spaces included.
        auto* c = page.findChild<SelectChip*>("create.tones." + option);
        QVERIFY(c);
        QCOMPARE(c->isOn(), written);
        c->click();
        QCOMPARE(w.draft().tone(), afterPress);
        // A pressed chip need not end up on. With " salt-bitter " the field now holds the option
        // itself, yet trimming the field makes the two differ, so the chip stays off.
        QCOMPARE(c->isOn(), WorldSuggestions::isWritten(option, afterPress));
        // A suggestion saves nothing.
        QCOMPARE(w.hooks, 0);
    }

    void suggestionsFollowTheirOptionsAndField()
    {
        // A plain string is enough, as the row reaches its field only through the two functions.
        // It is declared before the page because both hold a reference to it.
        QString field;
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* row = new WorldSuggestions({.label = QStringLiteral("Role"),
                                          .identifierRoot = QStringLiteral("create.roles"),
                                          .text = [&field] { return field; },
                                          .setText = [&field](const QString& t) { field = t; }},
                                         &page);
        column->addWidget(row);
        page.show();
        // No options: nothing shows, heading included.
        QVERIFY(!row->isVisible());
        row->setOptions({QStringLiteral("Smuggler"), QStringLiteral("Lighthouse keeper")});
        QVERIFY(row->isVisible());
        QCOMPARE(row->heading()->shownText(), QStringLiteral("ROLE"));
        QCOMPARE(row->chips().size(), 2);
        // Kept to compare by address later, which tells a reused chip from a new one with the same
        // name.
        SelectChip* keeper = row->chips().at(1);
        QCOMPARE(keeper->objectName(), QStringLiteral("create.roles.Lighthouse keeper"));
        QCOMPARE(keeper->accessibleName(), QStringLiteral("Lighthouse keeper"));

        // The field changes elsewhere; a refresh reads it again.
        field = QStringLiteral(" lighthouse KEEPER");
        // The row is not told about the change, so the chip stays off until refresh() reads the
        // field. Trimmed and without regard to case, " lighthouse KEEPER" then matches.
        QVERIFY(!keeper->isOn());
        row->refresh();
        QVERIFY(keeper->isOn());

        // New options keep the chips of values offered before, in the new order.
        row->setOptions({QStringLiteral("Lighthouse keeper"), QStringLiteral("Sheriff")});
        QCOMPARE(row->chips().size(), 2);
        // The same widget has moved from second place to first, and it is still on because the
        // field was not touched.
        QCOMPARE(row->chips().at(0), keeper);
        QVERIFY(keeper->isOn());
        // Retried because the dropped chip may leave the page only after events have run.
        QTRY_VERIFY(!page.findChild<SelectChip*>("create.roles.Smuggler"));
        QVERIFY(page.findChild<SelectChip*>("create.roles.Sheriff"));

        row->setOptions({});
        QVERIFY(!row->isVisible());
        QVERIFY(row->options().isEmpty());
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestWorldPickers)
#include "tst_worldpickers.moc"
