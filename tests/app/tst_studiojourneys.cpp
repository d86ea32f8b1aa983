// The new-story studio in the whole application, as a reader meets it: a
// story asked for and the studio closed and opened again before the answer,
// the application cut off while the story was being made, a typed idea
// kept through Escape and a killed app, and a fill of one field running
// while the whole draft is asked for. What the host received
// is counted exactly.

#include "apptesting.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "drafting/storydraft.h"
#include "emberbutton.h"
#include "faults.h"
#include "hoststate.h"
#include "mainwindow.h"
#include "notice.h"
#include "quillmereapp.h"
#include "root/libraryselection.h"
#include "rootview.h"
#include "stories.h"
#include "storystore.h"
#include "studio/draftstudioview.h"
#include "studio/premiseblock.h"
#include "studio/studiooperations.h"
#include "pendingtask.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

const QString kPremise = QStringLiteral("A lighthouse that keeps the wrong hours.");

// The application on the stand-in host, launched again on the same settings
// and drafts as a reader's computer keeps them.
struct Instance : apptesting::RunningApp {
    Instance() : RunningApp(apptesting::deferred) {}

    DraftStudioView* studio() { return root()->findChild<DraftStudioView*>(); }
    QString copyPath() { return store().draftStore().copyPath(store().draftIdentity(), QString(), DraftEditor::creation); }
    QString markPath()
    {
        return store().draftStore().copyPath(store().draftIdentity(), QString(), StudioOperations::sentMarkEditor);
    }
    QAbstractButton* button(DraftStudioView* view, const QString& name)
    {
        return view->findChild<QAbstractButton*>(name);
    }
    // The studio as "New story" shows it, once prepared.
    DraftStudioView* openStudio()
    {
        store().setCreatingStory(true);
        DraftStudioView* view = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            view = studio();
            return view && !view->isPreparing() && view->isVisible();
        });
        return shown ? view : nullptr;
    }
};

// Types the idea and picks pronouns, as the reader does.
void fill(Instance& w, DraftStudioView* view)
{
    QWidget* premise = view->premiseBlock()->focusTarget();
    premise->setFocus();
    QTest::keyClicks(premise, kPremise);
    QAbstractButton* pronouns = w.button(view, QStringLiteral("create.pronouns.she/her"));
    QVERIFY(pronouns);
    QTest::mouseClick(pronouns, Qt::LeftButton);
    QCOMPARE(view->draft()->premise(), kPremise);
}

// Starts the app, opens the studio once the host is ready and gives the idea
// and pronouns: the studio, or none when it did not open.
DraftStudioView* openFilledStudio(Instance& w)
{
    w.start();
    if (!QTest::qWaitFor([&w] { return w.store().connection().isReady(); }))
        return nullptr;
    DraftStudioView* studio = w.openStudio();
    if (studio)
        fill(w, studio);
    return studio;
}

int createdStories(Instance& w)
{
    auto guard = w.host->lock();
    return w.host->state().createdStories;
}

} // namespace

