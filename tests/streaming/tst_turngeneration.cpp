#include "turngeneration.h"

#include <QTest>

using Origin = TurnGeneration::Origin;
using Domain::DirectorIntent;

class TestTurnGeneration : public QObject {
    Q_OBJECT
private slots:
    void replay_data();
    void replay();
    void closedBufferIgnoresEverything();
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
    QTest::addColumn<std::optional<QString>>("replayed");
    QTest::addColumn<QStringList>("deltas");
    QTest::addColumn<QString>("expectRevealed");
    QTest::addColumn<std::optional<QString>>("expectReplayed");
    using R = std::optional<QString>;
    QTest::newRow("no replay appends") << "The door" << R() << QStringList{" opens"} << "The door opens" << R();
    QTest::newRow("empty delta changes nothing") << "The door" << R() << QStringList{""} << "The door" << R();
    QTest::newRow("empty delta during replay") << "The door" << R("The") << QStringList{""} << "The door" << R("The");
    QTest::newRow("replay repeating stays hidden")
        << "The door opens slowly" << R("") << QStringList{"The door"} << "The door opens slowly" << R("The door");
    QTest::newRow("replay equal to revealed stays hidden")
        << "The door opens slowly" << R("") << QStringList{"The door", " opens slowly"} << "The door opens slowly"
        << R("The door opens slowly");
    QTest::newRow("replay going further shows")
        << "The door opens slowly" << R("") << QStringList{"The door", " opens slowly", "."}
        << "The door opens slowly." << R();
    QTest::newRow("replay that differs shows")
        << "The door opens slowly" << R("The door") << QStringList{" closes"} << "The door closes" << R();
    QTest::newRow("longer candidate shows without a prefix test")
        << "The door" << R("The") << QStringList{" window opened"} << "The window opened" << R();
    QTest::newRow("after the replay deltas append")
        << "The door" << R("The door") << QStringList{" creaks", " open"} << "The door creaks open" << R();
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
    for (const QString& delta : deltas)
        buffer.append(delta);
    QCOMPARE(buffer.revealed, expectRevealed);
    QCOMPARE(buffer.replayed, expectReplayed);
    QVERIFY(buffer.isOpen);
}

void TestTurnGeneration::closedBufferIgnoresEverything()
{
    StreamingProseBuffer buffer{"Done.", false, std::nullopt};
    buffer.append(" More");
    QCOMPARE(buffer, (StreamingProseBuffer{"Done.", false, std::nullopt}));
    buffer.replayed = QString();
    buffer.append("Done. And more");
    QCOMPARE(buffer.revealed, QString("Done."));
}

void TestTurnGeneration::observeKeepsAHistoryWithoutRepeats()
{
    TurnGeneration g(Origin::action(Domain::ActionMode::act, "Go"), 4);
    for (const char* name : {"writing", "writing", "reviewing", "", "writing"})
        g.observe(GenerationPhase{name});
    QCOMPARE(g.phase, GenerationPhase{"writing"});
    QCOMPARE(g.phaseHistory,
             (QList<GenerationPhase>{GenerationPhase{"writing"}, GenerationPhase{"reviewing"}, GenerationPhase{"writing"}}));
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
    QTest::newRow("capitalised is humanised") << "Settling" << "Settling";
    QTest::newRow("Writing") << "Writing" << "Writing";
    QTest::newRow("underscores") << "checking_continuity" << "Checking continuity";
    QTest::newRow("hyphens") << "re-reading-notes" << "Re reading notes";
    QTest::newRow("first word only") << "SCENE_Two" << "Scene Two";
    QTest::newRow("final_polish") << "final_polish" << "Final polish";
    QTest::newRow("runs of separators") << "__deep--dive_" << "Deep dive";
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
    TurnGeneration other = g;
    QCOMPARE(other, g);
    other.issues.append(Domain::AdvisorIssue{"minor", "c", "d", "f"});
    QVERIFY(!(other == g));
    QVERIFY(!(Origin::retry() == Origin::action(Domain::ActionMode::act, "")));
}

QTEST_GUILESS_MAIN(TestTurnGeneration)
#include "tst_turngeneration.moc"
