/*
 * Drives small window views and the pure functions behind them against a scripted host and a
 * controllable clock, checking what the user reads and which requests go out. Table-driven tests
 * pair a `_data` slot with its test: the first fills rows and the second runs once per row,
 * fetching columns by name. The widget tests build a harness, act through real mouse clicks or
 * store flags, then read both the widgets and the host's request counts. Effects due within the
 * click are checked at once, while those that depend on the event loop are awaited with the
 * `QTRY_` macros.
 */
#include "common/activationwatch.h"
#include "common/eraseconfirmation.h"
#include "emberbutton.h"
#include "faults.h"
#include "openedstory.h"
#include "pendingtask.h"
#include "storeharness.h"
#include "welcome/openingstoryview.h"
#include "welcome/servicestatusline.h"
#include "welcome/shelfwelcomeview.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

using testsupport::Pending;
using testsupport::StoreHarness;
using Connection = Store::Connection;

// Test columns carry their values through Qt's meta type system. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Store::Connection)
Q_DECLARE_METATYPE(std::optional<ServiceStatusLine::Trouble>)
Q_DECLARE_METATYPE(std::optional<Domain::Story>)

namespace {

// The status stays "ok" either way, so rows built from this differ in the writer flag alone.
HostAPI::HealthResponse health(bool writer)
{
    HostAPI::HealthResponse answer;
    answer.status = QStringLiteral("ok");
    answer.writerAvailable = writer;
    return answer;
}

// Matches the label exactly and returns the first hit, or null when no button has that text or the
// match is not a `QPushButton`. Callers click the result without checking it, so their labels must
// follow the wording in the box.
QPushButton* button(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

} // namespace

// The small views of the window: the welcome, the status line, the opening
// view, the activation watch and the erase question.
class TestShellViews : public QObject {
    Q_OBJECT

private slots:
    // An empty optional means there is nothing to report. A trouble holds a short label and a
    // predicate, and the spoken form puts the product name before the predicate and a full stop
    // after it: "is unavailable" becomes "Quillmere is unavailable."
    void statusLine_data()
    {
        QTest::addColumn<Connection>("connection");
        QTest::addColumn<std::optional<ServiceStatusLine::Trouble>>("trouble");
        QTest::addColumn<QString>("spoken");
        using T = ServiceStatusLine::Trouble;
        QTest::newRow("ready with a writer") << Connection::ready(health(true)) << std::optional<T>() << "";
        // A missing writer counts as trouble here even though the connection itself is ready.
        QTest::newRow("ready without a writer") << Connection::ready(health(false))
                                                << std::optional(T{"Writer unavailable", "has no writer available"})
                                                << "Quillmere has no writer available.";
        // The failure's own message, "Down.", is not expected in either text; the wording depends
        // on the state.
        QTest::newRow("unreachable") << Connection::unreachable({.message = "Down.", .suggestion = {}})
                                     << std::optional(T{"Quillmere is unavailable", "is unavailable"})
                                     << "Quillmere is unavailable.";
        QTest::newRow("idle") << Connection::idle() << std::optional(T{"Waiting to connect", "is not connected"})
                              << "Quillmere is not connected.";
        QTest::newRow("probing") << Connection::probing() << std::optional(T{"Connecting", "is connecting"})
                                 << "Quillmere is connecting.";
    }
    void statusLine()
    {
        QFETCH(Connection, connection);
        QFETCH(std::optional<ServiceStatusLine::Trouble>, trouble);
        QFETCH(QString, spoken);
        QCOMPARE(ServiceStatusLine::trouble(connection), trouble);
        // A row without trouble has nothing to speak, and dereferencing an empty optional would be
        // undefined.
        if (trouble)
            QCOMPARE(ServiceStatusLine::spoken(*trouble), spoken);
    }

    void welcome_data()
    {
        QTest::addColumn<Connection>("connection");
        QTest::addColumn<std::optional<QString>>("line");
        QTest::addColumn<bool>("newStory");
        QTest::newRow("ready") << Connection::ready(health(true)) << std::optional<QString>() << true;
        // Unlike the status line, the welcome ignores the missing writer: no line is shown and a
        // new story is still offered.
        QTest::newRow("ready without a writer") << Connection::ready(health(false)) << std::optional<QString>() << true;
        QTest::newRow("unreachable") << Connection::unreachable({.message = "The host is down.", .suggestion = {}})
                                     << std::optional<QString>("The host is down.") << false;
        // An empty message gives no line at all, rather than a line holding an empty string.
        QTest::newRow("unreachable, empty message") << Connection::unreachable({}) << std::optional<QString>() << false;
        QTest::newRow("idle") << Connection::idle() << std::optional<QString>("Opening your library.") << false;
        QTest::newRow("probing") << Connection::probing() << std::optional<QString>("Opening your library.") << false;
    }
    void welcome()
    {
        QFETCH(Connection, connection);
        QFETCH(std::optional<QString>, line);
        QFETCH(bool, newStory);
        const auto content = ShelfWelcomeView::content(connection);
        QCOMPARE(content.line, line);
        // Rows with false establish just that the action is something other than `newStory`; they
        // don't pin which one it is.
        QCOMPARE(content.action == ShelfWelcomeView::Action::newStory, newStory);
    }

