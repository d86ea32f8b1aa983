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
