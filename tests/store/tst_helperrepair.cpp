/*
 * Checks how a HelperRepair is read from a stored note, worked out from two versions of a story
 * and put into words, and which sentence StoryHelper gives when the helper's answer fails. Tables
 * of rows drive the checks: a data method lists inputs with the expected result, and the slot it
 * belongs to runs once per row, fetches the columns and makes one comparison. Rows build their own
 * values and leave nothing behind, so their order does not matter.
 */
#include "helper/helperrepair.h"
#include "exceptionvalue.h"
#include "helper/storyhelper.h"
#include "storyclienterror.h"
#include "trouble.h"

#include <QTest>
#include <stdexcept>

// Lets the optional travel as a test column. The macro must stand outside any namespace and ahead
// of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(std::optional<HelperRepair>)
#include <limits>

namespace {

// Two calls with the same arguments set the same values, so a row differs from its base only in
// what it changes itself. For 2 turns the result holds t0 with sequence 1 and t1 with sequence 2.
Domain::Story helperStory(int turns, qint64 revision = 1)
{
    Domain::Story s;
    s.id = QStringLiteral("s");
    s.revision = revision;
    for (int i = 0; i < turns; ++i) {
        Domain::Turn t;
        t.id = QStringLiteral("t%1").arg(i);
        t.sequence = i + 1;
        s.turns.append(t);
    }
    s.seed.direction = QStringLiteral("Keep it quiet.");
    s.seed.protagonist.name = QStringLiteral("Wren");
    return s;
}

} // namespace

// QTest pairs a slot with the method of the same name ending in _data, so rename both together.
// Columns are matched by name and type at run time: a mismatch compiles and then fails the test.
class TestHelperRepair : public QObject
{
    Q_OBJECT
private slots:
    // The rows fix an exact reading: "notes" and "cast" match only in lower case and without
    // spaces, and a count is the last non-empty piece between colons after "removed". Other
    // non-empty text gives the unnamed repair.
    void readsStoredNotes_data()
    {
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<std::optional<HelperRepair>>("expected");
        // None means there is no repair to tell of; unnamed, below, means there was one whose kind
        // cannot be read. The two must stay distinct.
        const std::optional<HelperRepair> none;
        // Wraps the count in the optional because a value streamed into a row must have exactly
        // the column's type.
        auto removed = [](qint64 n) {
            return std::optional<HelperRepair>(HelperRepair::passagesRemoved(n));
        };
        const std::optional<HelperRepair> unnamed = HelperRepair::unnamed();
        QTest::newRow("absent") << std::optional<QString>() << none;
        QTest::newRow("empty") << std::optional<QString>(QString()) << none;
        QTest::newRow("notes") << std::optional<QString>("notes")
                               << std::optional(HelperRepair::notesUpdated());
        QTest::newRow("cast") << std::optional<QString>("cast")
                              << std::optional(HelperRepair::castUpdated());
        QTest::newRow("Notes") << std::optional<QString>("Notes") << unnamed;
        QTest::newRow("CAST") << std::optional<QString>("CAST") << unnamed;
        QTest::newRow("space cast") << std::optional<QString>(" cast") << unnamed;
        QTest::newRow("notes space") << std::optional<QString>("notes ") << unnamed;
        QTest::newRow("removed 3") << std::optional<QString>("removed:3") << removed(3);
        // Zero and negative counts are kept as written, neither clamped nor refused.
        QTest::newRow("removed 0") << std::optional<QString>("removed:0") << removed(0);
        QTest::newRow("removed 12") << std::optional<QString>("removed:12") << removed(12);
        QTest::newRow("removed -2") << std::optional<QString>("removed:-2") << removed(-2);
        QTest::newRow("removed +4") << std::optional<QString>("removed:+4") << removed(4);
        // Split at the colons this gives "removed", "1" and "2", and the last one counts. In the
        // next row the empty pieces are skipped, which leaves 5.
        QTest::newRow("last piece counts") << std::optional<QString>("removed:1:2") << removed(2);
        QTest::newRow("several colons") << std::optional<QString>("removed::5::") << removed(5);
        // Number conversions often skip leading blanks, so this row holds the reading to refusing
        // them.
        QTest::newRow("removed space 3") << std::optional<QString>("removed: 3") << unnamed;
        QTest::newRow("removed letters") << std::optional<QString>("removed:abc") << unnamed;
        QTest::newRow("removed alone") << std::optional<QString>("removed:") << unnamed;
        QTest::newRow("bare number") << std::optional<QString>("3") << unnamed;
        QTest::newRow("lone colon") << std::optional<QString>(":") << unnamed;
        QTest::newRow("other word") << std::optional<QString>("memory") << unnamed;
        QTest::newRow("int64 max") << std::optional<QString>("removed:9223372036854775807")
                                   << removed(std::numeric_limits<qint64>::max());
        QTest::newRow("int64 min") << std::optional<QString>("removed:-9223372036854775808")
                                   << removed(std::numeric_limits<qint64>::min());
        // One more than the largest qint64: the count must not wrap or stop at the limit, so the
        // note becomes unnamed.
        QTest::newRow("past 64 bits")
            << std::optional<QString>("removed:9223372036854775808") << unnamed;
        QTest::newRow("far past 64 bits")
            << std::optional<QString>("removed:123456789012345678901234") << unnamed;
        QTest::newRow("sign alone") << std::optional<QString>("removed:-") << unnamed;
    }
    void readsStoredNotes()
    {
        QFETCH(std::optional<QString>, note);
        QFETCH(std::optional<HelperRepair>, expected);
        QCOMPARE(HelperRepair::fromRecord(note), expected);
    }

