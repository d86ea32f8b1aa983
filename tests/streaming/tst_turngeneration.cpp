/*
 * Tests the state kept while a turn is being generated: the prose buffer that takes streamed
 * deltas, the phase labels and history, and the verb shown for the turn's origin. The central rule
 * is the replay: after a rejoin the text arrives again from its start, and it stays hidden while
 * it only repeats what is already revealed. That rule is tested by a table of small cases and by
 * random runs that feed the same deltas to the buffer and to a plain model, comparing them after
 * every step. The remaining tests cover closing, equality, starting values and the count of
 * replacements.
 */
#include "turngeneration.h"

#include <QRandomGenerator>
#include <QTest>

using Origin = TurnGeneration::Origin;
using Domain::DirectorIntent;

class TestTurnGeneration : public QObject {
    Q_OBJECT
private slots:
    void replay_data();
    void replay();
    void replayMatchesAPlainReadingOverRandomSplits();
    void closedBufferIgnoresEverything();
    void replacementsCountOnlyTextThatDoesNotExtend();
    void observeKeepsAHistoryWithoutRepeats();
    void labels_data();
    void labels();
    void verbs_data();
    void verbs();
    void startsEmpty();
};

void TestTurnGeneration::replay_data()
{
    // Each delta is applied in turn; "revealed" and "replayed" are the state after all of them.
    QTest::addColumn<QString>("revealed");
    // The optional has three meanings here: R() is no replay under way, R("") is a replay that has
    // started but brought nothing yet, and any other text is what the replay has repeated so far.
    QTest::addColumn<std::optional<QString>>("replayed");
    QTest::addColumn<QStringList>("deltas");
    QTest::addColumn<QString>("expectRevealed");
    QTest::addColumn<std::optional<QString>>("expectReplayed");
    using R = std::optional<QString>;
    QTest::newRow("no replay appends") << "The door" << R() << QStringList{" opens"} << "The door opens" << R();
    QTest::newRow("empty delta changes nothing") << "The door" << R() << QStringList{""} << "The door" << R();
    QTest::newRow("empty delta during replay") << "The door" << R("The") << QStringList{""} << "The door" << R("The");
    // "The door" is a prefix of the revealed text, so only the replayed text grows and the reader
    // sees no change.
    QTest::newRow("replay repeating stays hidden")
        << "The door opens slowly" << R("") << QStringList{"The door"} << "The door opens slowly" << R("The door");
    // Catching up exactly does not end the replay: the replayed text equals the revealed one and
    // stays set until another delta arrives.
    QTest::newRow("replay equal to revealed stays hidden")
        << "The door opens slowly" << R("") << QStringList{"The door", " opens slowly"} << "The door opens slowly"
        << R("The door opens slowly");
    // The first two deltas reach the 21 characters already revealed; the full stop makes 22, so
    // the candidate is shown and the replay ends.
    QTest::newRow("replay going further shows")
        << "The door opens slowly" << R("") << QStringList{"The door", " opens slowly", "."}
        << "The door opens slowly." << R();
    // The candidate "The door closes" is shorter than the revealed text but no prefix of it, so it
    // takes its place and the revealed text shrinks.
    QTest::newRow("replay that differs shows")
        << "The door opens slowly" << R("The door") << QStringList{" closes"} << "The door closes" << R();
    QTest::newRow("longer candidate shows without a prefix test")
        << "The door" << R("The") << QStringList{" window opened"} << "The window opened" << R();
    // The first delta takes the replay past the revealed text and ends it, so the second one is
    // appended directly.
    QTest::newRow("after the replay deltas append")
        << "The door" << R("The door") << QStringList{" creaks", " open"} << "The door creaks open" << R();
    // Both texts take 5 bytes in UTF-8, though "Café" has 4 UTF-16 units and "Cafe!" has 5. Length
    // in bytes therefore does not decide this case; the prefix comparison does.
    QTest::newRow("multi-byte text that differs")
        << QString::fromUtf8("Café") << R("") << QStringList{"Cafe!"} << "Cafe!" << R();
}

void TestTurnGeneration::replay()
{
    QFETCH(QString, revealed);
    QFETCH(std::optional<QString>, replayed);
    QFETCH(QStringList, deltas);
    QFETCH(QString, expectRevealed);
    QFETCH(std::optional<QString>, expectReplayed);
    StreamingProseBuffer buffer;
    buffer.revealed = revealed;
    buffer.replayed = replayed;
    // Only the state after the last delta is compared, so a row with several deltas does not show
    // which one went wrong.
    for (const QString& delta : deltas)
        buffer.append(delta);
    QCOMPARE(buffer.revealed, expectRevealed);
    QCOMPARE(buffer.replayed, expectReplayed);
    QVERIFY(buffer.isOpen);
}

