// The developer panel: its words and numbers as tables of pure functions
// (em dashes for numbers that cannot be shown, sums held at the 64-bit
// limits, the locale's grouping pinned to en_US), and the panel itself on
// the stand-in host: newest turn first, an open turn that stays open, the
// quality chips, the in-flight section and the notices.

#include "disclosure.h"
#include "inklabel.h"
#include "selectchip.h"
#include "settingstesting.h"
#include "storysettings/developerreadouts.h"
#include "storysettings/developersection.h"
#include "tint.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace settingstesting;
using storyhost::Json;
namespace R = DeveloperReadouts;

namespace {

// Sets just the fields that the readouts add up. Each bool becomes one model attempt, so {false,
// true} gives two attempts of which one failed, and an empty list gives a variant without
// attempts.
Domain::QuillmereVariant variant(const QString& id, qint64 out, double cost, QList<bool> attempts = {})
{
    Domain::QuillmereVariant v;
    v.id = id;
    v.usage.outputTokens = out;
    v.usage.cost = cost;
    for (bool success : attempts) {
        Domain::ModelAttempt a;
        a.success = success;
        v.modelAttempts.append(a);
    }
    return v;
}

// Leaving out the selected id gives a turn that names no variant as chosen. The id isn't checked
// against the variants, which lets a test name one that isn't there.
Domain::Turn turn(const QString& id, qint64 sequence, QList<Domain::QuillmereVariant> variants, QString selected = {})
{
    Domain::Turn t;
    t.id = id;
    t.sequence = sequence;
    t.variants = std::move(variants);
    t.selectedVariantID = std::move(selected);
    return t;
}

const QString dash = QString(QChar(0x2014));

} // namespace

// QtTest runs the private slots in the order they are declared. A slot ending in _data fills the
// table for its namesake, which then runs once for each row and reads it with QFETCH.
class TestDeveloperPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyStoryTotals();
    void tokenGrouping();
    void costs_data();
    void costs();
    void milliseconds_data();
    void milliseconds();
    void sumsSaturate();
    void turnSummaries_data();
    void turnSummaries();
    void selectedWithoutFallback();
    void routesAndDurations();
    void roleLabels();
    void tints_data();
    void tints();
    void inFlightPairs();
    void panelOnTheHost();
    void unknownFramesFillTheNotices();
};