class TestStudioJourneys : public QObject {
    Q_OBJECT

private slots:
    // Begin while the host holds its answer; the studio goes (Escape) and,
    // in one case, opens again on the same draft. Once the story is made the
    // draft is gone, whichever studio is open: no second story from it.
    void aDraftThatBecameAStoryIsNeverOfferedAgain_data()
    {
        QTest::addColumn<bool>("reopenedBeforeTheAnswer");
        QTest::newRow("studio closed") << false;
        QTest::newRow("studio opened again") << true;
    }
    void aDraftThatBecameAStoryIsNeverOfferedAgain()
    {
        QFETCH(bool, reopenedBeforeTheAnswer);
        Instance w;
        DraftStudioView* studio = openFilledStudio(w);
        QVERIFY(studio && !QTest::currentTestFailed());
        auto held = w.host->hold("POST", "/v1/stories");
        QAbstractButton* begin = w.button(studio, QStringLiteral("create.begin"));
        QVERIFY(begin->isEnabled());
        QTest::mouseClick(begin, Qt::LeftButton);
        QTRY_COMPARE(held->arrived(), 1);
        QApplication::setActiveWindow(studio->window());
        QVERIFY(QTest::qWaitForWindowActive(studio->window()));
        QTest::keyClick(studio->premiseBlock()->focusTarget(), Qt::Key_Escape);
        QTRY_VERIFY(!w.store().isCreatingStory());
        QTRY_VERIFY(!w.studio());

        if (reopenedBeforeTheAnswer) {
            studio = w.openStudio();
            QVERIFY(studio);
            // The same draft, from its copy, waiting for the same answer.
            QCOMPARE(studio->draft()->premise(), kPremise);
            begin = w.button(studio, QStringLiteral("create.begin"));
            QCOMPARE(begin->text(), QStringLiteral("Beginning…"));
            QVERIFY(!begin->isEnabled());
        }
        held->release();
        // The opening passage is asked for once the creation has ended.
        QTRY_COMPARE(w.host->count("POST", "/v1/stories/:id/turns"), 1);
        QTRY_COMPARE(w.root()->selection().id(), std::optional<QString>(QStringLiteral("story_new_1")));
        QTRY_VERIFY(!w.store().isCreatingStory());
        QTRY_VERIFY(!w.studio());
        QVERIFY(!QFile::exists(w.copyPath()));
        QVERIFY(!QFile::exists(w.markPath()));
        QVERIFY(!w.store().creationRecovery());

        // "New story" again starts afresh: nothing to begin a second story with.
        studio = w.openStudio();
        QVERIFY(studio);
        QCOMPARE(studio->draft()->premise(), QString());
        QVERIFY(!studio->sentMark());
        QVERIFY(!w.button(studio, QStringLiteral("create.begin"))->isEnabled());
        QVERIFY(!studio->sentNotice());
        QCOMPARE(w.host->count("POST", "/v1/stories"), 1);
    }