namespace {
// The replay rule as plainly as it can be written: every delta compares the
// whole candidate with the whole revealed text.
struct PlainProse {
    QString revealed;
    bool isOpen = true;
    std::optional<QString> replayed;

    void append(const QString& delta)
    {
        if (!isOpen || delta.isEmpty())
            return;
        // Outside a replay every delta is new text; inside one, the delta continues the replayed
        // text and not the revealed one.
        if (!replayed) {
            revealed += delta;
            return;
        }
        const QString candidate = *replayed + delta;
        // Equal length is not "longer", so a candidate identical to the revealed text passes on to
        // the prefix test and stays hidden.
        if (candidate.toUtf8().size() > revealed.toUtf8().size() || !revealed.startsWith(candidate)) {
            revealed = candidate;
            // Ends the replay, so that the next delta is appended to the text just shown instead
            // of being compared again.
            replayed.reset();
        } else {
            replayed = candidate;
        }
    }
};

// Text with one-, two-, three- and four-byte characters and, now and then, a
// lone surrogate.
QString randomText(QRandomGenerator& random, int length)
{
    struct Piece {
        QString text;
        quint32 weight;
    };
    // The weights add up to 100, matching the bound of the draw below, so each draw lands on one
    // piece. Changing one weight means adjusting another or the bound.
    static const Piece pieces[] = {{QStringLiteral("a"), 40},
                                   {QStringLiteral(" "), 20},
                                   {QStringLiteral("door"), 10},
                                   {QString::fromUtf8("\u00e9"), 10},
                                   {QString::fromUtf8("\u2014"), 8},
                                   {QString::fromUtf8("\U0001F600"), 8},
                                   {QString::fromUtf16(u"\xD800", 1), 2},
                                   {QString::fromUtf16(u"\xDC00", 1), 2}};
    QString text;
    // Length counts UTF-16 units and is a minimum: "door" adds four units at once, so the result
    // can run up to three units over.
    while (text.size() < length) {
        quint32 pick = random.bounded(100);
        for (const Piece& piece : pieces) {
            if (pick < piece.weight) {
                text += piece.text;
                break;
            }
            // Moves the draw into the next piece's range. A draw of 65 becomes 25 after "a" and 5
            // after the space, which is below 10 and picks "door".
            pick -= piece.weight;
        }
    }
    return text;
}

// `text` cut into deltas of 1 to 8 UTF-16 units, so that a pair is sometimes split.
QStringList randomSplit(QRandomGenerator& random, const QString& text)
{
    QStringList deltas;
    for (qsizetype at = 0; at < text.size();) {
        // At least one unit is taken each time, so the loop ends, and the last piece is cut to
        // what remains. The deltas joined give the text back; an empty text gives no deltas.
        const qsizetype length = qMin<qsizetype>(1 + random.bounded(8), text.size() - at);
        deltas.append(text.mid(at, length));
        at += length;
    }
    return deltas;
}
} // namespace