    void welcomeBeforeTheFirstProbeThenReady()
    {
        // Nothing has probed yet, so the view starts from the idle state and must show the idle
        // texts of both tables above.
        StoreHarness h;
        ShelfWelcomeView view(h.store());
        view.resize(700, 600);
        view.show();
        QCOMPARE(view.lineLabel()->text(), QStringLiteral("Opening your library."));
        QVERIFY(view.lineLabel()->isVisible());
        QCOMPARE(view.lineLabel()->textFormat(), Qt::PlainText);
        // The whole line fits: it is never cut short.
        QVERIFY(view.lineLabel()->width() >= view.lineLabel()->fontMetrics().horizontalAdvance(view.lineLabel()->text()));
        QVERIFY(view.lineLabel()->width() <= 420);
        QCOMPARE(view.actionButton()->text(), QStringLiteral("Try again"));
        QVERIFY(!view.actionButton()->buttonStyle().filled);
        QVERIFY(view.statusLine()->isVisible());
        QCOMPARE(view.statusLine()->line()->text(), QStringLiteral("Waiting to connect"));
        QCOMPARE(view.statusLine()->line()->accessibleName(), QStringLiteral("Quillmere is not connected."));
        // No identifier on the welcome's button.
        QVERIFY(view.actionButton()->objectName().isEmpty());

        // One probe per click, each announced.
        QTest::mouseClick(view.actionButton(), Qt::LeftButton);
        // Read straight after the click, before waiting on the host, so the probing state has to
        // reach the label during the click itself.
        QCOMPARE(view.statusLine()->line()->text(), QStringLiteral("Connecting"));
        QTRY_VERIFY(h.store().connection().isReady());
        // A total of one also shows that building and showing the view sent no probe of its own.
        const int afterOne = h.host().count("GET", "/v1/health");
        QCOMPARE(afterOne, 1);
        QCOMPARE(view.actionButton()->text(), QStringLiteral("New story"));
        QVERIFY(view.actionButton()->buttonStyle().filled);
        QVERIFY(!view.lineLabel()->isVisible());
        QVERIFY(!view.statusLine()->isVisible());

        // The spy starts before the first click and sees one change, the flag turning true. The
        // second click lands while creation is under way and must not start another. The health
        // count staying at 1 shows that the same button no longer probes.
        QSignalSpy creating(&h.store(), &StoryStore::isCreatingStoryChanged);
        QTest::mouseClick(view.actionButton(), Qt::LeftButton);
        QVERIFY(h.store().isCreatingStory());
        QTest::mouseClick(view.actionButton(), Qt::LeftButton);
        QCOMPARE(creating.count(), 1);
        QCOMPARE(h.host().count("GET", "/v1/health"), 1);
    }

    void aLongTroubleWrapsAndIsNeverCutShort()
    {
        StoreHarness h;
        const QString longMessage = QStringLiteral("The story host did not answer in time, which can happen while it "
                                                   "restarts or while the network is down; nothing was lost.");
        ShelfWelcomeView view(h.store());
        view.resize(900, 700);
        view.show();
        // Sets the label directly, so the wrapping is tested without having to bring the store
        // into a failed state.
        view.lineLabel()->setText(longMessage);
        QApplication::processEvents();
        // Forces the layout to apply the new text's size now; otherwise the measurements below
        // could read the old geometry.
        view.layout()->activate();
        QLabel* line = view.lineLabel();
        QVERIFY(line->width() <= 420);
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        // More than two line heights means the text really wrapped. With a font height of 15, for
        // instance, the label must be taller than 30.
        QVERIFY(line->height() > line->fontMetrics().height() * 2);
    }

    void tryAgainWhileUnreachableProbesEachTime()
    {
        StoreHarness h;
        h.host().script("GET", "/v1/health", storyhost::faults::dropConnection(), 100);
        ShelfWelcomeView view(h.store());
        view.show();
        Pending<bool> first(h.store().probe({.announced = true}));
        // The failed read is tried once more after a pause on the clock.
        for (int i = 0; i < 100 && !first.isDone(); ++i) {
            testsupport::settle(20);
            h.clock().advance(1000);
        }
        // The loop stops after 100 rounds, so a probe that never finishes fails here instead of
        // hanging the run.
        QVERIFY(first.isDone());
        QCOMPARE(h.store().connection().state(), Connection::State::unreachable);
        // The line shows what fits of its width, which its layout gives it
        // once the line, hidden while the host answered, shows again.
        QTRY_COMPARE(view.statusLine()->line()->text(), QStringLiteral("Quillmere is unavailable"));
        // Taken as a baseline rather than a fixed number, because the retry means the first probe
        // can account for more than one request.
        const int before = h.host().count("GET", "/v1/health");
        QTest::mouseClick(view.actionButton(), Qt::LeftButton);
        QCOMPARE(h.store().connection().state(), Connection::State::probing);
        QTRY_VERIFY(h.host().count("GET", "/v1/health") > before);
        // Counted afresh so that the second click has to produce a request beyond those already
        // seen.
        const int afterFirst = h.host().count("GET", "/v1/health");
        QTest::mouseClick(view.actionButton(), Qt::LeftButton);
        QTRY_VERIFY(h.host().count("GET", "/v1/health") > afterFirst);
    }

