// The reader-power sheet: its target, its presentation over the root and the
// path a page chooses, the direction page and the another-path page, driven
// as a reader uses them against the stand-in host.

#include "powers/authorpage.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "inkfield.h"
#include "laterrequest.h"
#include "powers/directorpage.h"
#include "powers/forkpage.h"
#include "powers/readerpowerspresentation.h"
#include "powers/readerpowersview.h"
#include "powers/tabletoppage.h"
#include "readingtesting.h"
#include "scrolltesting.h"
#include "root/readerpowersholder.h"
#include "windowtesting.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextEdit>

using namespace readingtesting;
using storyhost::Json;
using testsupport::Pending;

Q_DECLARE_METATYPE(std::optional<Domain::DirectorIntent>)

namespace {

// Types into a kit field, single- or multi-line.
void typeInto(InkField* field, const QString& text)
{
    // The kit field wraps one of two entry widgets, so the cast finds out which. Both calls
    // replace the whole text, so an empty string clears the field. setText emits textChanged but
    // not textEdited.
    if (auto* line = qobject_cast<QLineEdit*>(field->entry())) {
        line->setText(text);
    } else if (auto* multi = qobject_cast<QTextEdit*>(field->entry())) {
        multi->setPlainText(text);
    }
}

// A story "s1" of three passages, open on a ready connection, and the root's
// holder with the sheet's presentation over a window.
struct PowersSheet {
    // Members are destroyed in reverse order, so the window goes before the holder and the store,
    // whose addresses the presentation was given.
    testsupport::StoreHarness h;
    ReaderPowersHolder holder;
    std::unique_ptr<QWidget> window;
    ReaderPowersPresentation* presentation = nullptr;

    // The seeded passages are turn_1, turn_2 and so on, so with the default of three, turn_3 is
    // the latest and turn_9 names none. Passing false for openStory leaves a probed store with no
    // story open.
    explicit PowersSheet(int turns = 3, bool openStory = true)
    {
        {
            // Host state is changed under its lock, and the inner block gives the lock back before
            // the store starts talking to the host.
            auto guard = h.host().lock();
            storyhost::seedStory(h.host().state(), "s1", turns);
            storyhost::seedStory(h.host().state(), "s2", 2, "The Other Road");
        }
        // The probe is finished before the story is opened, so the open runs on a connection that
        // is already announced and caught up.
        finish(h.store().probe({.announced = true, .catchUp = true}));
        if (openStory)
            finish(h.store().open(QStringLiteral("s1")));
        // Setup makes requests of its own. Clearing them here lets a test count from zero and see
        // just what its own actions sent.
        h.host().clearRequests();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        presentation = new ReaderPowersPresentation(
            {.store = &h.store(), .holder = &holder, .host = window.get()});
        window->show();
    }
    // The destructor body runs while the members are still alive, so events left in the queue are
    // handled before anything they may refer to is destroyed.
    ~PowersSheet() { settle(); }