void TestTurnGeneration::replayMatchesAPlainReadingOverRandomSplits()
{
    // The seeds are fixed and named in the failure message, so a failing run can be repeated on
    // its own.
    for (quint32 seed = 1; seed <= 400; ++seed) {
        QRandomGenerator random(seed);
        StreamingProseBuffer buffer;
        PlainProse plain;
        // Compares the three fields both types have; the model keeps no count of replacements,
        // which has its own test.
        const auto same = [&] {
            return buffer.revealed == plain.revealed && buffer.isOpen == plain.isOpen
                && buffer.replayed == plain.replayed;
        };

        // A passage shown in part, then replayed from its start after a rejoin:
        // the same text, text that goes further, or text that parts from it.
        const QString passage = randomText(random, 20 + int(random.bounded(200)));
        // The added 1 lets the cut fall anywhere from nothing shown to the whole passage shown.
        const QStringList shown = randomSplit(random, passage.left(random.bounded(int(passage.size()) + 1)));
        for (const QString& delta : shown) {
            buffer.append(delta);
            plain.append(delta);
        }
        // Kind 0 replays the passage unchanged, kind 1 follows a random part of it with fresh
        // text, and kind 2 stops early, possibly at once.
        QString replay = passage;
        const quint32 kind = random.bounded(3);
        if (kind == 1)
            replay = passage.left(random.bounded(int(passage.size()) + 1)) + randomText(random, 1 + int(random.bounded(20)));
        else if (kind == 2)
            replay = passage.left(random.bounded(int(passage.size()) + 1));
        // An empty string in the optional, not nullopt, is what starts a replay; with nullopt the
        // deltas below would be appended to the revealed text.
        buffer.replayed = QString();
        plain.replayed = QString();

        for (const QString& delta : randomSplit(random, replay)) {
            // Draws 0 to 2 restart the replay, 3 and 4 shorten the revealed text, 5 to 7 copy the
            // buffer, and 8 and 9 send an empty delta. The other 90 add nothing. The regular delta
            // follows in every case, so no event loses text.
            const quint32 event = random.bounded(100);
            if (event < 3) {
                // Rejoined once more: the replay starts again.
                buffer.replayed = QString();
                plain.replayed = QString();
            } else if (event < 5) {
                // The owner writes the fields directly.
                buffer.revealed = plain.revealed = plain.revealed.left(random.bounded(int(plain.revealed.size()) + 1));
            } else if (event < 8) {
                // Buffers are values: a copy carries on where the original was.
                const StreamingProseBuffer copy = buffer;
                // Goes through both copy construction and assignment, so anything the buffer
                // remembers about a replay under way has to survive both.
                buffer = copy;
            } else if (event < 10) {
                buffer.append(QString());
                plain.append(QString());
            }
            buffer.append(delta);
            plain.append(delta);
            // Comparing after each delta catches a difference where it arises, before a later
            // replacement of the whole text could hide it.
            QVERIFY2(same(), qPrintable(QStringLiteral("seed %1").arg(seed)));
        }
        // Closing comes last, in whatever replay state the run ended, and "more" must then leave
        // both sides as they were. When the replay was empty, this is the run's only comparison.
        buffer.isOpen = plain.isOpen = false;
        buffer.append(QStringLiteral("more"));
        plain.append(QStringLiteral("more"));
        QVERIFY2(same(), qPrintable(QStringLiteral("seed %1").arg(seed)));
    }
}

void TestTurnGeneration::closedBufferIgnoresEverything()
{
    StreamingProseBuffer buffer{"Done.", false, std::nullopt};
    buffer.append(" More");
    QCOMPARE(buffer, (StreamingProseBuffer{"Done.", false, std::nullopt}));
    // With a replay started, an open buffer would show the next text, as it is longer than
    // "Done."; being closed has to win over the replay rule.
    buffer.replayed = QString();
    buffer.append("Done. And more");
    QCOMPARE(buffer.revealed, QString("Done."));
}

void TestTurnGeneration::observeKeepsAHistoryWithoutRepeats()
{
    TurnGeneration g(Origin::action(Domain::ActionMode::act, "Go"), 4);
    // The second "writing" repeats the latest entry and the empty phase is not recorded, so five
    // calls leave three entries. "writing" is recorded again at the end because "reviewing" came
    // between: only repeats in a row are dropped.
    for (const char* name : {"writing", "writing", "reviewing", "", "writing"})
        g.observe(GenerationPhase{name});
    QCOMPARE(g.phase, GenerationPhase{"writing"});
    QCOMPARE(g.phaseHistory,
             (QList<GenerationPhase>{GenerationPhase{"writing"}, GenerationPhase{"reviewing"}, GenerationPhase{"writing"}}));
    // An empty phase still becomes the current one, which is why the label falls back to
    // "Connecting" while the history keeps its three entries.
    g.observe(GenerationPhase{});
    QCOMPARE(g.phase.label(), QString("Connecting"));
    QCOMPARE(g.phaseHistory.size(), 3);
}

void TestTurnGeneration::labels_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("label");
    QTest::newRow("empty") << "" << "Connecting";
    QTest::newRow("writing") << "writing" << "Writing the passage";
    QTest::newRow("reviewing") << "reviewing" << "Reviewing the passage";
    QTest::newRow("revising") << "revising" << "Revising one detail";
    QTest::newRow("settling") << "settling" << "Updating story memory";
    QTest::newRow("illustrating") << "illustrating" << "Preparing the illustration";
    QTest::newRow("retrying") << "retrying" << "Starting the passage again";
    // Known phases match by exact case. "Settling" misses the "settling" entry and is only tidied
    // as free text, so it does not become "Updating story memory".
    QTest::newRow("capitalised is humanised") << "Settling" << "Settling";
    QTest::newRow("Writing") << "Writing" << "Writing";
    QTest::newRow("underscores") << "checking_continuity" << "Checking continuity";
    QTest::newRow("hyphens") << "re-reading-notes" << "Re reading notes";
    // The first word is lowered after its initial, while later words keep their case: "SCENE"
    // becomes "Scene" and "Two" stays.
    QTest::newRow("first word only") << "SCENE_Two" << "Scene Two";
    QTest::newRow("final_polish") << "final_polish" << "Final polish";
    // A run of separators becomes a single space, and those at either end vanish.
    QTest::newRow("runs of separators") << "__deep--dive_" << "Deep dive";
    // With no word left to show, the raw text is returned, so the label is not blank.
    QTest::newRow("only separators") << "___" << "___";
}

