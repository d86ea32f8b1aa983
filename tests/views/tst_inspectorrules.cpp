// The inspector's pure rules: memory sections and the splice, the cast
// editing target, the records' secondary texts, and the character control
// picker as a reader presses it.

#include "inspector/castediting.h"
#include "inspector/charactercontrolpicker.h"
#include "inspector/inspectorrules.h"
#include "inspector/memorysection.h"
#include "inspector/storymemoryview.h"
#include "selectchip.h"

#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

// Lets the section list travel through QVariant, which is how QtTest stores a table column and how
// QFETCH takes it out again.
Q_DECLARE_METATYPE(QList<MemorySection>)

namespace {

// No line feed is added after the last line. To end a document in one, pass an empty last line: "#
// Cast", "Ana", "" gives "# Cast\nAna\n".
QString doc(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

MemorySection section(int id, const QString& title, int start, int end, const QString& body)
{
    return {.id = id, .title = title, .range = {start, end}, .body = body};
}

// The sequences 12 and -3 match neither turn's place in the list, so a provenance text that used
// the position instead of the sequence would be caught.
Domain::Story storyWithTurns()
{
    Domain::Story story;
    Domain::Turn a;
    a.id = QStringLiteral("turn_a");
    a.sequence = 12;
    Domain::Turn b;
    b.id = QStringLiteral("turn_b");
    b.sequence = -3;
    story.turns = {a, b};
    return story;
}

} // namespace

// These tests call the rules directly, without a host or a store. Only the picker tests build
// widgets, and no slot leaves state for another.
class TestInspectorRules : public QObject
{
    Q_OBJECT

private slots:
    void sections_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QList<MemorySection>>("expected");
        const QString sofar = QStringLiteral("Story so far");
        const QString fence = QStringLiteral("```");
        // An empty document still counts as one empty line, hence the range from 0 to 1. Text
        // before the first heading gets the stock title and id 0.
        QTest::newRow("empty") << QString() << QList<MemorySection>{section(0, sofar, 0, 1, "")};
        QTest::newRow("spaces") << QStringLiteral("   ")
                                << QList<MemorySection>{section(0, sofar, 0, 1, "")};
        QTest::newRow("hello") << QStringLiteral("Hello")
                               << QList<MemorySection>{section(0, sofar, 0, 1, "Hello")};
        QTest::newRow("two headings") << doc({"# Cast", "Ana", "## Places", "Dock"})
                                      << QList<MemorySection>{section(0, "Cast", 0, 2, "Ana"),
                                                              section(1, "Places", 2, 4, "Dock")};
        QTest::newRow("intro first") << doc({"Intro", "# Cast", "Ana"})
                                     << QList<MemorySection>{section(0, sofar, 0, 1, "Intro"),
                                                             section(1, "Cast", 1, 3, "Ana")};
        // The lone empty line before the heading is kept as a section of its own. Only a section
        // made of a single line starting with a hash is dropped.
        QTest::newRow("blank first line")
            << doc({"", "# Cast", "Ana"})
            << QList<MemorySection>{section(0, sofar, 0, 1, ""), section(1, "Cast", 1, 3, "Ana")};
        // "# A" has no line beneath it and is left out, yet it has used up id 0, so "B" keeps id
        // 1. Ids are places in the split, not in the returned list.
        QTest::newRow("heading then heading")
            << doc({"# A", "# B", "text"}) << QList<MemorySection>{section(1, "B", 1, 3, "text")};
        QTest::newRow("only a heading")
            << QStringLiteral("# Only a heading") << QList<MemorySection>{};
        // Three hashes don't open a section, so both lines fall under the stock title. The body
        // still leaves out a first line that starts with a hash, while the range from 0 to 2
        // includes it.
        QTest::newRow("level three")
            << doc({"### Deep", "text"}) << QList<MemorySection>{section(0, sofar, 0, 2, "text")};
        // "#tag" lacks the space and is no heading. As the only line before "# Real" it starts
        // with a hash, so nothing is left for a body and the section is dropped; "Real" keeps id
        // 1.
        QTest::newRow("hash word")
            << doc({"#tag", "# Real", "x"}) << QList<MemorySection>{section(1, "Real", 1, 3, "x")};
        QTest::newRow("fence")
            << doc({fence, "# Not a heading", fence, "# Heading", "x"})
            << QList<MemorySection>{section(0, sofar, 0, 3, doc({fence, "# Not a heading", fence})),
                                    section(1, "Heading", 3, 5, "x")};
        QTest::newRow("final line feed")
            << doc({"# Cast", "Ana", ""}) << QList<MemorySection>{section(0, "Cast", 0, 3, "Ana")};
        QTest::newRow("closing hashes")
            << doc({"## Title ##", "x"}) << QList<MemorySection>{section(0, "Title ##", 0, 2, "x")};
        // Either kind of fence mark closes a block opened by the other, so "# Seen" counts as a
        // heading again after the tildes.
        QTest::newRow("tilde closes backticks")
            << doc({"```", "# hidden", "~~~", "# Seen", "y"})
            << QList<MemorySection>{section(0, sofar, 0, 3, doc({"```", "# hidden", "~~~"})),
                                    section(1, "Seen", 3, 5, "y")};
        // Without a closing mark the fence reaches to the end of the document, so neither later
        // line opens a section.
        QTest::newRow("unclosed fence")
            << doc({"a", "```", "# hidden", "# also"})
            << QList<MemorySection>{
                   section(0, sofar, 0, 4, doc({"a", "```", "# hidden", "# also"}))};
        QTest::newRow("no headings")
            << doc({"#\tx", " # y", "##", "#### z", "# "})
            << QList<MemorySection>{section(0, sofar, 0, 4, doc({"# y", "##", "#### z"}))};
        // The same "# " line does give a section once a line follows it, with an empty title.
        QTest::newRow("empty title")
            << doc({"# ", "body"}) << QList<MemorySection>{section(0, "", 0, 2, "body")};
        // Lines are split at line feeds only, and the title and body lose the carriage return when
        // they are trimmed.
        QTest::newRow("carriage returns stay")
            << doc({"# A\r", "x\r"}) << QList<MemorySection>{section(0, "A", 0, 2, "x")};
        // A line of spaces is enough to keep the section, although its trimmed body is empty.
        // Compare "heading then heading", where no line lies between the two.
        QTest::newRow("blank body kept")
            << doc({"# A", "  ", "# B", "b"})
            << QList<MemorySection>{section(0, "A", 0, 2, ""), section(1, "B", 2, 4, "b")};
    }
    void sections()
    {
        QFETCH(QString, document);
        QFETCH(QList<MemorySection>, expected);
        const QList<MemorySection> got = MemorySection::sections(document);
        // The sizes must match before the loop, which indexes expected by got's size; a failed
        // QCOMPARE leaves the function. Comparing field by field makes a failure name the field.
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].id, expected[i].id);
            QCOMPARE(got[i].title, expected[i].title);
            QCOMPARE(got[i].range.start, expected[i].range.start);
            QCOMPARE(got[i].range.end, expected[i].range.end);
            QCOMPARE(got[i].body, expected[i].body);
        }
    }

    // The text of a range and a splice into it agree with the document's lines
    // for every range, ranges reaching past either end included.
    void rangesAgreeWithTheLines_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("empty") << QString();
        QTest::newRow("one line") << QStringLiteral("a");
        // A final line feed makes one more, empty line: "a\n" has two lines and "\n\n" has three.
        QTest::newRow("line feed at the end") << QStringLiteral("a\n");
        QTest::newRow("line feeds only") << QStringLiteral("\n\n");
        QTest::newRow("sections") << doc({"Opening", "# A", "a", "", "# B", "b", ""});
    }
    void rangesAgreeWithTheLines()
    {
        QFETCH(QString, document);
        const QStringList lines = memoryLines(document);
        const int count = int(lines.size());
        for (int start = -1; start <= count + 1; ++start) {
            for (int end = -1; end <= count + 1; ++end) {
                // The plain model the two functions are held to. Start is limited to the document
                // and end to start or later, so a reversed range is empty. With two lines, a range
                // from 3 to 0 becomes 2 to 2, and a splice there adds at the end.
                const int first = std::clamp(start, 0, count);
                const int last = std::clamp(end, first, count);
                QCOMPARE(sectionText(document, {start, end}), lines.mid(first, last - first).join(u'\n'));
                for (const QString& replacement : {QString(), QStringLiteral("x"), QStringLiteral("x\ny"),
                                                   QStringLiteral("\n")}) {
                    const QStringList middle = replacement.isEmpty() ? QStringList{} : memoryLines(replacement);
                    QCOMPARE(spliceSection(document, {start, end}, replacement),
                             (lines.mid(0, first) + middle + lines.mid(last)).join(u'\n'));
                }
            }
        }
    }

    void spliceKeepsEverySectionByteForByte()
    {
        // Holds what a careless splice would spoil: a blank line at a section's end, spaces around
        // a line, a fenced hash line, two equal titles and a final line feed.
        const QString document =
            doc({"Opening words", "", "# Cast", "Ana", "  Ben  ", "```", "# fenced", "```",
                 "## Places", "Dock", "", "# Cast", "Cara", ""});
        const QList<MemorySection> all = MemorySection::sections(document);
        // The ranges are 0 to 2, 2 to 8, 8 to 11 and 11 to 14. They meet without gaps and cover
        // all 14 lines; the fenced line opens no section.
        QCOMPARE(all.size(), 4);
        const int lineCount = int(memoryLines(document).size());
        for (const MemorySection& s : all) {
            // The text comes from the range and not from body, which lacks the heading and is
            // trimmed. Splicing body back would lose lines.
            const QString text = sectionText(document, s.range);
            QCOMPARE(spliceSection(document, s.range, text), document);
            // More lines, fewer lines and nothing change only the section's range.
            const QStringList before = memoryLines(document).mid(0, s.range.start);
            const QStringList after = memoryLines(document).mid(s.range.end);
            for (const QString& replacement : {text + QStringLiteral("\nextra line\nand one more"),
                                               memoryLines(text).first(), QString()}) {
                // Compared as lines, so the parts before and after the range must come through
                // untouched whether the section grows, shrinks to its first line or vanishes.
                const QStringList got = memoryLines(spliceSection(document, s.range, replacement));
                const QStringList middle =
                    replacement.isEmpty() ? QStringList{} : memoryLines(replacement);
                QCOMPARE(got, before + middle + after);
            }
            // A draft ending in a line feed adds one empty line.
            const QStringList longer =
                memoryLines(spliceSection(document, s.range, text + QStringLiteral("\n")));
            QCOMPARE(longer.size(), lineCount + 1);
            QCOMPARE(longer[s.range.end], QString());
        }
        // The last section of a document ending in "\n" keeps it.
        const MemorySection& last = all.last();
        QVERIFY(sectionText(document, last.range).endsWith(QLatin1Char('\n')));
        QVERIFY(spliceSection(document, last.range, sectionText(document, last.range))
                    .endsWith(QLatin1Char('\n')));
        // Removing a section takes its heading with it.
        QCOMPARE(spliceSection(doc({"# A", "a", "# B", "b"}), {0, 2}, QString()),
                 doc({"# B", "b"}));
    }

    // The first section with a title gets the bare key, and each repeat adds a line feed and its
    // count among its namesakes. A title is a single line, so no real title can produce "Cast\n2".
    // The count follows document order, so removing an earlier namesake shifts the later keys.
    void sameTitledSectionsGetTheirOwnRecoveryKeys()
    {
        const QList<MemorySection> all = MemorySection::sections(
            doc({"# Cast", "a", "# Places", "p", "# Cast", "b", "# Cast", "c"}));
        QCOMPARE(StoryMemoryView::sectionKeys(all),
                 (QList<QString>{"memory:section:Cast", "memory:section:Places",
                                 "memory:section:Cast\n2", "memory:section:Cast\n3"}));
    }

    void castEditingIdentifiers_data()
    {
        // The number picks an entry of the targets array in the test, so the rows and that array
        // must be changed together.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("id");
        QTest::newRow("new companion") << 0 << "companion-new";
        QTest::newRow("companion 3") << 1 << "companion-3";
        QTest::newRow("other 0") << 2 << "other-0";
        QTest::newRow("storyteller") << 3 << "storyteller-character_mara";
        // An absent character id leaves the dash in place, which keeps this identifier apart from
        // those of storytellers with an id.
        QTest::newRow("storyteller without id") << 4 << "storyteller-";
        QTest::newRow("protagonist") << 5 << "protagonist";
    }
    void castEditingIdentifiers()
    {
        QFETCH(int, which);
        QFETCH(QString, id);
        const CastEditing::Target targets[] = {
            CastEditing::Companion{},   CastEditing::Companion{3},
            CastEditing::Other{0},      CastEditing::Storyteller{QStringLiteral("character_mara")},
            CastEditing::Storyteller{}, CastEditing::Protagonist{}};
        // The inner parentheses are needed: the preprocessor doesn't treat braces as grouping, so
        // the comma between the initializers would otherwise split the macro's argument.
        QCOMPARE((CastEditing{.target = targets[which], .dossier = {}}.id()), id);
    }
    void castEditingTargetsCompare()
    {
        QVERIFY(CastEditing::Target{CastEditing::Companion{}} ==
                CastEditing::Target{CastEditing::Companion{}});
        // A companion without an index is a new one and must differ from index 0. If they were
        // equal, an open sheet for the first companion would be taken for the new one's.
        QVERIFY(CastEditing::Target{CastEditing::Companion{}} !=
                CastEditing::Target{CastEditing::Companion{0}});
        // The same number under another kind is another target, so comparing the index alone is
        // not enough.
        QVERIFY(CastEditing::Target{CastEditing::Other{1}} !=
                CastEditing::Target{CastEditing::Companion{1}});
        QVERIFY(CastEditing::Target{CastEditing::Storyteller{"a"}} ==
                CastEditing::Target{CastEditing::Storyteller{"a"}});
        QVERIFY(CastEditing::Target{CastEditing::Protagonist{}} ==
                CastEditing::Target{CastEditing::Protagonist{}});
    }

    void provenance_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        // An empty source is the one value that means the start of the story. Any other source is
        // looked up among the turns by its id.
        QTest::newRow("start") << ""
                               << "set at the start";
        QTest::newRow("held") << "turn_a"
                              << "from passage 12";
        QTest::newRow("negative") << "turn_b"
                                  << "from passage -3";
        // An id no turn carries gives an empty text, not an error or a guess.
        QTest::newRow("not held") << "turn_z"
                                  << "";
        // The source isn't trimmed, so a space is looked up like any other id, and no turn has it.
        QTest::newRow("space is an id") << " "
                                        << "";
    }
    void provenance()
    {
        QFETCH(QString, source);
        QFETCH(QString, text);
        QCOMPARE(Inspector::provenance(storyWithTurns(), source), text);
    }

    void factMarksAndStatements()
    {
        Domain::Fact fact;
        fact.kind = QStringLiteral("Rumour");
        // The kind leads the list, then each tag is checked against the marks so far, ignoring
        // case. "rumour" and "HARBOUR" are repeats, the empty tag is dropped and the single space
        // stays, because tags aren't trimmed. The first spelling wins.
        fact.tags = {"rumour", "", "Harbour", "HARBOUR", " "};
        QCOMPARE(Inspector::factMarks(fact), (QStringList{"Rumour", "Harbour", " "}));
        fact.kind.clear();
        fact.tags.clear();
        QVERIFY(Inspector::factMarks(fact).isEmpty());
        // Tags keep the order they were given in and aren't sorted.
        fact.tags = {"b", "a"};
        QCOMPARE(Inspector::factMarks(fact), (QStringList{"b", "a"}));
        // The underscore in the relation's name becomes a space in the sentence.
        QCOMPARE(Domain::Fact::statement("Mara", "lives_in", "Harbour"),
                 QStringLiteral("Mara lives in Harbour"));
    }

    void secondaryLines()
    {
        const QString dot = QStringLiteral(" \u00B7 ");
        QCOMPARE(Inspector::footnote("flooded", "set at the start"),
                 "flooded" + dot + "set at the start");
        QCOMPARE(Inspector::footnote("", ""), QString());
        // Only empty parts are skipped. A space counts as text, and with nothing beside it no dot
        // is added.
        QCOMPARE(Inspector::footnote(" ", ""), QStringLiteral(" "));
        Domain::Deadline deadline;
        deadline.remaining = "two days";
        deadline.status = "pending";
        // With no due time the two remaining parts are joined by one dot. Once it is set it goes
        // between them, whatever order the fields were filled in.
        QCOMPARE(Inspector::deadlineSubtitle(deadline), "two days" + dot + "pending");
        deadline.due = "dawn";
        QCOMPARE(Inspector::deadlineSubtitle(deadline),
                 "two days" + dot + "dawn" + dot + "pending");
        QCOMPARE(Inspector::deadlineSubtitle(Domain::Deadline{}), QString());
    }

    void overrideTitles()
    {
        Domain::ContinuityOverride correction;
        QCOMPARE(Inspector::overrideTitle(correction), QStringLiteral("0 changes"));
        correction.patch.factsUpsert.emplace_back();
        QCOMPARE(Inspector::overrideTitle(correction), QStringLiteral("1 change"));
        // One fact, one item and the summary make three: each list entry counts as one change, and
        // so does a summary that is set.
        correction.patch.itemsUpsert.emplace_back();
        correction.patch.arcSummary = QStringLiteral("so far");
        QCOMPARE(Inspector::overrideTitle(correction), QStringLiteral("3 changes"));
        // A note replaces the count as soon as it isn't empty, even when it is only a space.
        correction.note = QStringLiteral(" ");
        QCOMPARE(Inspector::overrideTitle(correction), QStringLiteral(" "));
    }

    void structuredHistory_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing") << 0 << false;
        // Characters and threads alone don't count as older records, so a story with nothing else
        // shows none.
        QTest::newRow("characters and threads") << 1 << false;
        QTest::newRow("empty story time") << 2 << false;
        QTest::newRow("fact") << 3 << true;
        QTest::newRow("summary") << 4 << true;
        // Having an entry is what counts, not what it holds: a place with every field left at its
        // default is enough.
        QTest::newRow("empty place") << 5 << true;
        QTest::newRow("thing") << 6 << true;
        QTest::newRow("correction") << 7 << true;
        QTest::newRow("deadline only") << 8 << true;
    }
    void structuredHistory()
    {
        QFETCH(int, what);
        QFETCH(bool, shown);
        Domain::Story story;
        Domain::ContinuityState& c = story.continuity;
        switch (what) {
        case 1:
            c.characters.emplace_back();
            c.threads.emplace_back();
            break;
        case 2:
            // The story time is set but holds nothing, so a rule that only asks whether it exists
            // would wrongly answer yes. Case 8 adds one deadline to the same value, and that tips
            // the answer.
            c.temporal = Domain::TemporalState{};
            break;
        case 3:
            c.facts.emplace_back();
            break;
        case 4:
            c.arcSummaries.emplace_back();
            break;
        case 5:
            c.locations.emplace_back();
            break;
        case 6:
            c.items.emplace_back();
            break;
        case 7:
            story.continuityOverrides.emplace_back();
            break;
        case 8:
            c.temporal = Domain::TemporalState{};
            c.temporal->deadlines.emplace_back();
            break;
        // Row 0 ends up here and leaves the story bare.
        default:
            break;
        }
        QCOMPARE(Inspector::hasStructuredHistory(story), shown);
    }

    void urgencyAndThreads()
    {
        // Urgency is held to 0 through 5, so 7 becomes 5 and -2 becomes 0, which fits the five
        // pips.
        QCOMPARE(Inspector::clampedUrgency(3), 3);
        QCOMPARE(Inspector::clampedUrgency(7), 5);
        QCOMPARE(Inspector::clampedUrgency(-2), 0);
        auto thread = [](QString id, bool open) {
            Domain::StoryThread t;
            t.id = std::move(id);
            t.open = open;
            return t;
        };
        // The threads are split by their open flag only. Within a group the given order stays, so
        // C comes before A.
        const Inspector::ThreadGroups groups =
            Inspector::threadGroups({thread("C", true), thread("B", false), thread("A", true)});
        QCOMPARE(groups.open.size(), 2);
        QCOMPARE(groups.open[0].id, QStringLiteral("C"));
        QCOMPARE(groups.open[1].id, QStringLiteral("A"));
        QCOMPARE(groups.closed.size(), 1);
        QCOMPARE(groups.closed[0].id, QStringLiteral("B"));
    }

    void panesAndTheirSpokenNames()
    {
        using Inspector::Pane;
        // The locale is passed in because the comma before "and" depends on it, and this class
        // sets no default locale.
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        Domain::Story story;
        QVERIFY(Inspector::panes(story) == (QList<Pane>{Pane::memory, Pane::cast}));
        QCOMPARE(Inspector::spokenName(Inspector::panes(story), us),
                 QStringLiteral("Memory and Cast"));
        // One thread is enough to add the third pane, even with all its fields empty.
        story.continuity.threads.emplace_back();
        QVERIFY(Inspector::panes(story) == (QList<Pane>{Pane::memory, Pane::cast, Pane::threads}));
        QCOMPARE(Inspector::spokenName(Inspector::panes(story), us),
                 QStringLiteral("Memory, Cast, and Threads"));
        QVERIFY(Inspector::pane("threads") == Pane::threads);
        // Names are matched with their case, and an unknown one gives no pane instead of a
        // default.
        QVERIFY(!Inspector::pane("Threads"));
    }

    void removingNames()
    {
        Domain::Story story;
        Domain::CharacterSeed mara;
        mara.name = QStringLiteral("  Mara  ");
        Domain::CharacterSeed blank;
        blank.name = QStringLiteral("   ");
        story.seed.companions = {mara, blank};
        QCOMPARE(Inspector::removingName(story, 0), QStringLiteral("Mara"));
        // A blank name, a position past the end, a negative one and none at all share one
        // fallback, so the removal question always has words to show and the list is never read
        // out of range.
        QCOMPARE(Inspector::removingName(story, 1), QStringLiteral("this companion"));
        QCOMPARE(Inspector::removingName(story, 2), QStringLiteral("this companion"));
        QCOMPARE(Inspector::removingName(story, -1), QStringLiteral("this companion"));
        QCOMPARE(Inspector::removingName(story, std::nullopt), QStringLiteral("this companion"));
    }

    void pickerSentence()
    {
        QCOMPARE(CharacterControlPicker::sentence(QStringLiteral(" \n")),
                 QStringLiteral("You play the protagonist. The writer plays everyone else."));
        // The name is only tested for being blank, not trimmed for display, so its leading space
        // shows as a double space in the sentence.
        QCOMPARE(CharacterControlPicker::sentence(QStringLiteral(" Ada")),
                 QStringLiteral("You play  Ada. The writer plays everyone else."));
    }

    void pickerChips_data()
    {
        QTest::addColumn<QString>("agency");
        QTest::addColumn<bool>("player");
        QTest::newRow("player") << "player" << true;
        // Only the exact word "player" turns on the player's chip. Anything else, including an
        // empty value, another case or a stray space, falls to the shared chip, so one of the two
        // is on in every row.
        QTest::newRow("shared") << "shared" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("capital") << "Player" << false;
        QTest::newRow("spaced") << " player" << false;
    }
    void pickerChips()
    {
        QFETCH(QString, agency);
        QFETCH(bool, player);
        CharacterControlPicker picker(QStringLiteral("Ada"), agency);
        QCOMPARE(picker.playerChip()->isOn(), player);
        QCOMPARE(picker.sharedChip()->isOn(), !player);
    }

    void pickerReportsEveryPressUnlessDisabled()
    {
        CharacterControlPicker picker(QString(), QStringLiteral("player"));
        picker.show();
        QSignalSpy chosen(&picker, &CharacterControlPicker::chosen);
        // This chip is already on, and pressing it must still report. Two presses therefore give
        // two signals, in the order they were made.
        QTest::mouseClick(picker.findChild<SelectChip*>("character.control.player"),
                          Qt::LeftButton);
        QTest::mouseClick(picker.findChild<SelectChip*>("character.control.shared"),
                          Qt::LeftButton);
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen[0][0].toString(), QStringLiteral("player"));
        QCOMPARE(chosen[1][0].toString(), QStringLiteral("shared"));
        QVERIFY(picker.playerChip()->isOn()); // the caller decides
        // Disabling the picker disables its chips with it, so the two clicks add nothing to the
        // count.
        picker.setEnabled(false);
        QTest::mouseClick(picker.playerChip(), Qt::LeftButton);
        QTest::mouseClick(picker.sharedChip(), Qt::LeftButton);
        QCOMPARE(chosen.size(), 2);
    }
};

// The picker tests need a QApplication, which this macro creates for a widgets program. The moc
// file is included after it because the Q_OBJECT class lives in this source file and not in a
// header.
QTEST_MAIN(TestInspectorRules)
#include "tst_inspectorrules.moc"
