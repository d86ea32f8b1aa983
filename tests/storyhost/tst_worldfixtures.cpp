/*
 * Checks the JSON world themes that the story host supplies to tests and to the demo, with no GUI
 * application. One test walks the fixtures and raises a flag for each shape it meets, so a shape
 * that drops out of the fixtures fails the run. The other seeds a fresh host state and counts the
 * themes that are filled in throughout. Both tell usable primers from whitespace-only ones with
 * the same helpers.
 */
#include "demostudio.h"
#include "hoststate.h"
#include "worldfixtures.h"

#include <QTest>

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {
// An empty string counts as blank, because all_of is true over no characters. The lambda takes
// unsigned char because isspace is undefined for negative values, which bytes above 127 can be as
// plain char.
bool blank(const Json& text)
{
    const std::string s = text.get<std::string>();
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}
// Also true for an empty list, so callers that care about the difference test empty() themselves.
bool allBlank(const Json& list) { return std::all_of(list.begin(), list.end(), blank); }
} // namespace

// The world themes tests put on the stand-in host, and the demo's.
class TestWorldFixtures : public QObject {
    Q_OBJECT

private slots:
    void theFixturesHoldEveryShape()
    {
        const Json themes = storyhost::worldThemeFixtures();
        // A failed QCOMPARE leaves the test, so this also guards the fixed indices 1 and 2 used
        // further down.
        QCOMPARE(themes.size(), size_t(3));
        bool withSettings = false, withoutSettings = false, withPrimers = false, withoutPrimers = false,
             blankPrimers = false, withTones = false, withoutTones = false, withRoles = false,
             withoutRoles = false, withStyle = false, withoutStyle = false;
        for (const Json& theme : themes) {
            // The keys are checked before any is read: operator[] on a const Json has undefined
            // behaviour when the key is missing.
            for (const char* key : {"id", "label", "blurb", "settings", "archetypes", "sparks", "tones", "imageStyle"})
                QVERIFY2(theme.contains(key), key);
            (theme["settings"].empty() ? withoutSettings : withSettings) = true;
            (theme["tones"].empty() ? withoutTones : withTones) = true;
            (theme["archetypes"].empty() ? withoutRoles : withRoles) = true;
            (theme["imageStyle"].get<std::string>().empty() ? withoutStyle : withStyle) = true;
            for (const Json& setting : theme["settings"]) {
                // Emptiness has to be tested first, since allBlank is true for [] as well. So []
                // sets withoutPrimers, ["", " "] sets blankPrimers and ["", "Rain"] sets
                // withPrimers.
                if (setting["primers"].empty())
                    withoutPrimers = true;
                else if (allBlank(setting["primers"]))
                    blankPrimers = true;
                else
                    withPrimers = true;
            }
        }
        QVERIFY(withSettings && withoutSettings);
        QVERIFY(withPrimers && withoutPrimers && blankPrimers);
        QVERIFY(withTones && withoutTones && withRoles && withoutRoles && withStyle && withoutStyle);
        // Labels the studio also offers as flavours.
        QCOMPARE(themes[1]["label"].get<std::string>(), std::string("Gothic"));
        QCOMPARE(themes[2]["settings"][0]["label"].get<std::string>(), std::string("Western"));
    }

    void theDemoOffersTwoFullThemes()
    {
        storyhost::HostState state;
        storyhost::seedStudioDemo(state);
        int full = 0;
        for (const Json& theme : state.worldThemes) {
            // One setting with a single non-blank primer is enough; the theme's other settings may
            // have none.
            const bool primed = std::any_of(theme["settings"].begin(), theme["settings"].end(),
                                            [](const Json& s) { return !allBlank(s["primers"]) && !s["primers"].empty(); });
            if (primed && !theme["tones"].empty() && !theme["archetypes"].empty())
                ++full;
        }
        QVERIFY(full >= 2);
        // One theme without settings stays, labelled like a flavour.
        QVERIFY(std::any_of(state.worldThemes.begin(), state.worldThemes.end(),
                            [](const Json& t) { return t["settings"].empty() && t["label"] == "gothic"; }));
    }
};

QTEST_GUILESS_MAIN(TestWorldFixtures)
#include "tst_worldfixtures.moc"