    void openingView()
    {
        OpeningStoryView view;
        view.show();
        // The search is recursive, so the count covers nested labels too. It is compared before
        // `front()`, which must not be called on an empty list.
        QList<QLabel*> labels = view.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front()->text(), QStringLiteral("Opening"));
    }

    // `emitted` counts moves into active from another state, not reports of active. Starting
    // active, the sequence inactive, active, hidden, active gives 2; starting inactive, three
    // reports of active in a row give 1.
    void activation_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<int>("emitted");
        const int active = Qt::ApplicationActive, inactive = Qt::ApplicationInactive, hidden = Qt::ApplicationHidden;
        QTest::newRow("initial active, nothing") << active << QList<int>{} << 0;
        QTest::newRow("initial active, reported again") << active << QList<int>{active} << 0;
        QTest::newRow("away and back") << active << QList<int>{inactive, active} << 1;
        QTest::newRow("initial inactive, then active") << inactive << QList<int>{active} << 1;
        QTest::newRow("twice away and back") << active << QList<int>{inactive, active, hidden, active} << 2;
        QTest::newRow("active repeated") << inactive << QList<int>{active, active, active} << 1;
        QTest::newRow("only away") << active << QList<int>{inactive, hidden} << 0;
    }
    void activation()
    {
        QFETCH(int, initial);
        QFETCH(QList<int>, states);
        QFETCH(int, emitted);
        // The starting state is passed in and later ones are fed by hand, so the rows don't depend
        // on whether the test window really has focus.
        ActivationWatch watch{Qt::ApplicationState(initial)};
        QSignalSpy spy(&watch, &ActivationWatch::becameActive);
        for (int state : states)
            watch.observe(Qt::ApplicationState(state));
        QCOMPARE(spy.count(), emitted);
    }

    void eraseTitles()
    {
        QCOMPARE(eraseTitle(std::nullopt), QStringLiteral("Erase the last passage?"));
        Domain::Story story;
        // A story without turns gets the same general title as no story at all.
        QCOMPARE(eraseTitle(story), QStringLiteral("Erase the last passage?"));
        Domain::Turn first, newest;
        // The number in the title is the last turn's sequence, not the number of turns: two turns
        // with sequences 6 and 7 give "passage 7", not "passage 2".
        first.sequence = 6;
        newest.sequence = 7;
        story.turns = {first, newest};
        QCOMPARE(eraseTitle(story), QStringLiteral("Erase passage 7?"));
    }

    void eraseQuestion()
    {
        testsupport::OpenedStory o({.turns = 3, .probed = false});
        StoreHarness& h = o.h;
        QWidget host;
        host.show();
        // Declared after the store's owner and the host widget, so it is destroyed before both of
        // the objects it was given.
        EraseConfirmation erase(h.store(), &host);
        QVERIFY(!erase.box());

        // "Keep it" sends nothing and clears the flag.
        h.store().setConfirmingErase(true);
        QVERIFY(erase.box());
        QCOMPARE(erase.box()->text(), QStringLiteral("Erase passage 3?"));
        QCOMPARE(erase.box()->informativeText(), QStringLiteral("You can restore it from Saved points."));
        QCOMPARE(erase.box()->windowModality(), Qt::WindowModal);
        for (QAbstractButton* b : erase.box()->buttons())
            QVERIFY(b->objectName().isEmpty());
        QTest::mouseClick(button(erase.box(), QStringLiteral("Keep it")), Qt::LeftButton);
        // The flag clears within the click, but the box may go later, hence the wait below. It
        // must be gone before the next step raises the question again.
        QVERIFY(!h.store().isConfirmingErase());
        QTRY_VERIFY(!erase.box());
        QVERIFY(!h.store().pendingErase());

        // The flag turning false closes the question without erasing.
        h.store().setConfirmingErase(true);
        QVERIFY(erase.box());
        h.store().setConfirmingErase(false);
        QTRY_VERIFY(!erase.box());
        QVERIFY(!h.store().pendingErase());

        // "Erase it" starts the erase and clears the flag.
        h.store().setConfirmingErase(true);
        // The box is fetched anew for each question, since a pointer kept from an earlier one
        // would no longer be valid.
        QTest::mouseClick(button(erase.box(), QStringLiteral("Erase it")), Qt::LeftButton);
        QVERIFY(!h.store().isConfirmingErase());
        QVERIFY(h.store().pendingErase());
        // Confirming leaves the erase pending in the store; at this point no request for it has
        // reached the host.
        QCOMPARE(h.host().count("POST", "/v1/stories/:id/erase"), 0);
    }
};

// Supplies a `main` that creates the `QApplication` widgets need and runs the test slots. The moc
// output is included after it because the `Q_OBJECT` class is defined in this source file rather
// than in a header.
QTEST_MAIN(TestShellViews)
#include "tst_shellviews.moc"