    StoryStore& store() { return h.store(); }
    storyhost::StoryHost& host() { return h.host(); }
    // Without a turnID the target stands for the latest passage. This has to stay a void function,
    // because on failure QTRY_VERIFY leaves it with a bare return.
    void open(ReaderPowerScreen screen, std::optional<QString> turnID = std::nullopt)
    {
        holder.setTarget(ReaderPowersTarget{.screen = screen, .turnID = std::move(turnID)});
        QTRY_VERIFY(presentation->dialog());
        settle();
    }
    QDialog* dialog() { return presentation->dialog(); }
    // Null while no dialog is up. The lookup goes through the current dialog each time, so after a
    // sheet is replaced it finds the new view, not the old one.
    ReaderPowersView* view()
    {
        return dialog() ? dialog()->findChild<ReaderPowersView*>() : nullptr;
    }
    // Call this just while a dialog is open, since view() is dereferenced. The result is null when
    // the top page is of another type, which is how tests check which page was opened.
    template <class T> T* page() { return qobject_cast<T*>(view()->topPage()); }
    // Searches the whole dialog, not just the top page, so a widget on a page lower in the stack
    // is found too. The default type suits buttons that are clicked; labels need the type spelled
    // out.
    template <class T = QAbstractButton> T* find(const QString& name) { return testsupport::findIn<T>(dialog(), name); }
    void settle() { testsupport::settleWindow(); }
    // Lets any passage the host writes finish, so nothing is left streaming.
    void waitForQuiet() { QTRY_VERIFY(!store().isGenerating()); }
};

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name. That slot then runs once per row, so a PowersSheet built in its body
// is new for each row.
class TestReaderPowers : public QObject
{
    Q_OBJECT

private slots:
    void screensFromRawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("known");
        for (const char* raw : {"shape", "hearth", "keepsakes", "places", "fork", "tabletop"})
            QTest::newRow(raw) << QString::fromLatin1(raw) << true;
        // The rows from here on must be refused: matching is exact, with no case folding and no
        // trimming, so "Shape" and " fork" name no screen.
        QTest::newRow("wrong case") << "Shape" << false;
        QTest::newRow("tail") << "tail" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("padded") << " fork" << false;
    }
    void screensFromRawValues()
    {
        QFETCH(QString, raw);
        QFETCH(bool, known);
        const auto screen = readerPowerScreen(raw);
        // A known name must also turn back into the same string. For "Shape" the optional is
        // empty, so the round trip is skipped.
        QCOMPARE(screen.has_value(), known);
        if (screen)
            QCOMPARE(rawValue(*screen), raw);
    }

    void pageTitles()
    {
        QCOMPARE(ReaderPowersView::title(ReaderPowerScreen::shape), QStringLiteral("Story tools"));
        QCOMPARE(ReaderPowersView::title(ReaderPowerScreen::hearth), QStringLiteral("Pause"));
        QCOMPARE(ReaderPowersView::title(ReaderPowerScreen::keepsakes),
                 QStringLiteral("Saved items"));
        QCOMPARE(ReaderPowersView::title(ReaderPowerScreen::places),
                 QStringLiteral("Saved points"));
        QCOMPARE(ReaderPowersView::title(ReaderPowerScreen::fork),
                 QStringLiteral("Create another path"));
        QCOMPARE(ReaderPowersView::title(ReaderPowerScreen::tabletop),
                 QStringLiteral("Character sheets & dice"));
    }

