// A problem line made heard: its words told once each time it appears or
// they change, in the words it shows; never for a repaint or the same words
// set again; not for words it held before its window was first shown, unless
// its owner says they are news.

#include "announcer.h"
#include "problemvoice.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

class TestProblemVoice : public QObject
{
    Q_OBJECT

private slots:
    void aLineIsToldOnceEachTimeItAppearsOrChanges()
    {
        QWidget window;
        auto* line = new QLabel(&window);
        line->hide();
        RecordingAnnouncer heard;
        new ProblemVoice(line, ProblemVoice::FirstShow::quiet, {}, &heard);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(heard.texts.isEmpty());

        const QString failed = QStringLiteral("The change could not be saved. Your edits are still here.");
        ProblemVoice::show(line, failed);
        QVERIFY(line->isVisible());
        QCOMPARE(heard.texts, QStringList{failed});
        // The same words again, a repaint, a row added beside it: nothing more.
        ProblemVoice::show(line, failed);
        line->repaint();
        new QLabel(QStringLiteral("Details"), &window);
        QCOMPARE(heard.texts, QStringList{failed});
        // New words while shown are news.
        const QString other = QStringLiteral("That name is taken.");
        ProblemVoice::show(line, other);
        QCOMPARE(heard.texts, (QStringList{failed, other}));
        // Gone, then back with the same words: a new appearance.
        ProblemVoice::show(line, QString());
        QVERIFY(!line->isVisible());
        ProblemVoice::show(line, other);
        QCOMPARE(heard.texts, (QStringList{failed, other, other}));
    }

    // A line that holds its words from the start but is hidden before its
    // window first shows was not there when the reader came: shown later,
    // it is news; one shown again before the window shows is not.
    void aLineHiddenBeforeItsWindowShowsIsToldWhenItAppears_data()
    {
        QTest::addColumn<bool>("shownAgainFirst");
        QTest::newRow("hidden as the window is built") << false;
        QTest::newRow("hidden and shown again as it is built") << true;
    }
    void aLineHiddenBeforeItsWindowShowsIsToldWhenItAppears()
    {
        QFETCH(bool, shownAgainFirst);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        const QString words = QStringLiteral("This device could not keep a copy. Keep this window open.");
        auto* line = new QLabel(words);
        column->addWidget(line);
        RecordingAnnouncer heard;
        new ProblemVoice(line, ProblemVoice::FirstShow::quiet, {}, &heard);
        line->hide();
        if (shownAgainFirst)
            line->show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(heard.texts.isEmpty());
        line->show();
        line->repaint();
        QCOMPARE(heard.texts, shownAgainFirst ? QStringList{} : QStringList{words});
    }

    // A line made apart, its voice given, then laid into a window: judged by
    // that window. Into one already shown it is news; into one being built,
    // it stands with it.
    void aLineLaidIntoAWindowIsJudgedByThatWindow_data()
    {
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("a window already shown") << true;
        QTest::newRow("a window being built") << false;
    }
    void aLineLaidIntoAWindowIsJudgedByThatWindow()
    {
        QFETCH(bool, windowShown);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        if (windowShown) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        const QString words = QStringLiteral("The conversation could not be cleared.");
        auto* line = new QLabel(words);
        RecordingAnnouncer heard;
        new ProblemVoice(line, ProblemVoice::FirstShow::quiet, {}, &heard);
        column->addWidget(line);
        if (!windowShown) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        QTRY_VERIFY(line->isVisible());
        line->repaint();
        QCOMPARE(heard.texts, windowShown ? QStringList{words} : QStringList{});
    }

    // A row that stays shown and holds the problem only some of the time
    // (progress while a retry runs): emptied, the same words coming back
    // are a new appearance; words read again unchanged are not.
    void aRowEmptiedWhileShownTellsTheSameWordsAgain()
    {
        QWidget window;
        auto* row = new QWidget(&window);
        QString held;
        RecordingAnnouncer heard;
        new ProblemVoice(row, ProblemVoice::FirstShow::quiet, [&held] { return held; }, &heard);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(row->isVisible());

        const QString refused = QStringLiteral("That link has expired. Send a new code.");
        held = refused;
        ProblemVoice::of(row)->follow();
        ProblemVoice::of(row)->follow();
        QCOMPARE(heard.texts, QStringList{refused});
        held.clear();
        ProblemVoice::of(row)->follow();
        QCOMPARE(heard.texts, QStringList{refused});
        held = refused;
        ProblemVoice::of(row)->follow();
        QCOMPARE(heard.texts, (QStringList{refused, refused}));
    }

    void wordsHeldBeforeTheWindowShowsAreToldOnlyWhenTheOwnerSaysSo_data()
    {
        QTest::addColumn<bool>("told");
        QTest::newRow("a standing note") << false;
        QTest::newRow("a notice the reader was brought to") << true;
    }
    void wordsHeldBeforeTheWindowShowsAreToldOnlyWhenTheOwnerSaysSo()
    {
        QFETCH(bool, told);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        const QString words = QStringLiteral("Your sign-in has ended.");
        auto* line = new QLabel(words);
        column->addWidget(line);
        RecordingAnnouncer heard;
        new ProblemVoice(line, told ? ProblemVoice::FirstShow::told : ProblemVoice::FirstShow::quiet, {}, &heard);
        QVERIFY(heard.texts.isEmpty());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(heard.texts, told ? QStringList{words} : QStringList{});
        line->repaint();
        QCOMPARE(heard.texts.size(), told ? 1 : 0);
    }

    // With no announcer given, the line's own status element carries the
    // words, as assistive technology reads them.
    void theLinesOwnStatusElementCarriesTheWords()
    {
        QWidget window;
        auto* line = new QLabel(&window);
        line->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString failed = QStringLiteral("Your notes could not be saved. Your edits are still here.");
        ProblemVoice::show(line, failed);
        QWidget* status = line->findChild<QWidget*>(QStringLiteral("announcer.status"));
        QVERIFY(status);
        QCOMPARE(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name), failed);
    }
};

QTEST_MAIN(TestProblemVoice)
#include "tst_problemvoice.moc"