    // The rows fix an order of precedence: fewer turns, then the seed's direction, then its cast,
    // then the revision. Most rows also change something of lower rank, to show that the higher
    // one decides.
    void comparesStories_data()
    {
        QTest::addColumn<Domain::Story>("before");
        QTest::addColumn<Domain::Story>("after");
        QTest::addColumn<std::optional<HelperRepair>>("expected");
        const Domain::Story base = helperStory(3);

        // Going from 3 turns to 1 gives 2 passages removed, although the revision and the
        // direction differ too.
        Domain::Story fewer = helperStory(1, 9);
        fewer.seed.direction = QStringLiteral("Other");
        QTest::newRow("fewer turns win")
            << base << fewer << std::optional(HelperRepair::passagesRemoved(2));

        // Added turns are no repair in themselves; the comparison goes on and finds the changed
        // direction.
        Domain::Story more = helperStory(4);
        more.seed.direction = QStringLiteral("Other");
        QTest::newRow("more turns go on")
            << base << more << std::optional(HelperRepair::notesUpdated());

        Domain::Story notesAndCast = base;
        notesAndCast.seed.direction = QStringLiteral("Louder.");
        notesAndCast.seed.protagonist.name = QStringLiteral("Ash");
        QTest::newRow("notes before cast")
            << base << notesAndCast << std::optional(HelperRepair::notesUpdated());

        Domain::Story protagonist = base;
        protagonist.seed.protagonist.age = QStringLiteral("50");
        protagonist.revision = 2;
        QTest::newRow("cast before revision")
            << base << protagonist << std::optional(HelperRepair::castUpdated());

        Domain::Story companions = base;
        // A blank character is enough, since the longer list already differs.
        companions.seed.companions.append(Domain::CharacterSeed{});
        QTest::newRow("companions")
            << base << companions << std::optional(HelperRepair::castUpdated());

        Domain::Story others = base;
        others.seed.others.append(Domain::CharacterSeed{});
        QTest::newRow("others") << base << others << std::optional(HelperRepair::castUpdated());

        // Built with the same 3 turns as the base, so only the revision, 2 against 1, tells them
        // apart.
        QTest::newRow("revision only")
            << base << helperStory(3, 2) << std::optional(HelperRepair::unnamed());

        Domain::Story retitled = base;
        retitled.title = QStringLiteral("Another title");
        QTest::newRow("title ignored") << base << retitled << std::optional<HelperRepair>();
    }
    void comparesStories()
    {
        QFETCH(Domain::Story, before);
        QFETCH(Domain::Story, after);
        QFETCH(std::optional<HelperRepair>, expected);
        // The earlier story goes first; swapped, a loss of turns would look like a gain.
        QCOMPARE(HelperRepair::between(before, after), expected);
    }

