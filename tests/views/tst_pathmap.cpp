/*
 * Checks the rules behind the tree of story paths without opening a window or asking a host. Small
 * builders make nodes and families, the code under test turns them into rows, page state,
 * connector lines or card texts, and the results are flattened to strings, id lists or line lists
 * that a table can hold. Where cases form a table, a _data slot fills it and the slot of the same
 * name runs once per table row. State tests start from a fresh PathsPageState, and only the
 * Turkish locale test changes something process-wide, which it puts back before comparing.
 */
#include "paths/pathcard.h"
#include "paths/pathmaplayout.h"
#include "paths/pathrowgeometry.h"
#include "paths/pathspagestate.h"
#include "tint.h"

#include <QLocale>
#include <QTest>
#include <limits>

// The pure rules of the paths map: rows and rails, ancestor chains, matching,
// the page state's family choice and folding, connector lines and card texts.

namespace {

// Builds an available node whose depth and child count are just what the caller states; nothing
// here checks them against the parent. Tests use that to hand over impossible depths, loops and
// missing parents.
Domain::StoryPath node(QString id, std::optional<QString> parent, qint64 depth, QString title = {},
                       qint64 children = 0)
{
    Domain::StoryPath n;
    // Copied rather than moved, because an empty title falls back to the id three lines down. A
    // test about titles must therefore pass one, or the id becomes searchable text.
    n.id = id;
    n.parentID = std::move(parent);
    n.depth = depth;
    n.title = title.isEmpty() ? id : std::move(title);
    n.childCount = children;
    n.available = true;
    return n;
}

Domain::PathFamily family(QString id, QList<Domain::StoryPath> nodes,
                          QString title = QStringLiteral("Family"))
{
    Domain::PathFamily f;
    f.id = std::move(id);
    f.title = std::move(title);
    f.nodes = std::move(nodes);
    // Counted from f.nodes, since the parameter has been moved from by now and its size can no
    // longer be relied on.
    f.storyCount = f.nodes.size();
    return f;
}

// A (0), B (1, A), C (2, B), D (1, A), E (0).
Domain::PathFamily sample(QString cTitle = QStringLiteral("C"),
                          QString familyTitle = QStringLiteral("Family"))
{
    // Nodes are listed parent first, the order in which a tree is walked. A parent that comes
    // later in the list changes the laid-out depth, so reordering these five would change the
    // expected rows of many tests.
    return family(QStringLiteral("fam"),
                  {node("A", std::nullopt, 0, "A", 2), node("B", "A", 1, "B", 1),
                   node("C", "B", 2, cTitle), node("D", "A", 1), node("E", std::nullopt, 0)},
                  familyTitle);
}

// "id:rails:last" per row, rails as 1/0.
QStringList shape(const std::vector<PathMapRow>& rows)
{
    // One string per row keeps the expected tables short. "C:1:L" is row C with one rail that is
    // drawn and the last-sibling mark; "A::-" is a row without rails that has a later sibling. A
    // root and a depth 1 row look alike here, which is why laidOutDepths checks the depths
    // separately.
    QStringList out;
    for (const PathMapRow& row : rows) {
        QString rails;
        for (bool rail : row.rails)
            rails += rail ? QLatin1Char('1') : QLatin1Char('0');
        out << row.node.id + QLatin1Char(':') + rails + QLatin1Char(':') +
                   (row.last ? QLatin1Char('L') : QLatin1Char('-'));
    }
    return out;
}

QStringList idsOf(const QList<Domain::StoryPath>& nodes)
{
    QStringList out;
    for (const auto& n : nodes)
        out << n.id;
    return out;
}

using Set = QSet<QString>;

} // namespace