// QtTest calls this slot ahead of the tests. Without the fixed locale, expected texts such as
// "1,234,567" would depend on the machine that runs them.
void TestDeveloperPanel::initTestCase()
{
    // Before the one formatter is made.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestDeveloperPanel::emptyStoryTotals()
{
    QCOMPARE(R::totalsLine({}), QStringLiteral("0 turns \u00B7 0 variants"));
    const ReadoutPairs pairs = R::totalsPairs(UsageTotal::of({}));
    // The whole list is compared, so the labels and their order are fixed along with the values.
    // Cache reads and writes share one pair, shown as "0/0".
    QCOMPARE(pairs, (ReadoutPairs{{"in", "0"}, {"out", "0"}, {"cache r/w", "0/0"}, {"cost", "$0"}}));
    const QList<Domain::Turn> turns{turn("a", 1, {variant("x", 1, 0), variant("y", 1, 0)}), turn("b", 2, {variant("z", 1, 0)})};
    // Variants are counted across the turns: two in "a" and one in "b" make 3.
    QCOMPARE(R::totalsLine(turns), QStringLiteral("2 turns \u00B7 3 variants"));
    // One of each is singular.
    QCOMPARE(R::totalsLine({turn("a", 1, {variant("x", 1, 0)})}), QStringLiteral("1 turn \u00B7 1 variant"));
}

void TestDeveloperPanel::tokenGrouping()
{
    QCOMPARE(R::tokens(1234567), QStringLiteral("1,234,567"));
    QCOMPARE(R::tokens(0), QStringLiteral("0"));
    QCOMPARE(R::tokens(-1200), QStringLiteral("-1,200"));
}

void TestDeveloperPanel::costs_data()
{
    QTest::addColumn<double>("dollars");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << 0.0 << "$0";
    QTest::newRow("four decimals") << 0.01234 << "$0.0123";
    // Rounding to four decimals leaves nothing of this amount, yet it doesn't read "$0". The short
    // form is for an exact zero, so a tiny cost can still be told from none.
    QTest::newRow("tiny") << 0.00001 << "$0.0000";
    QTest::newRow("not a number") << std::nan("") << dash;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << dash;
}

void TestDeveloperPanel::costs()
{
    QFETCH(double, dollars);
    QFETCH(QString, shown);
    QCOMPARE(R::cost(dollars), shown);
}

void TestDeveloperPanel::milliseconds_data()
{
    QTest::addColumn<double>("ms");
    QTest::addColumn<QString>("shown");
    // The fraction is cut off, not rounded: 812.9 gives 812, where rounding would give 813.
    QTest::newRow("fraction dropped") << 812.9 << "812 ms";
    QTest::newRow("zero") << 0.0 << dash;
    QTest::newRow("negative") << -4.0 << dash;
    QTest::newRow("not a number") << std::nan("") << dash;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << dash;
    QTest::newRow("beyond 64 bits") << 1e19 << dash;
    // The largest qint64 is 2^63 - 1, which a double can't hold; converted to double it becomes
    // 2^63. A limit check written as "greater than max" would therefore let this value through to
    // a conversion that has no defined result.
    QTest::newRow("exactly 2^63") << 9223372036854775808.0 << dash;
    // Milliseconds are written without grouping, unlike token counts.
    QTest::newRow("large but whole") << 1e15 << "1000000000000000 ms";
}

void TestDeveloperPanel::milliseconds()
{
    QFETCH(double, ms);
    QFETCH(QString, shown);
    QCOMPARE(R::milliseconds(ms), shown);
    // The same value goes through the variant's pairs too, where time to first token stands at
    // index 2 and total duration at index 3. Moving a pair in that list breaks these two checks.
    Domain::ModelUsage usage;
    usage.ttftMS = ms;
    usage.durationMS = ms;
    const ReadoutPairs pairs = R::variantPairs(usage);
    QCOMPARE(pairs.at(2), (QPair<QString, QString>{"ttft", shown}));
    QCOMPARE(pairs.at(3), (QPair<QString, QString>{"total", shown}));
}

void TestDeveloperPanel::sumsSaturate()
{
    const qint64 max = std::numeric_limits<qint64>::max();
    // The outputs are max - 1 and 5, whose true sum is 4 past the upper limit. The inputs below
    // are min + 1 and -5, whose sum is 4 past the lower one. Plain signed addition would overflow
    // in both cases.
    Domain::QuillmereVariant a = variant("a", max - 1, 0);
    a.usage.inputTokens = std::numeric_limits<qint64>::min() + 1;
    Domain::QuillmereVariant b = variant("b", 5, 0);
    b.usage.inputTokens = -5;
    const UsageTotal total = UsageTotal::of({a, b});
    QCOMPARE(total.output, max);
    QCOMPARE(total.input, std::numeric_limits<qint64>::min());
    QCOMPARE(R::saturatingAdd(1, 2), qint64(3));
}

void TestDeveloperPanel::turnSummaries_data()
{
    QTest::addColumn<QList<Domain::QuillmereVariant>>("variants");
    QTest::addColumn<QString>("summary");
    // The failed part and the cost part are left out when they are zero, while the output and
    // attempt counts are shown even at zero, as the last row has it.
    QTest::newRow("no failures, no cost") << QList{variant("a", 240, 0, {true, true})} << "240 out \u00B7 2 attempts";
    // Summed over both variants: 1000 + 204 = 1,204 out, 2 + 1 = 3 attempts with one failed, and
    // 0.01 + 0.00234 = 0.01234, shown as $0.0123.
    QTest::newRow("failure and cost")
        << QList{variant("a", 1000, 0.01, {false, true}), variant("b", 204, 0.00234, {true})}
        << "1,204 out \u00B7 3 attempts \u00B7 1 failed \u00B7 $0.0123";
    QTest::newRow("nothing") << QList<Domain::QuillmereVariant>{} << "0 out \u00B7 0 attempts";
}

void TestDeveloperPanel::turnSummaries()
{
    QFETCH(QList<Domain::QuillmereVariant>, variants);
    QFETCH(QString, summary);
    QCOMPARE(R::turnSummary(turn("t", 1, variants)), summary);
}

void TestDeveloperPanel::selectedWithoutFallback()
{
    const Domain::Turn named = turn("t", 1, {variant("a", 0, 0), variant("b", 0, 0)}, "b");
    QVERIFY(!R::isSelected(named, named.variants[0]));
    QVERIFY(R::isSelected(named, named.variants[1]));
    // Neither an empty id nor one that no variant bears selects anything. Falling back to the
    // first variant here would mark a choice that the turn doesn't hold.
    for (const QString& selected : {QString(), QStringLiteral("gone")}) {
        const Domain::Turn none = turn("t", 1, {variant("a", 0, 0), variant("b", 0, 0)}, selected);
        QVERIFY(!R::isSelected(none, none.variants[0]));
        QVERIFY(!R::isSelected(none, none.variants[1]));
    }
}

void TestDeveloperPanel::routesAndDurations()
{
    Domain::ModelAttempt a;
    // An attempt with nothing filled in gives an empty text, not a dash. Missing parts are skipped
    // along with their separator, so a provider alone reads "p".
    QCOMPARE(R::route(a), QString());
    a.provider = QStringLiteral("p");
    QCOMPARE(R::route(a), QStringLiteral("p"));
    a.requestedRoute = QStringLiteral("r");
    a.model = QStringLiteral("m");
    QCOMPARE(R::route(a), QStringLiteral("r \u00B7 p \u00B7 m"));
    a.startedAt = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    a.completedAt = a.startedAt.addMSecs(1500);
    QCOMPARE(R::duration(a), QStringLiteral("1500 ms"));
    // An attempt that ends before it starts keeps its negative duration. This differs from
    // milliseconds(), which shows a dash for values below zero.
    a.completedAt = a.startedAt.addMSecs(-250);
    QCOMPARE(R::duration(a), QStringLiteral("-250 ms"));
}

void TestDeveloperPanel::roleLabels()
{
    using Role = Domain::ModelRole;
    // The role is optional, and an attempt without one shows the dash.
    const QList<std::pair<std::optional<Role>, QString>> table{
        {Role::writer, "Writer"},         {Role::stateExtractor, "State extractor"},
        {Role::advisor, "Advisor"},       {Role::fixer, "Fixer"},
        {Role::visualDirector, "Visual director"}, {Role::inspiration, "Inspiration"},
        {std::nullopt, dash}};
    for (const auto& [role, label] : table)
        QCOMPARE(R::roleLabel(role), label);
}

void TestDeveloperPanel::tints_data()
{
    QTest::addColumn<QString>("severity");
    QTest::addColumn<int>("tint");  // 0 blood, 1 ember, 2 muted
    QTest::addColumn<QString>("label");
    QTest::newRow("error") << "error" << 0 << "error";
    QTest::newRow("contradiction") << "Contradiction" << 0 << "Contradiction";
    QTest::newRow("HIGH") << "HIGH" << 0 << "HIGH";
    QTest::newRow("warning") << "warning" << 1 << "warning";
    QTest::newRow("Medium") << "Medium" << 1 << "Medium";
    QTest::newRow("low") << "low" << 2 << "low";
    // Letter case doesn't matter for the tint, but spaces do: " high" isn't trimmed, so it matches
    // no known severity and stays muted. The label keeps the text as it came, except that an empty
    // one becomes "note".
    QTest::newRow("spaced") << " high" << 2 << " high";
    QTest::newRow("empty") << "" << 2 << "note";
}

void TestDeveloperPanel::tints()
{
    QFETCH(QString, severity);
    QFETCH(int, tint);
    QFETCH(QString, label);
    // The table's tint column indexes this array, so the order here has to match the legend beside
    // that column.
    const AdaptiveColor tints[] = {Tint::danger, Ink::ember, Ink::muted};
    QCOMPARE(R::severityTint(severity), tints[tint]);
    QCOMPARE(R::severityLabel(severity), label);
}

void TestDeveloperPanel::inFlightPairs()
{
    TurnGeneration g(TurnGeneration::Origin::action(Domain::ActionMode::act, QStringLiteral("Go.")), 3);
    // Before a phase is observed the phase reads "reaching" and there is no history pair, so the
    // list has three entries. Index 3 exists further down because phases have been observed by
    // then.
    QCOMPARE(R::inFlightPairs(g), (ReadoutPairs{{"phase", "reaching"}, {"attempts", "0"}, {"issues", "0"}}));
    g.observe({QStringLiteral("drafting")});
    g.observe({QStringLiteral("checking")});
    g.attempts.append(Domain::ModelAttempt{});
    const ReadoutPairs pairs = R::inFlightPairs(g);
    QCOMPARE(pairs.at(0).second, QStringLiteral("checking"));
    QCOMPARE(pairs.at(1).second, QStringLiteral("1"));
    // The history joins the observed phases in order of arrival, while the phase pair shows the
    // latest one. The initial "reaching" wasn't observed and doesn't appear.
    QCOMPARE(pairs.at(3), (QPair<QString, QString>{"history", "drafting \u2192 checking"}));
}

void TestDeveloperPanel::panelOnTheHost()
{
    Opened o([](storyhost::HostState& state, Json& story) {
        story["settings"]["quality"] = "immersive";
        state.extraFrameKinds = {"sparkle"};
    });
    // Declared before the panel, whose callback holds it by reference, so that it outlives the
    // panel.
    bool hidden = false;
    DeveloperSection panel(o.store(), o.story(), [&hidden] { hidden = true; });
    panel.show();
    // Newest turn first.
    QCOMPARE(panel.shownTurnIDs(), (QStringList{"turn_2", "turn_1"}));
    QVERIFY(!panel.findChild<InkLabel*>(QStringLiteral("developer.turns.empty"))->isVisible());
    QVERIFY(panel.findChild<InkLabel*>(QStringLiteral("developer.notices.empty"))->isVisible());
    QCOMPARE(panel.findChild<InkLabel*>(QStringLiteral("developer.totals"))->text(),
             QStringLiteral("2 turns \u00B7 2 variants"));
    QVERIFY(panel.qualityChip(Domain::QualityMode::immersive)->isOn());
    QVERIFY(!panel.qualityChip(Domain::QualityMode::studio)->isOn());

    // An opened turn stays open while its summary and versions change.
    TurnReadout* latest = panel.turnReadout(QStringLiteral("turn_2"));
    // The steps below share this panel and build on one another: the turn opened here has to be
    // open when the changed story is set.
    QTest::mouseClick(latest->disclosure()->header(), Qt::LeftButton);
    QVERIFY(latest->disclosure()->isOpen());
    Domain::Story story = o.story();
    // The story keeps its turns oldest first, so index 1 is turn_2. Its variant gets 5000 output
    // tokens and is then copied, which makes 10,000 for the turn. The copy needs an id of its own
    // to be found as a separate variant.
    story.turns[1].variants[0].usage.outputTokens = 5000;
    story.turns[1].variants.append(story.turns[1].variants[0]);
    story.turns[1].variants[1].id = QStringLiteral("variant_2_2");
    panel.setStory(story);
    // The pointers are compared, not just the ids: the readout has to be the same widget as
    // before. A rebuilt one would lose its open state.
    QCOMPARE(panel.turnReadout(QStringLiteral("turn_2")), latest);
    QVERIFY(latest->disclosure()->isOpen());
    QVERIFY(latest->disclosure()->summary()->startsWith(QStringLiteral("10,000 out")));
    QVERIFY(latest->findChild<QWidget*>(QStringLiteral("developer.variant.variant_2_2")));

    // The in-flight section comes and goes with the passage being written,
    // whose stream brings a frame of a kind this version does not read.
    QVERIFY(!panel.inFlight()->isVisibleTo(&panel));
    // The hold has to be in place before the send. It keeps the answer back, which gives the
    // checks a time when the passage is surely in flight.
    auto passage = o.h.host().hold("POST", "/v1/stories/:id/turns");
    o.store().send(Domain::ActionMode::act, QStringLiteral("Go."));
    QTRY_COMPARE(passage->arrived(), 1);
    QVERIFY(panel.inFlight()->isVisibleTo(&panel));
    passage->release();
    QTRY_VERIFY(!panel.findChild<InkLabel*>(QStringLiteral("developer.notices.empty"))->isVisibleTo(&panel));
    QTRY_VERIFY(!o.store().generation());
    QVERIFY(!panel.inFlight()->isVisibleTo(&panel));

    // The quality chips send only the quality, the one on too, and wait while busy.
    auto held = o.h.host().hold("PATCH", settingsRoute);
    // This chip is already on, and clicking it still sends a request.
    QTest::mouseClick(panel.qualityChip(Domain::QualityMode::immersive), Qt::LeftButton);
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(!panel.qualityChip(Domain::QualityMode::studio)->isEnabled());
    // The click on the disabled chip has to go nowhere. The list of sent bodies further down would
    // otherwise hold a second entry, with "studio".
    QTest::mouseClick(panel.qualityChip(Domain::QualityMode::studio), Qt::LeftButton);
    held->release();
    QTRY_VERIFY(panel.qualityChip(Domain::QualityMode::studio)->isEnabled());
    QCOMPARE(o.sent(), QList<Json>{Json({{"quality", "immersive"}})});
    QTest::mouseClick(panel.findChild<QWidget*>(QStringLiteral("developer.reset")), Qt::LeftButton);
    QVERIFY(hidden);
}

void TestDeveloperPanel::unknownFramesFillTheNotices()
{
    Opened o([](storyhost::HostState& state, Json&) { state.extraFrameKinds = {"sparkle", "glimmer"}; });
    DeveloperSection panel(o.store(), o.story(), {});
    panel.show();
    o.store().send(Domain::ActionMode::act, QStringLiteral("Light the lamp."));
    // One send streams both unknown kinds, and the log ends up with one notice for each. The
    // generation is awaited as well, so that the turn is finished before the story is read again.
    QTRY_COMPARE(o.store().protocolNoticeLog().size(), 2);
    QTRY_VERIFY(!o.store().generation());
    QVERIFY(!panel.findChild<InkLabel*>(QStringLiteral("developer.notices.empty"))->isVisible());
    // Rows added to a shown layout show on the next turn of the event loop.
    const auto shownNotices = [&panel] {
        // The rows are found by the sentence they show. Visible labels alone count, so a row that
        // exists but isn't laid out yet is left out, and the caller has to wait for the number it
        // expects.
        QStringList shown;
        for (InkLabel* label : panel.findChildren<InkLabel*>())
            if (label->isVisible() && label->text().contains(QStringLiteral("which this version doesn't read")))
                shown.append(label->text());
        return shown;
    };
    QTRY_COMPARE(shownNotices().size(), 2);
    const QStringList shown = shownNotices();
    QVERIFY(shown.first().contains(QStringLiteral("sparkle")));
    // The finished passage has become the third turn. Given the story again, the panel puts it
    // first.
    panel.setStory(o.story());
    QCOMPARE(panel.shownTurnIDs().first(), QStringLiteral("turn_3"));
}

// Supplies main() with an application object. The class has Q_OBJECT in a .cpp file, so its
// generated code is included right after.
QTEST_MAIN(TestDeveloperPanel)
#include "tst_developerpanel.moc"