    void saysWhatChanged_data()
    {
        // The kind travels as a plain int, so the enum needs no metatype of its own; the slot
        // casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("sentence");
        using K = HelperRepair::Kind;
        // Only a count of exactly 1 takes the singular; 0 and -2 take the plural with the number
        // written out.
        QTest::newRow("one") << int(K::passagesRemoved) << qint64(1)
                             << "A passage was removed. A copy is available in Saved points.";
        QTest::newRow("zero") << int(K::passagesRemoved) << qint64(0)
                              << "0 passages were removed. Copies are available in Saved points.";
        QTest::newRow("two") << int(K::passagesRemoved) << qint64(2)
                             << "2 passages were removed. Copies are available in Saved points.";
        QTest::newRow("minus two")
            << int(K::passagesRemoved) << qint64(-2)
            << "-2 passages were removed. Copies are available in Saved points.";
        QTest::newRow("notes") << int(K::notesUpdated) << qint64(0) << "Story notes updated.";
        QTest::newRow("cast") << int(K::castUpdated) << qint64(0)
                              << "Cast updated. The writer will pick it up in the next passage.";
        QTest::newRow("unnamed") << int(K::unnamed) << qint64(0) << "The story changed.";
    }
    void saysWhatChanged()
    {
        QFETCH(int, kind);
        QFETCH(qint64, count);
        QFETCH(QString, sentence);
        // Already the right value for the unnamed kind, whose case below only breaks. The count
        // column matters to passagesRemoved alone.
        HelperRepair repair = HelperRepair::unnamed();
        switch (HelperRepair::Kind(kind)) {
        case HelperRepair::Kind::passagesRemoved:
            repair = HelperRepair::passagesRemoved(count);
            break;
        case HelperRepair::Kind::notesUpdated:
            repair = HelperRepair::notesUpdated();
            break;
        case HelperRepair::Kind::castUpdated:
            repair = HelperRepair::castUpdated();
            break;
        case HelperRepair::Kind::unnamed:
            break;
        }
        QCOMPARE(repair.sentence(), sentence);
    }

    // Only an interruption has wording of its own here; the other errors must read just as
    // Store::Trouble words them.
    void wordsFailedAnswers_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        // Takes the expected text from Trouble itself, so these rows check agreement and need no
        // edit when its wording changes.
        const auto same = [](std::exception_ptr e) { return Store::Trouble::fromError(e).message; };
        const auto interrupted = std::make_exception_ptr(StoryClientError::interrupted());
        QTest::newRow("interrupted") << interrupted << "The helper stopped before it finished.";
        const auto refused =
            std::make_exception_ptr(StoryClientError::host(403, "forbidden", "No."));
        QTest::newRow("refused") << refused << same(refused);
        const auto unreachable = std::make_exception_ptr(StoryClientError::unreachable("down"));
        QTest::newRow("unreachable") << unreachable << same(unreachable);
        const auto unreadable = std::make_exception_ptr(StoryClientError::unreadable("junk"));
        QTest::newRow("unreadable") << unreadable << same(unreadable);
        const auto other = std::make_exception_ptr(std::runtime_error("odd"));
        QTest::newRow("other") << other << same(other);
    }
    void wordsFailedAnswers()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        // Some expected texts are computed, and two empty strings would compare equal, so an empty
        // one must fail first.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(StoryHelper::sentence(error), expected);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestHelperRepair)
#include "tst_helperrepair.moc"