// QTest keeps table cells as QVariant, so a type used in addColumn and QFETCH must be known to the
// meta-type system. The macro specialises a Qt template and so has to stand at global scope,
// outside the unnamed namespace above.
Q_DECLARE_METATYPE(Domain::PathFamily)
Q_DECLARE_METATYPE(Domain::StoryPath)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestPathMap : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<Domain::PathFamily>("family");
        QTest::addColumn<Set>("collapsed");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        // A is not last because root E follows, and B is not last because its sibling D follows.
        // C's single rail is 1 for the same reason: B's line must run past C to reach D. C, D and
        // E each end their group of siblings.
        const QStringList all{"A::-", "B::-", "C:1:L", "D::L", "E::L"};
        QTest::newRow("no folds, no search") << sample() << Set{} << QString() << all;
        QTest::newRow("fold B hides C")
            << sample() << Set{"B"} << QString() << QStringList{"A::-", "B::-", "D::L", "E::L"};
        QTest::newRow("fold A hides B, C, D")
            << sample() << Set{"A"} << QString() << QStringList{"A::-", "E::L"};
        QTest::newRow("a fold under a fold changes nothing")
            << sample() << Set{"A", "B"} << QString() << QStringList{"A::-", "E::L"};
        // The query is trimmed and matched without regard to case. Last marks and rails come from
        // the rows that remain, not from the full family: with D and E gone, A and B both turn
        // last and C's rail drops from 1 to 0.
        QTest::newRow("search keeps a match and its ancestors")
            << sample(QStringLiteral("Cave")) << Set{} << QStringLiteral("  CAVE\n")
            << QStringList{"A::L", "B::L", "C:0:L"};
        // The family title outranks both the filter and the folds: B is folded and only C's title
        // matches, yet all five rows appear, with the same marks as in an unfiltered family.
        QTest::newRow("a matching family title shows all, folds ignored")
            << sample(QStringLiteral("Cave"), QStringLiteral("The cave family")) << Set{"B"}
            << QStringLiteral("cave") << all;
        QTest::newRow("a search with no match")
            << sample() << Set{} << QStringLiteral("zzz") << QStringList{};
        // Whitespace trims to an empty query, which must take the folding path. Treated as a real
        // search it would bring C back although B is folded.
        QTest::newRow("blanks are no search: folds apply")
            << sample() << Set{"B"} << QStringLiteral("  \n ")
            << QStringList{"A::-", "B::-", "D::L", "E::L"};
        // Laid out before its parent, a path stands at depth 0.
        QTest::newRow("a path listed before its parent")
            << family("f", {node("C", "P", 2, "cave"), node("P", "G", 1, "p"),
                            node("G", std::nullopt, 0, "g")})
            << Set{} << QStringLiteral("cave") << QStringList{"C::L", "P::L"};
        QTest::newRow("skipped levels get false rails")
            << family("f", {node("A", std::nullopt, 0), node("B", "A", 1), node("C", "B", 2),
                            node("E", std::nullopt, 0), node("X", "C", 3)})
            << Set{} << QString() << QStringList{"A::-", "B::L", "C:0:L", "E::L", "X:00:L"};
        // X states depth 3 but its parent R is at 0, so it lands at 1. Y is then measured from X's
        // laid-out depth, not its stated one, and lands at 2 with one rail.
        QTest::newRow("a depth past the parent's is laid out one below it")
            << family("f", {node("R", std::nullopt, 0), node("X", "R", 3),
                            node("Y", "X", 1'000'000'000'000)})
            << Set{} << QString() << QStringList{"R::L", "X::L", "Y:0:L"};
        // A row has one rail for each ancestor below the root, and at most three are kept. F at
        // depth 5 has four: B 1, C 0, D 1, E 0. The first stays and so do the deepest two, D and
        // E, which gives 110; C's is dropped. E at depth 4 has exactly three and loses none.
        QTest::newRow("rows past the depth cap hold column 0's rail and the deepest two")
            << family("f", {node("A", std::nullopt, 0), node("B", "A", 1), node("C", "B", 2),
                            node("D", "C", 3), node("E", "D", 4), node("F", "E", 5),
                            node("F2", "E", 5), node("D2", "C", 3), node("B2", "A", 1)})
            << Set{} << QString()
            << QStringList{"A::L",    "B::-",     "C:1:L",   "D:10:-", "E:101:L",
                           "F:110:-", "F2:110:L", "D2:10:L", "B2::L"};
        // R is folded as well, so S is hidden. The fold has to work from the corrected depth of R,
        // not from -3.
        QTest::newRow("a negative depth counts as 0")
            << family("f", {node("R", std::nullopt, -3), node("S", "R", 1)}) << Set{"R"}
            << QString() << QStringList{"R::L"};
        // Rows are made per node, not per id, so the second K is not swallowed. Both K rows carry
        // the last mark.
        QTest::newRow("duplicate ids: every node laid out")
            << family("f", {node("R", std::nullopt, 0), node("K", "R", 1), node("K", "R", 1)})
            << Set{} << QString() << QStringList{"R::L", "K::L", "K::L"};
        QTest::newRow("empty family") << family("f", {}) << Set{} << QString() << QStringList{};
    }

    void rows()
    {
        QFETCH(Domain::PathFamily, family);
        QFETCH(Set, collapsed);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(shape(PathMapLayout::rows(family, collapsed, query)), expected);
    }

    // The depth each row is laid out at, whatever depth the host states.
    void laidOutDepths_data()
    {
        // The rule under test: a node whose parent was laid out earlier gets its stated depth,
        // held between 0 and the parent's laid-out depth plus one. Without such a parent it gets
        // 0. A stated depth can thus pull a row up, but not push it further down than its parent
        // allows.
        QTest::addColumn<Domain::PathFamily>("family");
        QTest::addColumn<QList<qint64>>("depths");
        QTest::newRow("honest depths stay") << sample() << QList<qint64>{0, 1, 2, 1, 0};
        QTest::newRow("a trillion levels under a root")
            << family("f", {node("R", std::nullopt, 0), node("X", "R", 1'000'000'000'000)})
            << QList<qint64>{0, 1};
        // The stated value may only be compared, not added to: one more than the largest qint64
        // would overflow. Bounding by the parent's small depth gives 1 and then 2.
        QTest::newRow("the largest depth there is")
            << family("f", {node("R", std::nullopt, 0),
                            node("X", "R", std::numeric_limits<qint64>::max()),
                            node("Y", "X", std::numeric_limits<qint64>::max())})
            << QList<qint64>{0, 1, 2};
        QTest::newRow("a root that claims depth")
            << family("f", {node("R", std::nullopt, 7), node("S", "R", 8)}) << QList<qint64>{0, 1};
        // C could stand at 2 under B but states 1, and the smaller value wins.
        QTest::newRow("shallower than the chain allows stays")
            << family("f", {node("A", std::nullopt, 0), node("B", "A", 1), node("C", "B", 1)})
            << QList<qint64>{0, 1, 1};
        QTest::newRow("negative depths")
            << family("f", {node("R", std::nullopt, -3),
                            node("S", "R", std::numeric_limits<qint64>::min())})
            << QList<qint64>{0, 0};
        QTest::newRow("a dangling parent")
            << family("f", {node("X", "gone", 4)}) << QList<qint64>{0};
        // X is first and its parent Y has not been laid out yet, so X starts at 0. Y then finds X
        // and goes to 1. One pass in list order ends without following the loop.
        QTest::newRow("a loop") << family("f", {node("X", "Y", 1), node("Y", "X", 1)})
                                << QList<qint64>{0, 1};
        // C states depth 2 under K. Measured from the first K, at depth 1, it may keep 2; measured
        // from the second K, a root at 0, it would be cut to 1.
        QTest::newRow("duplicate ids: the first stands")
            << family("f", {node("R", std::nullopt, 0), node("K", "R", 1),
                            node("K", std::nullopt, 0), node("C", "K", 2)})
            << QList<qint64>{0, 1, 0, 2};
    }

    void laidOutDepths()
    {
        QFETCH(Domain::PathFamily, family);
        QFETCH(QList<qint64>, depths);
        QList<qint64> laidOut;
        // No folds and no query, so no row is filtered out and the depths line up with the nodes
        // one for one.
        for (const PathMapRow& row : PathMapLayout::rows(family, {}, QString()))
            laidOut << row.node.depth;
        QCOMPARE(laidOut, depths);
    }

    // The host's answer that aborted the app: one path under a root at depth
    // 10^12 (a 125 GB rail list), and an honest chain 20,000 deep (every row
    // copying every rail above it).
    void deepChainsLayOutEveryRow()
    {
        const auto bomb = family(
            "f", {node("R", std::nullopt, 0, "R", 1), node("X", "R", 1'000'000'000'000, "X")});
        const auto bombRows = PathMapLayout::rows(bomb, {}, QString());
        QCOMPARE(shape(bombRows), (QStringList{"R::L", "X::L"}));

        // With all rails kept, this chain would need 19,998 × 19,999 / 2, close to 200 million
        // entries. The depth also makes any recursion per level or any repeated walk to the root
        // show up as a crash or a very slow test.
        constexpr int deep = 20'000;
        QList<Domain::StoryPath> nodes;
        for (int level = 0; level < deep; ++level)
            nodes << node(QStringLiteral("c%1").arg(level),
                          level ? std::optional<QString>(QStringLiteral("c%1").arg(level - 1))
                                : std::nullopt,
                          level);
        // A sibling of the chain's third path, listed last, keeps a line
        // running beside the chain below the second path.
        nodes << node(QStringLiteral("side"), QStringLiteral("c1"), 2);
        const auto chain = family("f", nodes);
        const auto rows = PathMapLayout::rows(chain, {}, QString());
        QCOMPARE(rows.size(), size_t(deep + 1));
        size_t rails = 0;
        for (const PathMapRow& row : rows)
            rails += row.rails.size();
        // Three rails a row is the bound that keeps memory linear in the number of rows. It is
        // checked on the sum because the cost lies in the total, not in a single deep row.
        QVERIFY(rails <= 3 * rows.size());
        const PathMapRow& bottom = rows[deep - 1];
        QCOMPARE(bottom.node.depth, qint64(deep - 1));
        QCOMPARE(bottom.rails, (std::vector<bool>{false, false, false}));
        QVERIFY(bottom.last);
        // Under the second path the rows drawn with every column show its
        // line in column 1; deeper ones keep column 0 and their deepest two.
        QCOMPARE(rows[3].rails, (std::vector<bool>{false, true}));
        // c4 has three ancestors below the root: c1 without a later sibling, c2 with "side" after
        // it, and c3 without. That gives false, true, false. For c5 the kept ones are c1, c3 and
        // c4, so the true rail of c2 falls out of the cut.
        QCOMPARE(rows[4].rails, (std::vector<bool>{false, true, false}));
        QCOMPARE(rows[5].rails, (std::vector<bool>{false, false, false}));
        QCOMPARE(rows[2].node.id, QStringLiteral("c2"));
        // c2 is followed by its whole subtree before "side" appears, almost 20,000 rows later. The
        // last mark must look past all of those to find the sibling.
        QVERIFY(!rows[2].last);
        QCOMPARE(rows[deep].node.id, QStringLiteral("side"));
        QCOMPARE(rows[deep].rails, (std::vector<bool>{false}));
        QVERIFY(rows[deep].last);

        // Folding the root hides the whole chain in one pass.
        const auto folded = PathMapLayout::rows(chain, {QStringLiteral("c0")}, QString());
        QCOMPARE(shape(folded), QStringList{"c0::L"});
    }

    void clearingTheSearchBringsFoldsBack()
    {
        const auto f = sample(QStringLiteral("Cave"), QStringLiteral("cave family"));
        // The same fold set goes in both times. A title match only sets the folds aside, giving 5
        // rows; without the query B hides C again and 4 remain.
        QCOMPARE(PathMapLayout::rows(f, {"B"}, QStringLiteral("cave")).size(), size_t(5));
        QCOMPARE(PathMapLayout::rows(f, {"B"}, QString()).size(), size_t(4));
    }

    void ancestry_data()
    {
        QTest::addColumn<Domain::PathFamily>("family");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("chain") << sample() << std::optional<QString>("C")
                               << QStringList{"A", "B", "C"};
        QTest::newRow("root") << sample() << std::optional<QString>("A") << QStringList{"A"};
        QTest::newRow("none") << sample() << std::optional<QString>() << QStringList{};
        QTest::newRow("unknown") << sample() << std::optional<QString>("nope") << QStringList{};
        // C's parent id B fits two nodes. The first B hangs under A, the second is a root, so
        // picking the second would give B, C and lose A. The ids alone don't show which B was
        // returned, hence the extra title check in the test body.
        auto dup = family("f", {node("A", std::nullopt, 0), node("B", "A", 1, "first"),
                                node("B", std::nullopt, 0, "second"), node("C", "B", 2)});
        QTest::newRow("duplicate ids: the first stands")
            << dup << std::optional<QString>("C") << QStringList{"A", "B", "C"};
        // The walk goes from X up to Y and stops when Y points back at X. Each node appears once,
        // and the order is still topmost first, ending with the id that was asked for.
        QTest::newRow("loop") << family("f", {node("X", "Y", 1), node("Y", "X", 1)})
                              << std::optional<QString>("X") << QStringList{"Y", "X"};
        QTest::newRow("dangling parent") << family("f", {node("X", "gone", 1)})
                                         << std::optional<QString>("X") << QStringList{"X"};
    }

    void ancestry()
    {
        QFETCH(Domain::PathFamily, family);
        QFETCH(std::optional<QString>, id);
        QFETCH(QStringList, expected);
        // The chain runs from the root down to the node itself. No id and an unknown id both give
        // an empty chain, while a parent that can't be found just ends the climb.
        const auto chain = PathMapLayout::ancestry(family, id);
        QCOMPARE(idsOf(chain), expected);
        if (QTest::currentDataTag() == QByteArray("duplicate ids: the first stands"))
            QCOMPARE(chain[1].title, QStringLiteral("first"));
    }

    void matching_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        // The two spellings of the same word differ in code points: one é, or an e followed by a
        // combining accent. Both title and query need the same normalisation before comparing, yet
        // the accent must survive it, so a plain "cafe" finds nothing.
        const QString precomposed = QStringLiteral("Caf\u00E9");
        const QString decomposed = QStringLiteral("Cafe\u0301");
        QTest::newRow("precomposed finds decomposed")
            << decomposed << QStringLiteral("caf\u00E9") << true;
        QTest::newRow("decomposed finds precomposed")
            << precomposed << QStringLiteral("CAFE\u0301") << true;
        QTest::newRow("accents do not fold") << precomposed << QStringLiteral("cafe") << false;
        QTest::newRow("case folds")
            << QStringLiteral("The Iron Gate") << QStringLiteral("IRON") << true;
        QTest::newRow("dotted capital I")
            << QStringLiteral("\u0130stanbul") << QStringLiteral("\u0130") << true;
        QTest::newRow("sharp s") << QStringLiteral("Stra\u00DFe") << QStringLiteral("\u1E9E")
                                 << true;
        QTest::newRow("titles only, not ids")
            << QStringLiteral("Other") << QStringLiteral("x1") << false;
    }

    void matching()
    {
        QFETCH(QString, title);
        QFETCH(QString, query);
        QFETCH(bool, found);
        // The dash as family title keeps it out of the way. A title that contained the query would
        // show all rows, and a failed node match would go unnoticed.
        const auto f = family("f", {node("x1", std::nullopt, 0, title)}, QStringLiteral("—"));
        QCOMPARE(!PathMapLayout::rows(f, {}, query).empty(), found);
    }

    void aTurkishDefaultLocaleGivesTheSameRows()
    {
        const auto f = family("f",
                              {node("a", std::nullopt, 0, QStringLiteral("TITLE")),
                               node("b", std::nullopt, 0, QStringLiteral("Ilk"))},
                              QStringLiteral("—"));
        const auto before = shape(PathMapLayout::rows(f, {}, QStringLiteral("title")));
        const auto beforeI = shape(PathMapLayout::rows(f, {}, QStringLiteral("ILK")));
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        const auto after = shape(PathMapLayout::rows(f, {}, QStringLiteral("title")));
        const auto afterI = shape(PathMapLayout::rows(f, {}, QStringLiteral("ILK")));
        // Restored before the comparisons, because a failing QCOMPARE returns from the slot at
        // once and would leave the Turkish default in place for the tests that follow.
        QLocale::setDefault(saved);
        QCOMPARE(after, before);
        QCOMPARE(afterI, beforeI);
        QCOMPARE(before, QStringList{"a::L"});
    }

    // ---- The page state ---------------------------------------------------

    void familyChoice_data()
    {
        // Order of choice without a query: the chosen id if the catalogue has it, then the family
        // that holds the focus story, then the first one. With a query the chosen family stays
        // only while it yields rows; otherwise the first family with rows is taken, or none.
        QTest::addColumn<QString>("familyID");
        QTest::addColumn<std::optional<QString>>("focus");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chosen id") << "f2" << std::optional<QString>("c1") << QString() << "f2";
        QTest::newRow("focus family")
            << QString() << std::optional<QString>("c1") << QString() << "f3";
        QTest::newRow("unknown choice, focus family")
            << "gone" << std::optional<QString>("c1") << QString() << "f3";
        QTest::newRow("first") << QString() << std::optional<QString>() << QString() << "f1";
        QTest::newRow("search keeps the chosen family while it has rows")
            << "f2" << std::optional<QString>() << "b"
            << "f2";
        QTest::newRow("search moves to the first family with rows")
            << "f2" << std::optional<QString>() << "cave"
            << "f3";
        QTest::newRow("search with no rows anywhere")
            << "f2" << std::optional<QString>() << "zzz" << QString();
    }

    void familyChoice()
    {
        QFETCH(QString, familyID);
        QFETCH(std::optional<QString>, focus);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        PathsPageState state;
        state.catalog = threeFamilies();
        state.familyID = familyID;
        state.query = query;
        const Domain::PathFamily* shown = state.family(focus);
        // An empty id stands for the null pointer returned when no family has rows, so callers of
        // family() must be ready for null.
        QCOMPARE(shown ? shown->id : QString(), expected);
        // Falling back to another family only affects what is shown. The stored choice stays, even
        // "gone", so the chosen family can return when the search is cleared.
        QCOMPARE(state.familyID, familyID);
    }

    void defaultFoldingOncePerFamilyAndStory()
    {
        PathsPageState state;
        state.catalog = threeFamilies();
        // f3: c0 (0) > c1 (1, children) > c2 (2, children) > c3 (3); c4 (1, children) > c5 (2)
        state.initializeFamily(QStringLiteral("c2"));
        QCOMPARE(state.family(QStringLiteral("c2"))->id, QStringLiteral("f3"));
        // By default the nodes below the root that have children fold: c1, c2 and c4. The way to
        // c2 is then opened, which takes out c1 and c2 and leaves c4.
        QCOMPARE(state.collapsed, (Set{"c4"}));
        QVERIFY(state.initialized.contains("f3"));
        // Two keys are remembered: one for the family's default folds and one for the family and
        // story together. The second lets a different story open its own way later without running
        // the default folds again.
        QVERIFY(state.initialized.contains("f3:c2"));

        // The reader's folds survive a refresh; the way to the story opens once.
        state.collapsed = {"c1"};
        state.initializeFamily(QStringLiteral("c2"));
        QCOMPARE(state.collapsed, (Set{"c1"}));
        // Another story of the family opens its way once.
        state.initializeFamily(QStringLiteral("c5"));
        // Only the way to c5 is opened here. Had the default folds run a second time, c2 would be
        // back in the set.
        QCOMPARE(state.collapsed, (Set{"c1"}));
        state.collapsed.insert("c4");
        state.initializeFamily(QStringLiteral("c5"));
        // c4 lies on the way to c5, but that way was opened before, so a fold the reader made
        // since then stays. The extra parentheses keep the macro from splitting its arguments at
        // the comma inside the braces.
        QCOMPARE(state.collapsed, (Set{"c1", "c4"}));

        // Without a focus: roots and leaves never fold.
        PathsPageState plain;
        plain.catalog = threeFamilies();
        plain.familyID = "f3";
        plain.initializeFamily(std::nullopt);
        QCOMPARE(plain.collapsed, (Set{"c1", "c2", "c4"}));
    }

    void findCurrent_data()
    {
        QTest::addColumn<bool>("withCatalog");
        QTest::addColumn<std::optional<QString>>("open");
        QTest::addColumn<bool>("changes");
        QTest::newRow("the open story's family") << true << std::optional<QString>("c3") << true;
        QTest::newRow("no story") << true << std::optional<QString>() << false;
        QTest::newRow("no catalogue") << false << std::optional<QString>("c3") << false;
        QTest::newRow("no match") << true << std::optional<QString>("elsewhere") << false;
    }

    void findCurrent()
    {
        QFETCH(bool, withCatalog);
        QFETCH(std::optional<QString>, open);
        QFETCH(bool, changes);
        PathsPageState state;
        if (withCatalog)
            state.catalog = threeFamilies();
        state.familyID = "f1";
        state.query = "a";
        // c1 and c2 lie on the way to c3, c4 is in the same family but off that way, and "other"
        // belongs to no family here. Only the first two may be unfolded.
        state.collapsed = {"c1", "c2", "c4", "other"};
        const PathsPageState before = state;
        QCOMPARE(state.findCurrent(open), changes);
        // A call that finds nothing must leave the page as it was. The locate counter matters as
        // much as the folds, since raising it would signal a jump although there is no story to
        // jump to.
        if (!changes) {
            QCOMPARE(state.familyID, before.familyID);
            QCOMPARE(state.collapsed, before.collapsed);
            QCOMPARE(state.locate, 0);
            return;
        }
        QCOMPARE(state.familyID, QStringLiteral("f3"));
        QVERIFY(state.query.isEmpty());
        QCOMPARE(state.selectedID, open);
        QCOMPARE(state.collapsed, (Set{"c4", "other"}));
        QCOMPARE(state.locate, 1);
        // Opening the way here does not record the family as initialised, so its default folds are
        // still due at the next initializeFamily.
        QVERIFY(state.initialized.isEmpty());
    }

    void choosingAFamily()
    {
        PathsPageState state;
        state.catalog = threeFamilies();
        state.selectedID = "a";
        state.query = "x";
        // Besides switching, this drops the selection and the query, which belonged to the old
        // family, sets up the new family's default folds and raises locate by one.
        state.chooseFamily("f3", std::nullopt);
        QCOMPARE(state.familyID, QStringLiteral("f3"));
        QVERIFY(!state.selectedID);
        QVERIFY(state.query.isEmpty());
        QVERIFY(state.initialized.contains("f3"));
        QCOMPARE(state.locate, 1);
    }

    void expandAllKeepsOtherFamiliesFolds()
    {
        PathsPageState state;
        state.catalog = threeFamilies();
        state.collapsed = {"c1", "c4", "a"};
        // The fold set is shared by all families, so expanding must remove only the ids of the
        // given one. Clearing the set would also lose "a", which belongs to f1.
        state.expandAll(state.catalog->families[2]);
        QCOMPARE(state.collapsed, (Set{"a"}));
    }

    void singlePath()
    {
        PathsPageState state;
        // False before a catalogue has arrived: not loaded is not the same as holding one path.
        // After that the count spans families, so one path in each of two families is already too
        // many.
        QVERIFY(!state.singlePath());
        state.catalog = HostAPI::PathCatalog{{family("f", {node("a", std::nullopt, 0)})}};
        QVERIFY(state.singlePath());
        state.catalog->families.append(family("g", {node("b", std::nullopt, 0)}));
        QVERIFY(!state.singlePath());
    }

    void previewedNodeRule()
    {
        const auto f = sample();
        // The first id wins if the family contains it, then the second, then the first node. "zz"
        // is not in the family, so the choice falls to C. An empty family gives no node, and the
        // caller has to check for that.
        QCOMPARE(previewedNode(f, QStringLiteral("D"), QStringLiteral("C"))->id,
                 QStringLiteral("D"));
        QCOMPARE(previewedNode(f, QStringLiteral("zz"), QStringLiteral("C"))->id,
                 QStringLiteral("C"));
        QCOMPARE(previewedNode(f, std::nullopt, std::nullopt)->id, QStringLiteral("A"));
        QVERIFY(!previewedNode(family("f", {}), std::nullopt, std::nullopt));
    }

    // ---- Connectors and rows ----------------------------------------------

    void connectors_data()
    {
        QTest::addColumn<qint64>("depth");
        QTest::addColumn<QList<bool>>("rails");
        QTest::addColumn<bool>("last");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QList<QLineF>>("lines");
        // Must equal the height passed to forRow in the test body. Lines that run on end at h +
        // 14, reaching across the 14 pixel gap that rowHeight adds below a card.
        const qreal h = 100;
        QTest::newRow("root: nothing")
            << qint64(0) << QList<bool>{} << true << true << QList<QLineF>{};
        QTest::newRow("wide depth 1 last") << qint64(1) << QList<bool>{} << true << true
                                           << QList<QLineF>{{10, -14, 10, 28}, {10, 28, 20, 28}};
        QTest::newRow("wide depth 1 not last")
            << qint64(1) << QList<bool>{} << false << true
            << QList<QLineF>{{10, -14, 10, h + 14}, {10, 28, 20, 28}};
        // Narrow columns are 13 wide, so the own line of depth 3 sits in the middle of the third
        // column: 2 × 13 + 6.5 = 32.5. The branch ends at 3 × 13 = 39, where the card begins.
        QTest::newRow("narrow depth 3") << qint64(3) << QList<bool>{false, false} << true << false
                                        << QList<QLineF>{{32.5, -14, 32.5, 28}, {32.5, 28, 39, 28}};
        QTest::newRow("rails true, false")
            << qint64(3) << QList<bool>{true, false} << true << true
            << QList<QLineF>{{10, -14, 10, h + 14}, {50, -14, 50, 28}, {50, 28, 60, 28}};
        // Four columns are drawn and the fourth, at x = 70, is the row's own. The other three take
        // rail 0 and the last two of the five rails, all true here, so lines appear at 10, 30 and
        // 50. The two false rails in the middle have no column.
        QTest::newRow("depth 6 keeps column 0's rail and the deepest 2")
            << qint64(6) << QList<bool>{true, false, false, true, true} << true << true
            << QList<QLineF>{{10, -14, 10, h + 14},
                             {30, -14, 30, h + 14},
                             {50, -14, 50, h + 14},
                             {70, -14, 70, 28},
                             {70, 28, 80, 28}};
        QTest::newRow("depth 5 cut to 4 columns keeps column 0's rail")
            << qint64(5) << QList<bool>{true, false, false, false} << false << true
            << QList<QLineF>{{10, -14, 10, h + 14}, {70, -14, 70, h + 14}, {70, 28, 80, 28}};
        // The true rail at index 1 is cut away. Column 0 is false, and the deepest two, false and
        // true, fill columns 1 and 2, so the only rail drawn is at x = 50.
        QTest::newRow("depth 5 without a root rail")
            << qint64(5) << QList<bool>{false, true, false, true} << false << true
            << QList<QLineF>{{50, -14, 50, h + 14}, {70, -14, 70, h + 14}, {70, 28, 80, 28}};
    }

    void connectors()
    {
        QFETCH(qint64, depth);
        QFETCH(QList<bool>, rails);
        QFETCH(bool, last);
        QFETCH(bool, wide);
        QFETCH(QList<QLineF>, lines);
        PathMapRow row{.node = node("n", "p", depth),
                       .rails = std::vector<bool>(rails.begin(), rails.end()),
                       .last = last};
        const QPainterPath path = PathConnectors::forRow(row, wide, 100);
        QList<QLineF> drawn;
        // Each line is its own moveTo and lineTo pair, so elements are read two at a time. A
        // polyline through the corner would look the same on screen but fail here, as its second
        // pair would not start with a move.
        for (int i = 0; i + 1 < path.elementCount(); i += 2) {
            const auto a = path.elementAt(i);
            const auto b = path.elementAt(i + 1);
            QVERIFY(a.isMoveTo() && b.isLineTo());
            drawn << QLineF(a.x, a.y, b.x, b.y);
        }
        QCOMPARE(drawn, lines);
        // The indent stops growing at four steps, the same limit as the columns. If the two
        // drifted apart, the branch would end short of the card or run under it.
        QCOMPARE(PathRowGeometry::indentation(depth, wide),
                 int(std::min<qint64>(depth, 4)) * (wide ? 20 : 13));
    }

    void rowGeometry()
    {
        const QRect card = PathRowGeometry::cardRect(2, true, 400, 90);
        // At depth 2 the card starts at 2 × 20 = 40 and leaves 4 for a gap and 32 for the fold
        // button, so it is 324 wide.
        QCOMPARE(card, QRect(40, 0, 400 - 40 - 4 - 32, 90));
        // QRect::right() is left + width - 1, here 363, hence the + 1. The button starts at 368
        // and ends at 399, the last pixel of a row 400 wide.
        QCOMPARE(PathRowGeometry::foldRect(2, true, 400), QRect(card.right() + 1 + 4, 0, 32, 44));
        QCOMPARE(PathRowGeometry::foldRect(2, true, 400).right(), 399);
        // A card of 30 is raised to the minimum of 44, the height of the fold button, before the
        // gap of 14 is added.
        QCOMPARE(PathRowGeometry::rowHeight(30), 44 + 14);
        QCOMPARE(PathRowGeometry::cardRect(9, false, 400, 10).left(), 52);
    }

    // ---- Cards ------------------------------------------------------------

    void cardTexts_data()
    {
        QTest::addColumn<Domain::StoryPath>("path");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QStringList>("lines");

        auto base = [](qint64 turns) {
            Domain::StoryPath p = node("p", std::nullopt, 0, QStringLiteral("Title"));
            p.turnCount = turns;
            return p;
        };
        // Takes the path by value, so the caller's copy stays without an origin. Sequence 0 means
        // the path branched at the start; a higher number is shown as the passage it branched
        // from.
        auto withOrigin = [](Domain::StoryPath p, qint64 sequence, qint64 depth) {
            p.origin = Domain::StoryOrigin{.storyID = "o",
                                           .title = "Origin",
                                           .turnID = {},
                                           .variantID = {},
                                           .sequence = sequence,
                                           .excerpt = {}};
            p.depth = depth;
            p.parentID = QStringLiteral("o");
            return p;
        };
        QTest::newRow("one passage")
            << base(1) << false << "Original"
            << "1 passage" << QStringList{"Title", "Original", "1 passage"};
        QTest::newRow("no passages")
            << base(0) << false << "Original"
            << "0 passages" << QStringList{"Title", "Original", "0 passages"};
        Domain::StoryPath full = base(12);
        full.resting = true;
        full.savedPlaceCount = 3;
        full.alternatePassages = 2;
        // The pieces come in a fixed order and empty ones are left out with their separator. The
        // number of alternate passages is not shown: 2 here and 1 further down give the same
        // words.
        QTest::newRow("every count")
            << full << false << "Original"
            << "12 passages · Paused · 3 saved points · Alternate versions"
            << QStringList{"Title", "Original",
                           "12 passages · Paused · 3 saved points · Alternate versions"};
        Domain::StoryPath one = base(4);
        one.savedPlaceCount = 1;
        QTest::newRow("one saved point")
            << one << false << "Original"
            << "4 passages · 1 saved point"
            << QStringList{"Title", "Original", "4 passages · 1 saved point"};
        Domain::StoryPath alt = base(4);
        alt.alternatePassages = 1;
        QTest::newRow("dropped pieces leave no dots")
            << alt << false << "Original"
            << "4 passages · Alternate versions"
            << QStringList{"Title", "Original", "4 passages · Alternate versions"};
        // This path is unavailable, has a broken link and has an origin, so all three labels
        // compete. Unavailable comes first, then the broken link, then the origin. The counts line
        // itself can still be built, but the card leaves it out.
        Domain::StoryPath gone = withOrigin(base(5), 3, 1);
        gone.available = false;
        gone.brokenLink = true;
        QTest::newRow("unavailable wins and has no counts")
            << gone << false << "Earlier path · not in this library"
            << "5 passages" << QStringList{"Title", "Earlier path · not in this library"};
        Domain::StoryPath broken = withOrigin(base(2), 3, 1);
        broken.brokenLink = true;
        QTest::newRow("broken link over origin")
            << broken << false << "An earlier link is unavailable"
            << "2 passages" << QStringList{"Title", "An earlier link is unavailable", "2 passages"};
        QTest::newRow("from the beginning")
            << withOrigin(base(1), 0, 1) << false << "From the beginning"
            << "1 passage" << QStringList{"Title", "From the beginning", "1 passage"};
        QTest::newRow("from passage 7")
            << withOrigin(base(1), 7, 4) << false << "From passage 7"
            << "1 passage" << QStringList{"Title", "From passage 7", "1 passage"};
        // From depth 5 the card also names the origin story, as the indent stops growing at 4 and
        // no longer shows how deep the path lies. Depth 4 in the case above gets no such line, and
        // neither does a deep path without an origin.
        QTest::newRow("depth 5 names the origin")
            << withOrigin(base(1), 7, 5) << false << "From passage 7"
            << "1 passage" << QStringList{"Title", "From passage 7", "From Origin", "1 passage"};
        Domain::StoryPath deepNoOrigin = base(1);
        deepNoOrigin.depth = 6;
        QTest::newRow("depth 6 without origin")
            << deepNoOrigin << false << "Original"
            << "1 passage" << QStringList{"Title", "Original", "1 passage"};
        // Fixes the order of the lines: title, "You are here", origin, excerpt, counts. The tags
        // in the title must come out as typed, so the title has to be handled as plain text.
        Domain::StoryPath excerpt = base(1);
        excerpt.excerpt = QStringLiteral("The rain.");
        excerpt.title = QStringLiteral("<b>Bold?</b>");
        QTest::newRow("current, excerpt, markup kept")
            << excerpt << true << "Original"
            << "1 passage"
            << QStringList{"<b>Bold?</b>", "You are here", "Original", "The rain.", "1 passage"};
        // Emphasis marks are drawn as the preview draws them, never printed.
        Domain::StoryPath marked = base(1);
        marked.excerpt = QStringLiteral("The *rain* came **down**.");
        QTest::newRow("excerpt with emphasis")
            << marked << false << "Original" << "1 passage"
            << QStringList{"Title", "Original", "The rain came down.", "1 passage"};
    }

    void cardTexts()
    {
        QFETCH(Domain::StoryPath, path);
        QFETCH(bool, current);
        QFETCH(QString, origin);
        QFETCH(QString, counts);
        QFETCH(QStringList, lines);
        QCOMPARE(PathCard::originLabel(path), origin);
        QCOMPARE(PathCard::countsLine(path), counts);
        QCOMPARE(PathCard::texts(path, current), lines);
        QVERIFY(PathCard::height(path, current, 300) > 2 * 14);
    }

    void cardLook_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("previewed");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("border");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("dashed");
        // Colours are compared as strings with the alpha part included. The previewed fill is
        // ember at reduced opacity, so without alpha it would look the same as solid ember.
        const auto hex = [](AdaptiveColor c) { return c.resolve(true).name(QColor::HexArgb); };
        QTest::newRow("plain") << true << false << false << "circle" << hex(Ink::surface)
                               << hex(Ink::hairlineLit) << 1.0 << false;
        const AdaptiveColor selected = Ink::ember.withOpacity(Tint::selectedWash);
        QTest::newRow("previewed") << true << false << true << "circle" << hex(selected)
                                   << hex(Ink::hairlineLit) << 1.0 << false;
        QTest::newRow("current") << true << true << false << "circle.fill" << hex(Ink::surface)
                                 << hex(Ink::ember) << 1.5 << false;
        // The two states act on different parts: previewed changes the fill; current changes the
        // border colour, its width and the marker. Together they simply add up.
        QTest::newRow("current and previewed")
            << true << true << true << "circle.fill" << hex(selected) << hex(Ink::ember) << 1.5
            << false;
        QTest::newRow("unavailable") << false << false << false << "diamond" << hex(Ink::sunken)
                                     << hex(Ink::hairlineLit) << 1.0 << true;
    }

    void cardLook()
    {
        QFETCH(bool, available);
        QFETCH(bool, current);
        QFETCH(bool, previewed);
        QFETCH(QString, marker);
        QFETCH(QString, fill);
        QFETCH(QString, border);
        QFETCH(qreal, width);
        QFETCH(bool, dashed);
        Domain::StoryPath p = node("p", std::nullopt, 0);
        p.available = available;
        const PathCard::Look look = PathCard::look(p, current, previewed);
        QCOMPARE(PathCard::markerSymbol(p, current), marker);
        QCOMPARE(look.fill.resolve(true).name(QColor::HexArgb), fill);
        QCOMPARE(look.border.resolve(true).name(QColor::HexArgb), border);
        QCOMPARE(look.borderWidth, width);
        QCOMPARE(look.dashed, dashed);
        // The marker colour has no table column because it depends on current alone. An
        // unavailable path is told apart by its diamond shape, not by this colour.
        QCOMPARE(look.marker.resolve(true), (current ? Ink::ember : Ink::muted).resolve(true));
    }

private:
    // Ids are unique across the three families, so a story id points to exactly one of them.
    // "cave" occurs only in f3, at its deepest node, which the search and findCurrent cases rely
    // on. Not a slot, so QTest does not run it as a test.
    static HostAPI::PathCatalog threeFamilies()
    {
        HostAPI::PathCatalog catalog;
        catalog.families = {
            family("f1", {node("a", std::nullopt, 0, "Alder")}, "First"),
            family("f2", {node("b", std::nullopt, 0, "Birch", 1), node("b1", "b", 1, "Birch two")},
                   "Second"),
            family("f3",
                   {node("c0", std::nullopt, 0, "Root", 2), node("c1", "c0", 1, "One", 1),
                    node("c2", "c1", 2, "Two", 1), node("c3", "c2", 3, "The cave"),
                    node("c4", "c0", 1, "Four", 1), node("c5", "c4", 2, "Five")},
                   "Third"),
        };
        return catalog;
    }
};

// The Q_OBJECT class is defined in this source file, so the generated moc file has to be included
// after it; otherwise its meta-object code is missing at link time.
QTEST_MAIN(TestPathMap)
#include "tst_pathmap.moc"