void TestTurnGeneration::labels()
{
    QFETCH(QString, raw);
    QFETCH(QString, label);
    QCOMPARE(GenerationPhase{raw}.label(), label);
}

void TestTurnGeneration::verbs_data()
{
    QTest::addColumn<int>("which");  // 0: action, 1: retry
    QTest::addColumn<std::optional<DirectorIntent>>("director");
    QTest::addColumn<QString>("verb");
    QTest::newRow("retry") << 1 << std::optional<DirectorIntent>() << "Rewriting";
    // A retry reads "Rewriting" whatever its director intent; the same intent on an action gives
    // "Pause here" below.
    QTest::newRow("retry rest") << 1 << std::optional(DirectorIntent::rest) << "Rewriting";
    QTest::newRow("stay") << 0 << std::optional(DirectorIntent::stay) << "Stay here";
    QTest::newRow("delegate") << 0 << std::optional(DirectorIntent::delegate) << "Let them decide";
    QTest::newRow("retone") << 0 << std::optional(DirectorIntent::retone) << "Rewrite this passage";
    QTest::newRow("quieter") << 0 << std::optional(DirectorIntent::quieter) << "Lower the intensity";
    QTest::newRow("rest") << 0 << std::optional(DirectorIntent::rest) << "Pause here";
    QTest::newRow("plain") << 0 << std::optional<DirectorIntent>() << "Writing";
}

void TestTurnGeneration::verbs()
{
    QFETCH(int, which);
    QFETCH(std::optional<DirectorIntent>, director);
    QFETCH(QString, verb);
    const Origin origin = which == 1 ? Origin::retry(director, "again")
                                     : Origin::action(Domain::ActionMode::speak, "Hello", director);
    QCOMPARE(origin.verb(), verb);
}

void TestTurnGeneration::startsEmpty()
{
    const TurnGeneration g(Origin::retry(), 7);
    QCOMPARE(g.baseRevision, qint64(7));
    QVERIFY(!g.adopted && g.phase.raw.isEmpty() && g.phaseHistory.isEmpty());
    QCOMPARE(g.prose, (StreamingProseBuffer{"", true, std::nullopt}));
    QVERIFY(g.issues.isEmpty() && !g.usage && g.attempts.isEmpty() && !g.failure);
    QVERIFY(!g.failureIsCalm && !g.waitingForConnection);
    // A copy equals its source until one issue is added, which shows that equality takes the
    // issues into account.
    TurnGeneration other = g;
    QCOMPARE(other, g);
    other.issues.append(Domain::AdvisorIssue{"minor", "c", "d", "f"});
    QVERIFY(!(other == g));
    // Origins of different kinds differ even when the action carries no text.
    QVERIFY(!(Origin::retry() == Origin::action(Domain::ActionMode::act, "")));
}

// A view that showed part of the prose learns from the count whether to draw it again whole.
void TestTurnGeneration::replacementsCountOnlyTextThatDoesNotExtend()
{
    StreamingProseBuffer buffer(QStringLiteral("The road"));
    buffer.append(QStringLiteral(" bends"));
    QCOMPARE(buffer.replacements, quint64(0));
    buffer.replayed = QString();
    // The replay starts with all that was shown and goes on, so a view need only add the tail and
    // the count stays at 0.
    buffer.append(QStringLiteral("The road bends again"));
    QCOMPARE(buffer.revealed, QStringLiteral("The road bends again"));
    QCOMPARE(buffer.replacements, quint64(0));
    buffer.replayed = QString();
    // "A river" is not a prefix of the shown text, so what a view has drawn is no longer valid and
    // the count rises.
    buffer.append(QStringLiteral("A river"));
    QCOMPARE(buffer.replacements, quint64(1));
    // Replacing follows the same rule: "A river runs." extends "A river" and is not counted, while
    // the next text shares no such start and is.
    buffer.replace(QStringLiteral("A river runs."));
    QCOMPARE(buffer.replacements, quint64(1));
    buffer.replace(QStringLiteral("Something else."));
    QCOMPARE(buffer.replacements, quint64(2));
    // Not part of the value.
    QVERIFY(buffer == StreamingProseBuffer(QStringLiteral("Something else.")));
}

QTEST_GUILESS_MAIN(TestTurnGeneration)
#include "tst_turngeneration.moc"