    // An idea typed and nothing chosen: the studio closed with Escape gives
    // it back when it opens again, and words typed after it are on the disk
    // after a pause in typing, so a killed app gives them back too.
    void aTypedIdeaOutlivesEscapeAndAKill()
    {
        Instance w;
        w.start();
        QTRY_VERIFY(w.store().connection().isReady());
        DraftStudioView* studio = w.openStudio();
        QVERIFY(studio);
        QWidget* premise = studio->premiseBlock()->focusTarget();
        premise->setFocus();
        QTest::keyClicks(premise, kPremise);
        QApplication::setActiveWindow(studio->window());
        QVERIFY(QTest::qWaitForWindowActive(studio->window()));
        QTest::keyClick(premise, Qt::Key_Escape);
        QTRY_VERIFY(!w.studio());

        studio = w.openStudio();
        QVERIFY(studio);
        QCOMPARE(studio->draft()->premise(), kPremise);
        premise = studio->premiseBlock()->focusTarget();
        premise->setFocus();
        QTest::keyClick(premise, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(premise, QStringLiteral(" Twice."));
        w.clock.advance(RecoveryCopy::pauseMs);
        QTRY_VERIFY(w.keptOnDisk((kPremise + QStringLiteral(" Twice.")).toUtf8()));

        w.killAndRelaunch();
        QTRY_VERIFY(w.store().connection().isReady());
        studio = w.openStudio();
        QVERIFY(studio);
        QCOMPARE(studio->draft()->premise(), kPremise + QStringLiteral(" Twice."));
        QCOMPARE(w.host->count("POST", "/v1/stories"), 0);
    }

    // The application is cut off while the host makes the story. Launched
    // again, the draft comes back marked: the studio says a story may exist,
    // points at the one made since, and Begin asks before sending again.
    void aDraftCutOffWhileCreatingComesBackMarked_data()
    {
        QTest::addColumn<bool>("opensTheMadeStory");
        QTest::addColumn<bool>("editsTheIdea");
        QTest::newRow("open the made story") << true << false;
        QTest::newRow("begin again after asking") << false << false;
        QTest::newRow("edit the idea, then begin") << false << true;
    }
    void aDraftCutOffWhileCreatingComesBackMarked()
    {
        QFETCH(bool, opensTheMadeStory);
        QFETCH(bool, editsTheIdea);
        Instance w;
        DraftStudioView* studio = openFilledStudio(w);
        QVERIFY(studio && !QTest::currentTestFailed());
        // The files on disk when the request reaches the host are what a crash leaves.
        const QString copyPath = w.copyPath();
        const QString markPath = w.markPath();
        std::atomic<bool> markedOnArrival{false};
        w.host->onArrival("POST", "/v1/stories", [&](const storyhost::Request&) {
            QFile copy(copyPath);
            QFile mark(markPath);
            markedOnArrival = copy.open(QIODevice::ReadOnly) && copy.readAll().contains(kPremise.toUtf8())
                              && mark.open(QIODevice::ReadOnly) && mark.readAll().contains("\"sentAt\"");
        });
        auto held = w.host->hold("POST", "/v1/stories");
        QTest::mouseClick(w.button(studio, QStringLiteral("create.begin")), Qt::LeftButton);
        QTRY_COMPARE(held->arrived(), 1);
        QVERIFY(markedOnArrival);
        w.host->clearArrivalChecks();

        // Cut off; the host goes on and makes the story.
        w.quit();
        held->release();
        QTRY_COMPARE(createdStories(w), 1);

        w.relaunch();
        QTRY_VERIFY(w.store().connection().isReady());
        studio = w.openStudio();
        QVERIFY(studio);
        QCOMPARE(studio->draft()->premise(), kPremise);
        QVERIFY(studio->sentMark());
        QTRY_VERIFY(studio->sentNotice() && studio->sentNotice()->isVisible());
        Notice* notice = studio->sentNotice();
        QCOMPARE(notice->messageLabel()->text(), QStringLiteral("A story may already have been made from this draft."));
        // The library is read again and the story made since is named.
        QTRY_VERIFY(studio->sentNotice() && studio->sentNotice()->actionButton());
        notice = studio->sentNotice();
        QVERIFY(notice->detailLabel()->text().contains(QStringLiteral("was made after this draft was sent")));

        if (opensTheMadeStory) {
            QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
            QTRY_COMPARE(w.root()->selection().id(), std::optional<QString>(QStringLiteral("story_new_1")));
            QTRY_VERIFY(!w.studio());
            QVERIFY(!QFile::exists(w.copyPath()));
            QVERIFY(!QFile::exists(w.markPath()));
            studio = w.openStudio();
            QVERIFY(studio);
            QCOMPARE(studio->draft()->premise(), QString());
            QCOMPARE(w.host->count("POST", "/v1/stories"), 1);
            return;
        }

        if (editsTheIdea) {
            // Another idea is not the one sent: the line goes, and Begin sends it without asking.
            QWidget* premise = studio->premiseBlock()->focusTarget();
            premise->setFocus();
            QTest::keyClick(premise, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(premise, QStringLiteral(" At dusk."));
            QCOMPARE(studio->draft()->premise(), kPremise + QStringLiteral(" At dusk."));
            QVERIFY(!studio->sentNotice());
            QVERIFY(!studio->sentMark());
            QTest::mouseClick(w.button(studio, QStringLiteral("create.begin")), Qt::LeftButton);
            QVERIFY(!studio->resendQuestion());
            QTRY_COMPARE(w.root()->selection().id(), std::optional<QString>(QStringLiteral("story_new_2")));
            QCOMPARE(w.host->count("POST", "/v1/stories"), 2);
            return;
        }

        // Begin asks first; declined, nothing is sent.
        QAbstractButton* begin = w.button(studio, QStringLiteral("create.begin"));
        QVERIFY(begin->isEnabled());
        QTest::mouseClick(begin, Qt::LeftButton);
        QTRY_VERIFY(studio->resendQuestion() && studio->resendQuestion()->isVisible());
        QMessageBox* question = studio->resendQuestion();
        QCOMPARE(question->text(), QStringLiteral("Begin this story again?"));
        QTest::mouseClick(question->findChild<QAbstractButton*>(QStringLiteral("create.resend.cancel")),
                          Qt::LeftButton);
        QTRY_VERIFY(!studio->resendQuestion());
        QVERIFY(w.studio());
        // Asked again and confirmed: sent once more, and only now.
        QTest::mouseClick(begin, Qt::LeftButton);
        QTRY_VERIFY(studio->resendQuestion() && studio->resendQuestion()->isVisible());
        QTest::mouseClick(
            studio->resendQuestion()->findChild<QAbstractButton*>(QStringLiteral("create.resend.confirm")),
            Qt::LeftButton);
        QTRY_COMPARE(w.root()->selection().id(), std::optional<QString>(QStringLiteral("story_new_2")));
        QTRY_VERIFY(!w.studio());
        QCOMPARE(w.host->count("POST", "/v1/stories"), 2);
    }

    void aStoryMadeWhoseAnswerWasLostIsNotMadeTwiceUnasked_data()
    {
        // The host's answer: 0 for a dropped connection, else a server error.
        QTest::addColumn<int>("status");
        QTest::newRow("cut off") << 0;
        QTest::newRow("server error") << 500;
        QTest::newRow("bad gateway") << 502;
        QTest::newRow("unavailable") << 503;
    }
    // The host makes the story, then its answer is lost or is a server
    // error: the studio stays open on the draft, and Begin asks before
    // sending it again; declined, nothing more is sent.
    void aStoryMadeWhoseAnswerWasLostIsNotMadeTwiceUnasked()
    {
        QFETCH(int, status);
        Instance w;
        DraftStudioView* studio = openFilledStudio(w);
        QVERIFY(studio && !QTest::currentTestFailed());
        storyhost::StoryHost& host = *w.host;
        host.onArrival("POST", "/v1/stories", [&host](const storyhost::Request&) {
            auto guard = host.lock();
            storyhost::seedStory(host.state(), "story_new_1", 1, "The Wrong Hours");
            ++host.state().createdStories;
        });
        host.script("POST", "/v1/stories",
                    status == 0 ? storyhost::faults::dropConnection()
                                : storyhost::Response::error(status, "server_error", "The host stumbled."));
        QAbstractButton* begin = w.button(studio, QStringLiteral("create.begin"));
        QTest::mouseClick(begin, Qt::LeftButton);
        QTRY_COMPARE(w.host->count("POST", "/v1/stories"), 1);
        QTRY_VERIFY(!w.store().isBusy(StoryStore::Busy::creating) && begin->isEnabled());
        host.clearArrivalChecks();
        QCOMPARE(w.studio(), studio);
        QCOMPARE(studio->draft()->premise(), kPremise);
        QVERIFY(QFile::exists(w.copyPath()));

        // Sent again unasked, the second story would close the studio.
        const QPointer<DraftStudioView> shown(studio);
        QTest::mouseClick(begin, Qt::LeftButton);
        QTRY_VERIFY(shown && shown->resendQuestion() && shown->resendQuestion()->isVisible());
        QTest::mouseClick(studio->resendQuestion()->findChild<QAbstractButton*>(QStringLiteral("create.resend.cancel")),
                          Qt::LeftButton);
        QTRY_VERIFY(!studio->resendQuestion());
        QVERIFY(w.laterRequestAnswered());
        QCOMPARE(w.host->count("POST", "/v1/stories"), 1);
        QCOMPARE(createdStories(w), 1);
        QCOMPARE(studio->draft()->premise(), kPremise);
    }

    // A refusal of the host says no story was made: the draft is not marked.
    void aRefusedCreationLeavesTheDraftUnmarked()
    {
        Instance w;
        DraftStudioView* studio = openFilledStudio(w);
        QVERIFY(studio && !QTest::currentTestFailed());
        w.host->script("POST", "/v1/stories",
                     storyhost::Response::error(422, "invalid", "That story can't be made."));
        QTest::mouseClick(w.button(studio, QStringLiteral("create.begin")), Qt::LeftButton);
        QTRY_VERIFY(studio->failureNotice());
        QTRY_VERIFY(!w.store().isBusy(StoryStore::Busy::creating));
        QVERIFY(!studio->sentMark());
        QVERIFY(!studio->sentNotice());
        QVERIFY(!QFile::exists(w.markPath()));
        QVERIFY(QFile::exists(w.copyPath()));
    }

    // A fill that fails while a story is open behind the studio is told in
    // the studio only; the reading screen stays quiet.
    void aFailedFillIsToldOnceInTheStudio()
    {
        Instance w;
        {
            auto guard = w.host->lock();
            storyhost::seedStory(w.host->state(), "s1", 2);
        }
        w.start();
        QTRY_VERIFY(w.store().connection().isReady());
        testsupport::finish(w.store().open(QStringLiteral("s1")));
        QVERIFY(w.store().story());
        DraftStudioView* studio = w.openStudio();
        QVERIFY(studio);
        w.host->script("POST", "/v1/drafts/generate", storyhost::Response::error(500, "broken", "The writer tripped."));
        QTest::mouseClick(w.button(studio, QStringLiteral("studio.writeDraft")), Qt::LeftButton);
        QTRY_VERIFY(studio->failureNotice() && studio->failureNotice()->isVisible());
        QCOMPARE(studio->failureNotice()->messageLabel()->text(), QStringLiteral("The writer tripped."));
        QVERIFY(!w.store().lastFailure());
        for (Notice* notice : w.app->mainWindow()->findChildren<Notice*>())
            QVERIFY2(!notice->isVisible() || studio->isAncestorOf(notice), qPrintable(notice->messageLabel()->text()));
        // Dismissed, it is gone.
        QTest::mouseClick(studio->failureNotice()->actionButton(), Qt::LeftButton);
        QTRY_VERIFY(!studio->failureNotice());
    }

    // While the host writes one field, "Write it for me" reads "Writing…"
    // and sends nothing; once the field is written it asks again.
    void oneFillOfTheWholeDraftAtATime()
    {
        Instance w;
        w.start();
        QTRY_VERIFY(w.store().connection().isReady());
        DraftStudioView* studio = w.openStudio();
        QVERIFY(studio);
        auto held = w.host->hold("POST", "/v1/drafts/generate");
        QTest::mouseClick(w.button(studio, QStringLiteral("create.premise.write")), Qt::LeftButton);
        QTRY_COMPARE(held->arrived(), 1);
        auto* whole = qobject_cast<EmberButton*>(w.button(studio, QStringLiteral("studio.writeDraft")));
        QVERIFY(whole);
        QTRY_COMPARE(whole->text(), QStringLiteral("Writing…"));
        QVERIFY(!whole->isEnabled());
        QTest::mouseClick(whole, Qt::LeftButton);
        held->release();
        QTRY_VERIFY(!studio->draft()->premise().isEmpty());
        QTRY_VERIFY(whole->isEnabled());
        QCOMPARE(whole->text(), QStringLiteral("Write it for me"));
        QTest::mouseClick(whole, Qt::LeftButton);
        // Two in all: the refused press sent nothing.
        QTRY_COMPARE(w.host->count("POST", "/v1/drafts/generate"), 2);
        QTRY_VERIFY(whole->isEnabled());
        QCOMPARE(w.host->count("POST", "/v1/drafts/generate"), 2);
    }

    // A double click on a field's "Write" on a host that answers between the
    // two clicks writes the field once: the second click is the first's echo.
    void aDoubleClickOnWriteAsksOnce()
    {
        Instance w;
        w.start();
        QTRY_VERIFY(w.store().connection().isReady());
        DraftStudioView* studio = w.openStudio();
        QVERIFY(studio);
        QAbstractButton* write = w.button(studio, QStringLiteral("create.premise.write"));
        QVERIFY(write && write->isEnabled());
        const auto clickAt = [write](quint64 at) {
            const QPointF middle = QRectF(write->rect()).center();
            QMouseEvent press(QEvent::MouseButtonPress, middle, write->mapToGlobal(middle), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            press.setTimestamp(at);
            QApplication::sendEvent(write, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, middle, write->mapToGlobal(middle), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            release.setTimestamp(at + 1);
            QApplication::sendEvent(write, &release);
        };
        const quint64 at = 5'000'000;
        clickAt(at);
        QTRY_COMPARE(w.host->count("POST", "/v1/drafts/generate"), 1);
        // Written before the second click of the double click comes.
        QTRY_VERIFY(!studio->draft()->premise().isEmpty());
        QTRY_VERIFY(write->isEnabled());
        clickAt(at + 200);
        QVERIFY(w.laterRequestAnswered());
        QCOMPARE(w.host->count("POST", "/v1/drafts/generate"), 1);
        // A click of its own, later, asks again.
        clickAt(at + 200 + quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) + 500);
        QTRY_COMPARE(w.host->count("POST", "/v1/drafts/generate"), 2);
    }
};

QTEST_MAIN(TestStudioJourneys)
#include "tst_studiojourneys.moc"