    void sameTargetKeepsTheStackAnotherRebuildsIt()
    {
        PowersSheet s;
        s.open(ReaderPowerScreen::shape);
        QDialog* first = s.dialog();
        QCOMPARE(first->windowModality(), Qt::WindowModal);
        // Lower bounds, not exact sizes, so the sheet may ask for more room without breaking this.
        QVERIFY(first->minimumSize().width() >= 380 && first->minimumSize().height() >= 320);
        s.find(QStringLiteral("author.open.keepsakes"))->click();
        // The depth counts the first page, so one pushed page makes 2.
        QCOMPARE(s.view()->depth(), 2);
        QCOMPARE(s.view()->titleLabel()->text(), QStringLiteral("Saved items"));

        // The same id keeps the sheet and its pushed page.
        s.holder.setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::shape});
        // The expected outcome is that nothing changes, so there is no condition to wait for.
        // Settling gives a wrong rebuild the chance to happen before the checks.
        s.settle();
        QCOMPARE(s.dialog(), first);
        QCOMPARE(s.view()->depth(), 2);

        // Another id: a fresh sheet on the new screen, the target kept.
        s.holder.setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::fork,
                                              .turnID = QStringLiteral("turn_2")});
        // The dialog may be null for a moment while one sheet replaces the other, so the wait asks
        // for a dialog that exists and is not the first.
        QTRY_VERIFY(s.dialog() && s.dialog() != first);
        QCOMPARE(s.view()->depth(), 1);
        QCOMPARE(s.view()->topScreen(), ReaderPowerScreen::fork);
        // Closing the old sheet must not clear the target that has just been set for the new one.
        // The id joins the screen and the passage, here "fork" and "turn_2".
        QVERIFY(s.holder.target());
        QCOMPARE(s.holder.target()->id(), QStringLiteral("fork:turn_2"));
        QVERIFY(s.page<ForkPage>());
    }

    void backPopsAndDoneClosesFromAnyDepth()
    {
        PowersSheet s;
        s.open(ReaderPowerScreen::shape);
        // On the first page there is nothing to go back to, so the back button is hidden.
        QVERIFY(!s.view()->backButton()->isVisible());
        s.find(QStringLiteral("author.open.places"))->click();
        s.find(QStringLiteral("author.open.fork"))
            ->click(); // the first page's link, still alive below
        // Three pages are stacked: shape, places and fork. Back then removes the fork page alone
        // and leaves places on top at depth 2.
        QCOMPARE(s.view()->depth(), 3);
        QVERIFY(s.view()->backButton()->isVisible());
        s.view()->backButton()->click();
        QCOMPARE(s.view()->depth(), 2);
        QCOMPARE(s.view()->topScreen(), ReaderPowerScreen::places);
        // One way back, where the leaving button stands; Done at the other
        // side; the page does not repeat the bar's title as its heading.
        QWidget* bar = s.view()->backButton()->parentWidget()->parentWidget();
        // mapTo gives each button's left edge in the bar's own coordinates, so both can be
        // compared with the middle of the bar even if they sit in different containers.
        QVERIFY(s.view()->backButton()->mapTo(bar, QPoint()).x() < bar->width() / 2);
        QVERIFY(s.view()->doneButton()->mapTo(bar, QPoint()).x() > bar->width() / 2);
        auto* heading = s.view()->topPage()->findChild<AuthorHeading*>();
        QVERIFY(heading);
        QCOMPARE(heading->title(), QStringLiteral("Saved points"));
        QVERIFY(!heading->isTitleShown());
        QVERIFY(heading->isVisible()); // its note stays

        // The spy must exist before the click, because finished is expected during it: the count
        // is read at once, with no wait.
        QSignalSpy finished(s.dialog(), &QDialog::finished);
        s.view()->doneButton()->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        QTRY_VERIFY(!s.dialog());
        QVERIFY(!s.holder.target());
        // Waiting for a later request to be answered comes before the zero counts; otherwise they
        // could pass just because a request was still on its way.
        QVERIFY(testsupport::laterRequestAnswered(s.store()));
        QCOMPARE(s.host().count("POST", "/v1/stories/:id/turns"), 0);
        QCOMPARE(s.host().count("POST", "/v1/stories/:id/fork"), 0);
    }

    void rowsAndLinksKeepTheirHeight()
    {
        PowersSheet s;
        s.open(ReaderPowerScreen::shape);
        auto* page = s.page<DirectorPage>();
        QWidget* stay = page->row(Domain::DirectorIntent::stay);
        QWidget* delegate = page->row(Domain::DirectorIntent::delegate);
        QVERIFY(stay->height() >= 78);
        // geometry() is relative to the parent widget. The strict comparison means the first row
        // ends above the start of the second, with no overlap.
        QVERIFY(stay->geometry().bottom() < delegate->geometry().top());
        QVERIFY(s.find(QStringLiteral("author.open.fork"))->height() >= 44);
    }

    void tabletopOpensItsPage()
    {
        PowersSheet s;
        s.open(ReaderPowerScreen::tabletop);
        QCOMPARE(s.view()->titleLabel()->text(), QStringLiteral("Character sheets & dice"));
        QCOMPARE(s.view()->topPage()->objectName(), QStringLiteral("author.page"));
        QVERIFY(s.page<TabletopPage>());
    }

    void openNextPath_data()
    {
        QTest::addColumn<QString>("storyID");
        // QFETCH and addColumn need the column type known to Qt's meta-type system, which is why
        // the optional intent is declared at the top of the file.
        QTest::addColumn<std::optional<Domain::DirectorIntent>>("direction");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("retries");
        QTest::addColumn<bool>("showsPaths");
        // The intent decides the route: retone goes out as a retry, while another intent goes out
        // as a new turn, even with empty text. With no direction nothing is sent and the paths are
        // shown instead, also when the chosen story is the one already open. The story "gone" was
        // never seeded, so its open fails, and neither a move nor the paths may follow.
        QTest::newRow("rewrite") << "s2" << std::optional(Domain::DirectorIntent::retone)
                                 << "darker" << 0 << 1 << false;
        QTest::newRow("another intent, empty text")
            << "s2" << std::optional(Domain::DirectorIntent::quieter) << "" << 1 << 0 << false;
        QTest::newRow("no direction")
            << "s2" << std::optional<Domain::DirectorIntent>() << "" << 0 << 0 << true;
        QTest::newRow("the story already open")
            << "s1" << std::optional<Domain::DirectorIntent>() << "" << 0 << 0 << true;
        QTest::newRow("a story that cannot open")
            << "gone" << std::optional(Domain::DirectorIntent::stay) << "x" << 0 << 0 << false;
    }
    void openNextPath()
    {
        QFETCH(QString, storyID);
        QFETCH(std::optional<Domain::DirectorIntent>, direction);
        QFETCH(QString, text);
        QFETCH(int, turns);
        QFETCH(int, retries);
        QFETCH(bool, showsPaths);
        PowersSheet s;
        s.open(ReaderPowerScreen::shape);
        // Choosing a path closes the sheet first. The story is opened and the move sent after
        // that, so the test waits in turn for the dialog to go, the opening path to clear and the
        // request to arrive.
        s.presentation->choosePath(
            ReaderPathChoice{.storyID = storyID, .direction = direction, .text = text});
        QTRY_VERIFY(!s.dialog());
        QVERIFY(!s.holder.target());
        QTRY_VERIFY(!s.holder.openingPath());
        s.settle();
        // The move is sent once the story has opened; on a loaded machine it
        // may still be on its way to the host.
        QTRY_COMPARE(s.host().count("POST", "/v1/stories/:id/turns"), turns);
        QTRY_COMPARE(s.host().count("POST", "/v1/stories/:id/retry"), retries);
        QCOMPARE(s.store().showsPaths(), showsPaths);
        if (showsPaths)
            QCOMPARE(s.store().pathsFocusID(), std::optional(storyID));
        // The "quieter" row is the one that expects a turn, so its values can be written out here.
        // The id in the request's path shows that the move went to the newly opened story s2, not
        // to s1.
        if (turns) {
            const Json body = s.host().requests("POST", "/v1/stories/:id/turns").front().json();
            QVERIFY(body["mode"] == "continue");
            QVERIFY(body["director"] == "quieter");
            QVERIFY(body["text"] == "");
            QCOMPARE(
                QString::fromStdString(
                    s.host().requests("POST", "/v1/stories/:id/turns").front().params.at("id")),
                storyID);
        }
        if (retries) {
            const Json body = s.host().requests("POST", "/v1/stories/:id/retry").front().json();
            QVERIFY(body["director"] == "retone");
        }
        // The moves sent above make the host write a passage, which must end before the fixture is
        // torn down.
        s.waitForQuiet();
    }

    void aChoiceInFlightIsSentOnce()
    {
        PowersSheet s;
        // Holding this answer keeps the opening of s2 unfinished, so the second call below is sure
        // to come while the first is still in flight.
        auto held = s.host().hold("GET", "/v1/stories/:id/turns");
        s.holder.setOpeningPath(ReaderPathChoice{.storyID = QStringLiteral("s2"),
                                                 .direction = Domain::DirectorIntent::stay});
        s.presentation->openNextPath();
        QTRY_COMPARE(held->arrived(), 1);
        // A second close while the open's answer is held starts nothing.
        s.presentation->openNextPath();
        s.settle();
        held->release();
        QTRY_VERIFY(!s.holder.openingPath());
        // The count is checked twice. The first check waits for the move to arrive; the second,
        // after a later request has been answered, would catch a duplicate that came behind it.
        QTRY_COMPARE(s.host().count("POST", "/v1/stories/:id/turns"), 1);
        QVERIFY(testsupport::laterRequestAnswered(s.store()));
        QCOMPARE(s.host().count("POST", "/v1/stories/:id/turns"), 1);
        s.waitForQuiet();
    }

    void rowEnabledRule_data()
    {
        QTest::addColumn<DirectorPage::RowState>("state");
        QTest::addColumn<bool>("others");
        QTest::addColumn<bool>("rewrite");
        // A default RowState is ready, idle and has a passage, so each row below changes just the
        // fields it is about.
        QTest::newRow("ready") << DirectorPage::RowState{} << true << true;
        QTest::newRow("busy") << DirectorPage::RowState{.busy = true} << false << false;
        QTest::newRow("writing") << DirectorPage::RowState{.generating = true} << false << false;
        QTest::newRow("not ready") << DirectorPage::RowState{.ready = false} << false << false;
        QTest::newRow("passage gone")
            << DirectorPage::RowState{.passageGone = true, .hasTurn = false} << false << false;
        // Having no passage blocks the rewrite alone, since the other intents do not need one to
        // work on.
        QTest::newRow("no passage to rewrite")
            << DirectorPage::RowState{.hasTurn = false} << true << false;
    }
    void rowEnabledRule()
    {
        QFETCH(DirectorPage::RowState, state);
        QFETCH(bool, others);
        QFETCH(bool, rewrite);
        // These four stand for the intents that share one rule; retone is checked apart because it
        // also needs a passage.
        for (auto intent : {Domain::DirectorIntent::stay, Domain::DirectorIntent::delegate,
                            Domain::DirectorIntent::quieter, Domain::DirectorIntent::rest})
            QCOMPARE(DirectorPage::rowEnabled(intent, state), others);
        QCOMPARE(DirectorPage::rowEnabled(Domain::DirectorIntent::retone, state), rewrite);
    }

    void aGonePassageDisablesRowsNotLinks()
    {
        PowersSheet s;
        // The story has three passages, so turn_9 is a target that cannot be found.
        s.open(ReaderPowerScreen::shape, QStringLiteral("turn_9"));
        auto* page = s.page<DirectorPage>();
        QVERIFY(page);
        for (auto intent : {Domain::DirectorIntent::stay, Domain::DirectorIntent::retone,
                            Domain::DirectorIntent::rest})
            QVERIFY(!page->row(intent)->isEnabled());
        // Links lead to other pages and do not act on the passage, so they must stay usable when
        // the rows do not.
        for (const char* link : {"author.open.fork", "author.open.paths", "author.open.keepsakes",
                                 "author.open.places", "author.open.hearth", "author.open.tabletop",
                                 "author.current.save"})
            QVERIFY2(s.find(QString::fromLatin1(link))->isEnabled(), link);
        QCOMPARE(s.find<EmberButton>(QStringLiteral("author.open.tabletop"))->text(),
                 QStringLiteral("Tabletop · optional"));
    }

    void latestPassageSendsAfterThePendingErase()
    {
        PowersSheet s;
        s.open(ReaderPowerScreen::shape);
        s.store().beginErase();
        QVERIFY(s.store().pendingErase());
        auto* page = s.page<DirectorPage>();
        typeInto(page->directionField(), QStringLiteral("  slower, please "));
        page->row(Domain::DirectorIntent::stay)->click();
        QTRY_VERIFY(!s.dialog());
        QTRY_COMPARE(s.host().count("POST", "/v1/stories/:id/turns"), 1);
        // The record is in order of arrival, so comparing positions shows which request came
        // first.
        const auto requests = s.host().requests();
        int erase = -1, move = -1;
        for (int i = 0; i < int(requests.size()); ++i) {
            if (requests[i].path.ends_with("/erase"))
                erase = i;
            if (requests[i].method == "POST" && requests[i].path.ends_with("/turns"))
                move = i;
        }
        // The index stays -1 when no erase was seen, so that is ruled out first. Then erase < move
        // also proves that a move was found.
        QVERIFY(erase >= 0 && erase < move);
        const Json body = requests[move].json();
        QVERIFY(body["mode"] == "continue");
        QVERIFY(body["director"] == "stay");
        s.waitForQuiet();
    }

    void earlierPassageForksAndMovesThere()
    {
        PowersSheet s;
        // turn_2 of three is not the latest passage, so the page must first fork the story there
        // and then send the move to the new path.
        s.open(ReaderPowerScreen::shape, QStringLiteral("turn_2"));
        auto* page = s.page<DirectorPage>();
        typeInto(page->directionField(), QStringLiteral("the lighthouse"));
        page->row(Domain::DirectorIntent::delegate)->click();
        QTRY_VERIFY(!s.dialog());
        QTRY_COMPARE(s.host().count("POST", "/v1/stories/:id/turns"), 1);
        const auto forks = s.host().requests("POST", "/v1/stories/:id/fork");
        QCOMPARE(int(forks.size()), 1);
        const Json fork = forks.front().json();
        // Exactly two fields, the passage and the revision: a fork made by a direction carries no
        // title and no chosen version.
        QCOMPARE(fork.size(), size_t(2));
        QVERIFY(fork["turnId"] == "turn_2");
        QVERIFY(fork.contains("revision"));
        const auto move = s.host().requests("POST", "/v1/stories/:id/turns").front();
        // s1_path_1 is the id the host gave the fork, so the move followed the reader there and
        // left s1 as it was.
        QVERIFY(move.params.at("id") == "s1_path_1");
        QVERIFY(move.json()["director"] == "delegate");
        QVERIFY(move.json()["text"] == "the lighthouse");
        s.waitForQuiet();
    }

    void aPassageGoneAfterTheFlushSendsNothing()
    {
        PowersSheet s;
        s.open(ReaderPowerScreen::shape, QStringLiteral("turn_3"));
        s.store().beginErase(); // the latest passage, the target, waits to be erased
        auto* page = s.page<DirectorPage>();
        // The click sends the waiting erase first, which removes turn_3, the very passage the
        // sheet is aimed at. The direction then has nowhere to go and must be dropped with a
        // message, while the sheet stays open and usable.
        page->row(Domain::DirectorIntent::rest)->click();
        QTRY_COMPARE(page->troubleLine()->trouble(),
                     QStringLiteral("This passage is no longer on the current path."));
        QVERIFY(s.dialog());
        QVERIFY(!page->isBusy());
        QVERIFY(testsupport::laterRequestAnswered(s.store()));
        QCOMPARE(s.host().count("POST", "/v1/stories/:id/turns"), 0);
    }

    void aRefusedDirectionKeepsTheText()
    {
        // No story open: the store would drop the move, so the page keeps it.
        PowersSheet s(3, false);
        s.open(ReaderPowerScreen::shape);
        auto* page = s.page<DirectorPage>();
        // isVisibleTo asks whether the link would show if the page did, so the answer does not
        // depend on the window's own state.
        QVERIFY(!s.find(QStringLiteral("author.open.paths"))->isVisibleTo(page));
        QVERIFY(!page->row(Domain::DirectorIntent::retone)->isEnabled());
        // The row stays enabled with no story open, so the refusal comes after the click and the
        // page has to report it.
        QVERIFY(page->row(Domain::DirectorIntent::stay)->isEnabled());
        typeInto(page->directionField(), QStringLiteral("keep me"));
        page->row(Domain::DirectorIntent::stay)->click();
        QTRY_COMPARE(page->troubleLine()->trouble(),
                     QStringLiteral("Let this passage finish first."));
        QVERIFY(s.dialog());
        QVERIFY(page->row(Domain::DirectorIntent::stay)->isEnabled());
        QCOMPARE(page->directionField()->text(), QStringLiteral("keep me"));
        QVERIFY(testsupport::laterRequestAnswered(s.store()));
        QCOMPARE(s.host().count("POST", "/v1/stories/:id/turns"), 0);
    }

    void storyFocus()
    {
        PowersSheet s;
        {
            // The focus is changed on the host behind the store's back, so the refresh below is
            // what brings "trust" to the page.
            auto guard = s.host().lock();
            (*storyhost::findStory(s.host().state(), "s1"))["seed"]["current"] = "trust";
        }
        finish(s.store().refreshStory());
        s.open(ReaderPowerScreen::shape);
        auto* page = s.page<DirectorPage>();
        QVERIFY(!page->focusSection()->isOpen());
        QCOMPARE(page->focusField()->text(), QStringLiteral("trust"));
        // An empty entry is the telling case: coming back from the pushed page must not take it
        // for an untouched field and fill in "trust" again.
        typeInto(page->focusField(), QString());
        // Typed focus survives a pushed page.
        s.find(QStringLiteral("author.open.keepsakes"))->click();
        s.view()->backButton()->click();
        s.settle();
        QCOMPARE(page->focusField()->text(), QString());
        s.find(QStringLiteral("author.current.save"))->click();
        QTRY_COMPARE(s.host().count("PATCH", "/v1/stories/:id/settings"), 1);
        const Json body = s.host().requests("PATCH", "/v1/stories/:id/settings").front().json();
        // The whole body is compared. A cleared focus is sent as an empty string, not left out,
        // and no other setting goes with it.
        QVERIFY(body == (Json{{"current", ""}}));
        // Waits for the save to be done before the fixture is torn down.
        QTRY_VERIFY(!s.store().busy().contains(Store::Busy::branching));
    }

    void aFailedFocusSaveShowsItsProblemInSight()
    {
        PowersSheet s;
        s.open(ReaderPowerScreen::shape);
        auto* page = s.page<DirectorPage>();
        // The reader opens the focus at the foot of the page and saves it.
        page->focusSection()->header()->click();
        // The section has to be laid out before the button has a position to scroll to.
        s.settle();
        auto* save = s.find(QStringLiteral("author.current.save"));
        revealInScroll(save);
        s.settle();
        QVERIFY(testsupport::inSight(save));
        // The host is told to refuse the save before the click that sends it. The message given
        // here must show up after the page's own words in the problem label.
        s.host().script("PATCH", "/v1/stories/:id/settings",
                        storyhost::Response::error(409, "stale_revision", "The story moved on."));
        typeInto(page->focusField(), QStringLiteral("mercy"));
        save->click();
        // Told beside the field, as not saved, not at the top of the page.
        auto* problem = s.find<QLabel>(QStringLiteral("author.current.error"));
        QTRY_COMPARE(problem->text(), QStringLiteral("Your story focus was not saved. The story moved on."));
        QTRY_VERIFY(testsupport::inSight(problem));
        // The page has a general error line as well, and it must stay empty so that the problem is
        // told once.
        QVERIFY(s.find<QLabel>(QStringLiteral("author.error"))->text().isEmpty());
        QCOMPARE(page->focusField()->text(), QStringLiteral("mercy"));
    }

    void forkPage()
    {
        PowersSheet s;
        {
            auto guard = s.host().lock();
            // Index 1 is turn_2. Two versions join the one it was seeded with, which makes three,
            // and the middle one is selected so that the picker has to start somewhere other than
            // the first or last entry.
            Json& turn = (*storyhost::findStory(s.host().state(), "s1"))["turns"][1];
            turn["variants"].push_back(storyhost::makeVariant("variant_2_2", "Another telling."));
            turn["variants"].push_back(storyhost::makeVariant("variant_2_3", "A third telling."));
            turn["selectedVariantId"] = "variant_2_2";
        }
        finish(s.store().refreshStory());
        s.open(ReaderPowerScreen::fork, QStringLiteral("turn_2"));
        auto* page = s.page<ForkPage>();
        QCOMPARE(page->titleField()->text(), QStringLiteral("The Lantern Road — another path"));
        QComboBox* picker = page->variantPicker();
        QVERIFY(picker->isVisibleTo(page));
        QCOMPARE(picker->count(), 3);
        QCOMPARE(picker->itemText(2), QStringLiteral("Version 3"));
        QCOMPARE(picker->currentData().toString(), QStringLiteral("variant_2_2"));
        picker->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it to stand for the reader's pick.
        emit picker->activated(2);
        typeInto(page->titleField(), QString());
        page->createButton()->click();
        QTRY_VERIFY(!s.dialog());
        const Json body = s.host().requests("POST", "/v1/stories/:id/fork").front().json();
        // A cleared title is sent as it is, and the suggested one is not put back. The version
        // sent is the one picked, not the one selected in the story.
        QVERIFY(body["title"] == "");
        QVERIFY(body["turnId"] == "turn_2");
        QVERIFY(body["variantId"] == "variant_2_3");
        QTRY_COMPARE(s.store().showsPaths(), true);
        QCOMPARE(s.store().story()->id, QStringLiteral("s1_path_1"));
    }

    void forkAnsweredAfterItsPageWasPoppedStillOpens()
    {
        PowersSheet s;
        // With the fork's answer held, the page can be popped while its request is still waiting.
        auto held = s.host().hold("POST", "/v1/stories/:id/fork");
        s.open(ReaderPowerScreen::shape);
        s.find(QStringLiteral("author.open.fork"))->click();
        auto* page = s.page<ForkPage>();
        page->createButton()->click();
        QTRY_COMPARE(held->arrived(), 1);
        s.view()->backButton()->click();
        s.settle();
        held->release();
        // The answer arrives when the fork page is no longer on the stack, yet it must still close
        // the sheet, open the new path and show the paths.
        QTRY_VERIFY(!s.dialog());
        QTRY_COMPARE(s.store().story()->id, QStringLiteral("s1_path_1"));
        QTRY_VERIFY(s.store().showsPaths());
    }

    void aFailedPathFromAnEarlierPassageReenablesTheRows()
    {
        PowersSheet s;
        // The error has neither a code nor a message, so the text shown later is the app's own
        // wording, not the host's.
        s.host().script("POST", "/v1/stories/:id/fork", storyhost::Response::error(500, "", ""));
        auto held = s.host().hold("POST", "/v1/stories/:id/fork");
        s.open(ReaderPowerScreen::shape, QStringLiteral("turn_1"));
        auto* page = s.page<DirectorPage>();
        page->row(Domain::DirectorIntent::retone)->click();
        QTRY_COMPARE(held->arrived(), 1);
        // While the fork is waiting, the rows are disabled so that a second direction cannot be
        // sent.
        QVERIFY(!page->row(Domain::DirectorIntent::stay)->isEnabled());
        held->release();
        QTRY_COMPARE(page->troubleLine()->trouble(),
                     QStringLiteral("Quillmere is temporarily unavailable."));
        QVERIFY(page->row(Domain::DirectorIntent::stay)->isEnabled());
        QVERIFY(s.dialog());
        // A rewrite of an earlier passage needs the new path first. As the fork failed, no retry
        // may be sent to the story that is still open.
        QCOMPARE(s.host().count("POST", "/v1/stories/:id/retry"), 0);
    }

    void forkPageWithNoStoryOpen()
    {
        PowersSheet s(3, false);
        s.open(ReaderPowerScreen::fork);
        auto* page = s.page<ForkPage>();
        // With no story there is no title to build on, so the suggestion starts with "Story".
        QCOMPARE(page->titleField()->text(), QStringLiteral("Story — another path"));
        // As on the direction page, the button is enabled and the refusal shows after the click,
        // with no request sent.
        QVERIFY(page->createButton()->isEnabled());
        page->createButton()->click();
        QTRY_COMPARE(page->troubleLine()->trouble(),
                     QStringLiteral("Let this passage finish first."));
        QVERIFY(s.dialog());
        QCOMPARE(s.host().count("POST", "/v1/stories/:id/fork"), 0);
    }

    void forkPageForAGonePassage()
    {
        PowersSheet s;
        s.open(ReaderPowerScreen::fork, QStringLiteral("turn_9"));
        auto* page = s.page<ForkPage>();
        // A passage that cannot be found gives the page nothing to fork from and no versions to
        // offer, so the button is disabled and the picker hidden.
        QVERIFY(!page->createButton()->isEnabled());
        QVERIFY(!page->variantPicker()->isVisibleTo(page));
    }
};

// Creates the application object and runs the test slots. The class with Q_OBJECT lives in this
// source file, so its moc output is included below, after the class it describes.
QTEST_MAIN(TestReaderPowers)
#include "tst_readerpowers.moc"
