#include "disclosure.h"
#include "openedstory.h"
#include "windowtesting.h"
#include "emberbutton.h"
#include "faults.h"
#include "helper/helperexchangeview.h"
#include "helper/helperrows.h"
#include "helper/helperview.h"
#include "heardwords.h"
#include "helper/storyhelper.h"
#include "hoststate.h"
#include "inkfield.h"
#include "laterrequest.h"
#include "longtext.h"
#include "motionpreference.h"
#include "notice.h"
#include "pendingtask.h"
#include "proseview.h"
#include "scrollpane.h"
#include "storeharness.h"
#include "stories.h"

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVariantAnimation>

using storyhost::Json;
using storyhost::Response;
using testsupport::Pending;
using Script = storyhost::HostState::AssistScript;
using Outcome = HelperExchange::Outcome;
using Activity = HelperExchange::Activity;

namespace {

// The host is addressed by these patterns both when a reply is scripted or held and when requests
// are counted, so a test and its check name the same route.
const std::string erasePattern = "/v1/stories/:id/erase";
const std::string pagePattern = "/v1/stories/:id/turns";
const std::string threadPattern = "/v1/stories/:id/helper";

using testsupport::finish;

// One frame of a scripted assist reply. dump() without an indent writes compact JSON and escapes
// newlines inside strings, so a frame stays on one line whatever text it carries.
std::string frameLine(const Json& frame)
{
    return frame.dump();
}

// Builds an exchange without a host. The question carries both tags and asterisks, so each view
// test also proves that a question is shown as typed. answer and wireAnswer start out equal, and
// the id is new on each call, so two exchanges built from the same arguments still differ.
HelperExchange exchange(QStringList steps, Activity activity, QString answer, Outcome outcome,
                        std::optional<HelperRepair> repair = std::nullopt)
{
    HelperExchange e;
    e.id = QUuid::createUuid();
    e.question = QStringLiteral("<b>why</b> *not*?");
    e.steps = std::move(steps);
    e.liveActivity = activity;
    e.answer = answer;
    e.wireAnswer = answer;
    e.outcome = std::move(outcome);
    e.repair = repair;
    return e;
}

// Story "s1" of three passages open on the stand-in host, and the helper sheet for it.
struct HelperSheet : testsupport::OpenedStory {
    // Held by pointer so that a test can destroy the sheet, and even open a second one, while the
    // store and its helper live on in the base. As a member of the derived struct it is destroyed
    // before the base, so the view goes before the store it was built on.
    std::unique_ptr<HelperView> view;

    // Story "s2" is seeded beside the open one for the test that switches stories. With show false
    // the caller can seed a thread, hold its request or set a size before calling view->show();
    // otherwise the sheet is shown and the constructor waits for loading to end.
    explicit HelperSheet(bool show = true)
        : OpenedStory({.turns = 3, .shape = [](storyhost::HostState& state, storyhost::Json&) {
                           storyhost::seedStory(state, "s2", 1);
                       }})
    {
        view = std::make_unique<HelperView>(store(), *store().story());
        view->resize(520, 420);
        if (show) {
            view->show();
            QTRY_VERIFY(!helper().isLoading());
        }
    }
    StoryHelper& helper() { return h.store().helper(); }
    template <class T = QWidget> T* find(const QString& name) const
    {
        return testsupport::control<T>(view.get(), name);
    }
    EmberButton* button(const QString& name) const { return find<EmberButton>(name); }
    int count(const char* method, const std::string& pattern)
    {
        return h.host().count(method, pattern);
    }

    // The helper proposes removing passage `sequence` (turn `turnIndex` of s1).
    void propose(int turnIndex = 2, std::optional<int> sequence = std::nullopt)
    {
        Json confirmation;
        {
            // The id and revision come from the host's own state, so the proposal matches what an
            // erase will be checked against. The guard ends with this block, before askHelper(),
            // so the lock isn't held while the host has to answer.
            auto guard = h.host().lock();
            const Json& story = h.host().state().stories["s1"];
            const Json& turn = story["turns"][turnIndex];
            confirmation = Json{{"storyId", "s1"},
                                {"turnId", turn["id"]},
                                {"revision", story["revision"]},
                                {"sequence", sequence.value_or(turn["sequence"].get<int>())}};
            // Two frames: the proposal itself, then the end of the answer. changed is false
            // because nothing has been removed yet; that takes the click on the card.
            h.host().state().assistScripts["Remove it"] = Script{
                .lines = {frameLine(Json{{"kind", "confirmation"}, {"confirmation", confirmation}}),
                          frameLine(Json{{"kind", "done"}, {"text", "Shall I?"}, {"changed", false}})}};
        }
        store().askHelper(QStringLiteral("Remove it"));
        QTRY_VERIFY(!helper().isRunning());
        QTRY_VERIFY(view->removalCard()->isVisible());
    }
    void type(const QString& text) { view->field()->setPlainText(text); }
};

} // namespace

// Lets HelperExchange travel through QVariant, which QTest's data columns and QFETCH rely on. The
// macro has to stand at global scope, outside the unnamed namespace above, and before the first
// use of the type in a column.
Q_DECLARE_METATYPE(HelperExchange)

class TestHelperView : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives an exchange and what the strip must make of it. A fold is expected just where
    // the exchange has ended and has steps; while it runs, the steps stand open without one.
    void stepStrip_data()
    {
        QTest::addColumn<HelperExchange>("e");
        QTest::addColumn<QStringList>("rows");  // texts of the rows, in order
        QTest::addColumn<QStringList>("names"); // their identifiers
        QTest::addColumn<QString>("fold");      // the disclosure's label, empty: none
        const QStringList abc{"A", "B", "C"};
        // With no step yet, a row saying "Thinking" stands in, under its own identifier, so that a
        // running exchange isn't blank.
        QTest::newRow("thinking alone")
            << exchange({}, Activity::deciding(), {}, Outcome::running()) << QStringList{"Thinking"}
            << QStringList{"helper.thinking"} << QString();
        QTest::newRow("settled and live step")
            << exchange(abc, Activity::working("C"), {}, Outcome::running()) << abc
            << QStringList{"helper.step", "helper.step", "helper.step"} << QString();
        QTest::newRow("answering")
            << exchange(abc, Activity::answering(), "x", Outcome::running()) << abc
            << QStringList{"helper.step", "helper.step", "helper.step"} << QString();
        // The live activity is still working on "C" although the outcome is answered. This pins
        // that the outcome decides: the steps fold and no row stays live on a left-over activity.
        QTest::newRow("three folded")
            << exchange(abc, Activity::working("C"), "x", Outcome::answered()) << abc
            << QStringList{"helper.step", "helper.step", "helper.step"} << "3 steps";
        QTest::newRow("one folded") << exchange({"A"}, Activity::none(), "x", Outcome::stopped())
                                    << QStringList{"A"} << QStringList{"helper.step"} << "1 step";
        QTest::newRow("failed folds")
            << exchange({"A", "B"}, Activity::none(), "", Outcome::failed("No."))
            << QStringList{"A", "B"} << QStringList{"helper.step", "helper.step"} << "2 steps";
        QTest::newRow("none") << exchange({}, Activity::none(), "x", Outcome::answered())
                              << QStringList{} << QStringList{} << QString();
    }
    // Compares texts and identifiers as whole lists, so a missing, extra or misplaced row fails.
    // The strip is never shown here; its state is read straight from the object.
    void stepStrip()
    {
        QFETCH(HelperExchange, e);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, names);
        QFETCH(QString, fold);
        HelperStepStrip strip(e);
        QStringList texts, ids;
        for (HelperStepRow* row : strip.rows()) {
            texts.append(row->text());
            ids.append(row->objectName());
        }
        QCOMPARE(texts, rows);
        QCOMPARE(ids, names);
        // A missing fold is turned into an empty string so that one comparison covers both cases;
        // QString treats null and empty as equal. The label is read from the accessible name, the
        // one a screen reader is given.
        QCOMPARE(strip.fold() ? strip.fold()->header()->accessibleName() : QString(), fold);
        if (strip.fold())
            QVERIFY(!strip.fold()->isOpen());
        // Exactly the live row pulses and says it is working.
        for (HelperStepRow* row : strip.rows()) {
            // Being last isn't enough to be live. In "settled and live step" C is live while A and
            // B are settled. In "answering" the exchange still runs, but the activity is neither a
            // step nor deciding, so no row pulses. Once the exchange has ended, none does either.
            const bool live = e.isRunning() && row == strip.rows().last() &&
                              (e.liveActivity.kind == Activity::Kind::step ||
                               e.liveActivity.kind == Activity::Kind::deciding);
            QCOMPARE(row->isRunning(), live);
            QCOMPARE(bool(row->pulse()), live);
            QCOMPARE(row->accessibleName(), live ? row->text() + ", working" : row->text());
            QCOMPARE(row->height() == 0 || row->maximumHeight() == 17, true);
        }
        // With nothing to show, the strip takes no room.
        QCOMPARE(strip.isHidden(), rows.isEmpty());
        QCOMPARE(HelperStepStrip::foldLabel(1), QStringLiteral("1 step"));
        QCOMPARE(HelperStepStrip::foldLabel(4), QStringLiteral("4 steps"));
    }

    // A live row has an endless animation, loop count -1 meaning it runs until stopped. A row that
    // isn't live has no animation object at all and a fully opaque dot.
    void livePulseSwingsAndStops()
    {
        HelperStepRow live(QStringLiteral("Reading"), true, QStringLiteral("helper.step"));
        QVERIFY(live.pulse());
        QCOMPARE(live.pulse()->loopCount(), -1);
        QCOMPARE(live.pulse()->state(), QAbstractAnimation::Running);
        QCOMPARE(live.pulse()->duration(), 900);
        QCOMPARE(live.pulse()->startValue().toReal(), 0.25);
        QCOMPARE(live.pulse()->endValue().toReal(), 1.0);
        // The next loop swings back.
        const auto direction = live.pulse()->direction();
        // The test compares with the direction read just before, so it doesn't matter which way
        // the pulse was going. One loop lasts 900 ms, so a turn is due within about a second, and
        // the 3000 ms limit leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(live.pulse()->direction() != direction, 3000);
        HelperStepRow still(QStringLiteral("Reading"), false, QStringLiteral("helper.step"));
        QVERIFY(!still.pulse());
        QCOMPARE(still.dotOpacity(), 1.0);
    }

    // order lists the identifiers from top to bottom. answerText is compared only if the view has
    // an answer widget, so in rows without "helper.answer" its empty value stands for nothing to
    // check.
    void exchangeView_data()
    {
        QTest::addColumn<HelperExchange>("e");
        QTest::addColumn<QStringList>("order"); // identifiers of what shows, in order
        QTest::addColumn<QString>("answerText");
        const auto removed = HelperRepair::passagesRemoved(2);
        QTest::newRow("running, nothing yet")
            << exchange({}, Activity::deciding(), {}, Outcome::running())
            << QStringList{"helper.question"} << QString();
        // While the answer is still arriving, an asterisk with no partner may be the start of
        // emphasis, so it is held back: "She is *" shows as "She is ". The next row has the pair
        // complete and the exchange ended: "She is *kind*" shows as "She is kind".
        QTest::newRow("streaming hides an open asterisk")
            << exchange({}, Activity::answering(), "She is *", Outcome::running())
            << QStringList{"helper.question", "helper.answer"} << "She is ";
        QTest::newRow("answered styles the finished text")
            << exchange({}, Activity::answering(), "She is *kind*", Outcome::answered())
            << QStringList{"helper.question", "helper.answer"} << "She is kind";
        QTest::newRow("markup shows literally")
            << exchange({}, Activity::answering(), "<i>a</i> & b", Outcome::answered())
            << QStringList{"helper.question", "helper.answer"} << "<i>a</i> & b";
        // An answered exchange with no text has neither an answer widget nor an outcome line, so
        // the repair sentence follows the question directly.
        QTest::newRow("answered empty with repair")
            << exchange({}, Activity::none(), {}, Outcome::answered(), removed)
            << QStringList{"helper.question", "helper.repair"} << QString();
        QTest::newRow("stopped keeps text")
            << exchange({}, Activity::answering(), "Half", Outcome::stopped())
            << QStringList{"helper.question", "helper.answer", "helper.stopped"} << "Half";
        // The fullest case, fixing the order of the parts: what was written so far, then the
        // reason it failed, then what was changed in the story.
        QTest::newRow("failed with text and repair")
            << exchange({}, Activity::answering(), "Half", Outcome::failed("No room."), removed)
            << QStringList{"helper.question", "helper.answer", "helper.error", "helper.repair"}
            << "Half";
        QTest::newRow("failed without text")
            << exchange({"A"}, Activity::none(), {}, Outcome::failed("No room."))
            << QStringList{"helper.question", "helper.error"} << QString();
        QTest::newRow("stopped with repair")
            << exchange({}, Activity::none(), {}, Outcome::stopped(), HelperRepair::notesUpdated())
            << QStringList{"helper.question", "helper.stopped", "helper.repair"} << QString();
    }
    // Finds out which parts exist and where they stand, then compares that with the expected
    // order. Parts the view didn't build are null and are left out of the list.
    void exchangeView()
    {
        QFETCH(HelperExchange, e);
        QFETCH(QStringList, order);
        QFETCH(QString, answerText);
        HelperExchangeView view(e);
        // The order is judged by position on screen, so the view needs a real size and has to be
        // shown.
        view.resize(420, 400);
        view.show();
        QStringList shown;
        QList<QWidget*> parts{view.question(), view.answer(), view.outcome(),
                              view.repair() ? view.repair()->sentence() : nullptr};
        // Orders by the top edge in the view's coordinates, with missing parts last. Two nulls
        // compare as not less either way, which std::sort needs for a valid ordering, and no null
        // is ever dereferenced.
        std::sort(parts.begin(), parts.end(), [&](QWidget* a, QWidget* b) {
            if (!a || !b)
                return bool(a) && !b;
            return a->mapTo(&view, QPoint(0, 0)).y() < b->mapTo(&view, QPoint(0, 0)).y();
        });
        view.layout()->activate();
        for (QWidget* part : parts) {
            if (part)
                shown.append(part->objectName());
        }
        QCOMPARE(shown, order);
        QCOMPARE(view.question()->text(), e.question);
        // Shown as written: its markup is text.
        QCOMPARE(view.question()->toPlainText(), e.question);
        if (view.answer())
            QCOMPARE(view.answer()->document()->toPlainText(), answerText);
        // The cast holds just for a failed exchange, whose outcome widget is a Notice. Keep the
        // check on the kind in front of it, as view.outcome() is also set for stopped exchanges.
        if (e.outcome.kind == Outcome::Kind::failed)
            QCOMPARE(static_cast<Notice*>(view.outcome())->messageLabel()->text(),
                     e.outcome.failure);
        if (view.repair())
            QCOMPARE(view.repair()->sentence()->text(), e.repair->sentence());
    }

    // Holds on to the widget pointers across setExchange() and compares them afterwards. The
    // answer widget appears with the first text and must then be the same object when more text
    // arrives, and the question must survive both updates.
    void exchangeViewUpdatesInPlace()
    {
        HelperExchange e = exchange({}, Activity::deciding(), {}, Outcome::running());
        HelperExchangeView view(e);
        LongText* question = view.question();
        e.answer = e.wireAnswer = QStringLiteral("Growing");
        e.liveActivity = Activity::answering();
        view.setExchange(e);
        ProseView* answer = view.answer();
        QVERIFY(answer);
        e.answer += QStringLiteral(" more");
        view.setExchange(e);
        QCOMPARE(view.answer(), answer);
        QCOMPARE(view.question(), question);
        QCOMPARE(answer->document()->toPlainText(), QStringLiteral("Growing more"));
    }

    void aLongAnswerGrowsWithoutBeingDrawnAgain()
    {
        // A piece of the answer redraws only the paragraph still being
        // written: the blocks before it stay the very same blocks.
        HelperExchange e = exchange({}, Activity::answering(),
                                    QStringLiteral("First *part*.\n\nSecond"), Outcome::running());
        HelperExchangeView view(e);
        QTextDocument* document = view.answer()->document();
        // Two QTextBlock handles are equal when they refer to the same block of the same document,
        // whatever the text. Equality after each piece therefore shows that the first paragraph
        // was left alone, where comparing its words would miss a redraw.
        const QTextBlock first = document->firstBlock();
        QCOMPARE(first.text(), QStringLiteral("First part."));
        // The pieces are cut at awkward places: emphasis opens in the first and closes in the
        // second, and the third ends the paragraph and begins another. The emphasis must come out
        // right although no single piece holds both asterisks.
        for (const QString& piece :
             {QStringLiteral(" *grows"), QStringLiteral(" on*"), QStringLiteral(".\n\nThird")}) {
            e.answer += piece;
            e.wireAnswer = e.answer;
            view.setExchange(e);
            QCOMPARE(document->firstBlock(), first);
        }
        QCOMPARE(document->toPlainText(),
                 QStringLiteral("First part.\n\nSecond grows on.\n\nThird"));
        QStringList slanted;
        // The blank line between paragraphs is a block of its own, so the blocks are "First part."
        // at 0, an empty one at 1 and "Second grows on." at 2. A fragment is a run of one
        // character format, so the words that came in two pieces must end up as one slanted run,
        // "grows on".
        for (auto it = document->findBlockByNumber(2).begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontItalic())
                slanted.append(it.fragment().text());
        }
        QCOMPARE(slanted, QStringList{QStringLiteral("grows on")});
        QCOMPARE(document->lastBlock().blockFormat().lineHeight(), 5.0);
        // Done: drawn whole, as finished text.
        e.outcome = Outcome::answered();
        // Only the outcome differs from the last update. The text must read the same after the
        // switch from the growing form to the finished one.
        view.setExchange(e);
        QCOMPARE(document->toPlainText(),
                 QStringLiteral("First part.\n\nSecond grows on.\n\nThird"));
        QCOMPARE(document->firstBlock().blockFormat().lineHeight(), 5.0);
    }

    // The same amount of text in two shapes, since many short lines and one huge paragraph put
    // different loads on a text layout.
    void aMegabyteQuestionLeavesTheSheetIdle_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::newRow("in lines") << true;
        QTest::newRow("one paragraph") << false;
    }

    void aMegabyteQuestionLeavesTheSheetIdle()
    {
        // A megabyte asked: the sheet shows it, then settles; nothing lays it
        // out again while the window sits idle.
        QFETCH(bool, lines);
        HelperSheet s;
        QString question;
        // size() counts UTF-16 units, so the loop stops just past 1,048,576 of them. With lines
        // set, a break follows every fortieth word pair, the first after "why 39 "; without it the
        // text has no break at all.
        for (int i = 0; question.size() < 1024 * 1024; ++i)
            question += QStringLiteral("why %1 ").arg(i) +
                        (lines && i % 40 == 39 ? QStringLiteral("\n") : QString());
        s.view->findChild<GrowingTextEdit*>(QStringLiteral("helper.field"))->setText(question);
        QTest::mouseClick(s.view->findChild<EmberButton*>(QStringLiteral("helper.send")),
                          Qt::LeftButton);
        // A megabyte sent and answered: more than the usual wait on a loaded
        // machine under the sanitizers.
        QTRY_VERIFY_WITH_TIMEOUT(!s.store().helper().isRunning(), 60'000);
        LongText* shown = nullptr;
        // The pointer is assigned inside the condition, so each try looks the widget up again and
        // shown is set once the wait succeeds.
        QTRY_VERIFY((shown = s.view->findChild<LongText*>(QStringLiteral("helper.question"))));
        // The built question ends in a space or a newline, and the sheet trims what it sends,
        // hence the comparison with the trimmed text.
        QCOMPARE(shown->text(), question.trimmed());
        // Too long to fit, so never laid out whole to measure it.
        QCOMPARE(shown->measures(), 0);
        int requests = 0;
        // Counts layout requests as they pass. Returning false lets each event go on to its
        // widget; swallowing them would stop the very layouts the test is watching for.
        struct Counter : QObject {
            int* seen;
            explicit Counter(int* seen) : seen(seen) {}
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::LayoutRequest)
                    ++*seen;
                return false;
            }
        } counter(&requests);
        // A layout request may be delivered to a widget's parent rather than to the widget itself,
        // so the filter sits on the question and on each ancestor up to the window.
        for (QWidget* w = shown; w; w = w->parentWidget())
            w->installEventFilter(&counter);
        // Once the sheet has settled (however long a loaded machine takes),
        // half a second passes without a layout request: a layout that asks
        // again for ever never gives one.
        const auto quietHalfSecond = [&requests] {
            requests = 0;
            QTest::qWait(500);
            return requests == 0;
        };
        // Each try resets the count and spends its own half second, so early requests from a sheet
        // still settling don't count against a later quiet spell.
        QTRY_VERIFY(quietHalfSecond());
        QCOMPARE(shown->measures(), 0);
    }

    // The accessible name of the opening as a whole has to carry examples from both groups,
    // beginning with "Ask" and including "Fix", so that it can be heard as a single element.
    void openingIsOneElement()
    {
        HelperOpening opening;
        QCOMPARE(opening.objectName(), QStringLiteral("helper.empty"));
        QVERIFY(opening.accessibleName().startsWith(
            QStringLiteral("Ask, \u201Cwhat do you make of her so far?\u201D")));
        QVERIFY(opening.accessibleName().contains(
            QStringLiteral("Fix, \u201Cthe story keeps getting")));
        QCOMPARE(HelperOpening::groups().size(), 2);
        QCOMPARE(HelperOpening::groups()[1].examples.last(),
                 QStringLiteral("make him fifty, not forty"));
    }

    // ---- The sheet over HTTP -------------------------------------------------------

    void removesApprovedPassage()
    {
        HelperSheet s;
        s.propose();
        qint64 revision = 0;
        std::string turnId;
        {
            // Read before the click, because afterwards the host's story has lost this turn and
            // index 2 no longer exists.
            auto guard = s.h.host().lock();
            revision = s.h.host().state().stories["s1"]["revision"].get<qint64>();
            turnId = s.h.host().state().stories["s1"]["turns"][2]["id"].get<std::string>();
        }
        QTest::mouseClick(s.button("helper.confirmRemoval"), Qt::LeftButton);
        // Checked with no wait: the card and composer must be disabled within the click itself,
        // before the event loop turns, or a second click could get through.
        QVERIFY(!s.view->removalCard()->isEnabled());
        QVERIFY(!s.view->findChild<QWidget*>("helper.composer")->isEnabled());
        // A second click while approving sends nothing more.
        QTest::mouseClick(s.button("helper.confirmRemoval"), Qt::LeftButton);
        QTRY_VERIFY(!s.helper().removal());
        QTRY_VERIFY(!s.view->isApprovingRemoval());
        const auto sent = s.h.host().requests("POST", erasePattern);
        QCOMPARE(int(sent.size()), 1);
        // Parsed before comparing, so neither key order nor spacing matters. The revision sent
        // must be the one the proposal was made for.
        QVERIFY(Json::parse(sent[0].body) ==
                (Json{{"expectedRevision", revision}, {"turnId", turnId}}));
        QCOMPARE(s.count("GET", pagePattern), 1);
        QVERIFY(!s.view->removalCard()->isVisible());
        QCOMPARE(s.store().story()->turns.size(), 2);
        HelperExchangeView* last = s.view->exchangeViews().last();
        QTRY_VERIFY(last->repair());
        QCOMPARE(last->repair()->sentence()->text(),
                 QStringLiteral("A passage was removed. A copy is available in Saved points."));
        QVERIFY(s.view->findChild<QWidget*>("helper.composer")->isEnabled());
    }

    // A refusal must leave the user able to decide again: the proposal stays, the card is usable,
    // and the reason stands in the sheet. The store's lastFailure() stays empty, so the refusal
    // isn't reported there as well.
    void refusedRemovalKeepsCard()
    {
        HelperSheet s;
        s.propose();
        s.h.host().script("POST", erasePattern,
                          Response::error(409, "revision_conflict", "The story changed."));
        QTest::mouseClick(s.button("helper.confirmRemoval"), Qt::LeftButton);
        QTRY_VERIFY(!s.view->isApprovingRemoval());
        QCOMPARE(s.view->removalProblem(), HelperView::removalFailed);
        QVERIFY(s.view->removalCard()->isVisible());
        QVERIFY(s.view->removalCard()->isEnabled());
        QVERIFY(s.find<QLabel>("helper.removalProblem")->isVisible());
        QVERIFY(s.helper().removal());
        QVERIFY(!s.store().lastFailure());
        // "Keep passage" sends nothing and keeps the problem text.
        s.h.host().clearRequests();
        EmberButton* keep = nullptr;
        // This button has no object name, as the check below confirms, so it is found by its text.
        for (EmberButton* b : s.view->removalCard()->findChildren<EmberButton*>())
            if (b->text() == "Keep passage")
                keep = b;
        QVERIFY(keep && keep->objectName().isEmpty());
        QTest::mouseClick(keep, Qt::LeftButton);
        QVERIFY(!s.helper().removal());
        QVERIFY(!s.view->removalCard()->isVisible());
        QCOMPARE(s.view->removalProblem(), HelperView::removalFailed);
        // Only the later library read reached the host.
        QVERIFY(testsupport::laterRequestAnswered(s.store()));
        const auto sent = s.h.host().requests();
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent.front().path, std::string("/v1/stories"));
    }

    void removalSendsNothingWhenItWouldMisfire_data()
    {
        QTest::addColumn<int>(
            "why"); // 0 another story open, 1 passage being written, 2 another number
        QTest::newRow("another story") << 0;
        QTest::newRow("passage being written") << 1;
        QTest::newRow("sequence mismatch") << 2;
    }
    // In each case the proposal no longer fits what the store holds, so the approval has to fail
    // before a request is made. The user sees the same message as for a refusal by the host, and
    // the proposal is kept.
    void removalSendsNothingWhenItWouldMisfire()
    {
        QFETCH(int, why);
        HelperSheet s;
        s.propose(2, why == 2 ? std::optional<int>(9) : std::nullopt);
        if (why == 0) {
            // The proposal names s1, the store now holds s2.
            const auto proposal = *s.helper().removal();
            finish(s.store().open(QStringLiteral("s2")));
            s.helper().setRemoval(proposal);
            QTRY_VERIFY(s.view->removalCard()->isVisible());
        }
        if (why == 1) {
            // The reply stalls, so the passage stays unfinished while the removal is clicked. The
            // generation is cancelled at the end of the test.
            s.h.host().script("POST", "/v1/stories/:id/turns",
                              storyhost::faults::stallAfterHeaders());
            s.store().send(Domain::ActionMode::act, QStringLiteral("Go on."));
            QTRY_VERIFY(s.store().isGenerating());
        }
        QTest::mouseClick(s.button("helper.confirmRemoval"), Qt::LeftButton);
        QTRY_VERIFY(!s.view->isApprovingRemoval());
        QCOMPARE(s.view->removalProblem(), HelperView::removalFailed);
        QCOMPARE(s.count("POST", erasePattern), 0);
        QVERIFY(s.helper().removal());
        if (why == 1)
            s.store().cancelGeneration(true);
    }

    // Once the host has accepted the erase, the removal counts as done even if reading the story
    // back fails. Showing a problem here would invite a second erase, so the problem must be empty
    // and the erase count 1. The scripted 500 meets the first read; the second goes through and
    // brings the two remaining passages.
    void acceptedEraseWithFailedRereadCompletes()
    {
        HelperSheet s;
        s.propose();
        s.h.host().script("GET", pagePattern, Response::error(500, "oops", "Not now."));
        QTest::mouseClick(s.button("helper.confirmRemoval"), Qt::LeftButton);
        QTRY_VERIFY(!s.helper().removal());
        QTRY_VERIFY(!s.view->isApprovingRemoval());
        QVERIFY(s.view->removalProblem().isEmpty());
        QCOMPARE(s.count("POST", erasePattern), 1);
        // The story is read again afterwards, and it has lost the passage.
        QTRY_COMPARE(s.count("GET", pagePattern), 2);
        QTRY_COMPARE(s.store().story()->turns.size(), 2);
    }

    // Completion must not depend on the view. The erase is held at the host, the sheet is
    // destroyed, and after the release the helper still drops the proposal and records the repair
    // on its last exchange.
    void closingSheetMidApprovalStillCompletes()
    {
        HelperSheet s;
        s.propose();
        auto held = s.h.host().hold("POST", erasePattern);
        QTest::mouseClick(s.button("helper.confirmRemoval"), Qt::LeftButton);
        // Waits until the request has reached the host, so that the sheet is closed in the middle
        // of the approval and not before it.
        QTRY_COMPARE(held->arrived(), 1);
        s.view.reset();
        held->release();
        QTRY_VERIFY(!s.helper().removal());
        QCOMPARE(s.helper().exchanges().last().repair,
                 std::optional(HelperRepair::passagesRemoved(1)));
    }

    void scrollRules()
    {
        for (const bool reduce : {false, true}) {
            // The setting is reached through a static call and outlives the sheet, so it is put
            // back to false after the loop; otherwise the tests that follow would run with reduced
            // motion.
            MotionPreference::setReduceMotion(reduce);
            HelperSheet s;
            s.view->resize(420, 260);
            s.store().askHelper(QStringLiteral("First"));
            QTRY_VERIFY(!s.helper().isRunning());
            // A new exchange: its top, 0.2 s, whatever the motion setting.
            QVERIFY(s.view->lastScroll());
            QCOMPARE(s.view->lastScroll()->durationMs, 200);
            s.propose();
            QCOMPARE(s.view->lastScroll()->durationMs, 200);
            // Advancing by 79 and then by 1 pins the delay at exactly 80: just before it the last
            // scroll is still the one for the new exchange, and at 80 the proposal's own scroll
            // has replaced it. Reduced motion turns that one from 250 ms to 0 but leaves the first
            // at 200.
            s.h.clock().advance(79);
            QCOMPARE(s.view->lastScroll()->durationMs, 200);
            s.h.clock().advance(1);
            QCOMPARE(s.view->lastScroll()->durationMs, reduce ? 0 : 250);
            // The marker at the pane's bottom: only the conversation's own padding stays below.
            QCOMPARE(s.view->lastScroll()->value,
                     s.view->pane()->verticalScrollBar()->maximum() - 18);
        }
        MotionPreference::setReduceMotion(false);
    }

    // At the sheet's real size (560 x 560) with long earlier exchanges: asking
    // brings the new exchange's top into view; reopening shows the latest
    // exchange with the pending proposal under it; a failed removal's reason
    // stands in view above the composer.
    void longConversationsAtTheRealSize()
    {
        // Left hidden so that the six exchanges are stored and the size is set before the sheet
        // first loads and lays itself out.
        HelperSheet s(false);
        const std::string answer =
            "The lamp room keeps its own hours. Rain worked at the glass while the harbour bells counted, "
            "and the keeper wrote each ship down as it passed, in a hand that grew smaller every year. "
            "Nobody on the quay remembers when the light last failed, but the log remembers for them.";
        {
            auto guard = s.h.host().lock();
            Json thread = Json::array();
            for (int i = 1; i <= 6; ++i)
                thread.push_back(Json{{"seq", i},
                                      {"asked", "What happened in chapter " + std::to_string(i) + "?"},
                                      {"answered", answer + " " + answer}});
            s.h.host().state().helperThreads["s1"] = thread;
        }
        s.view->resize(560, 560);
        s.view->show();
        QTRY_VERIFY(!s.helper().isLoading());
        QTRY_COMPARE(s.view->exchangeViews().size(), 6);
        QScrollBar* bar = s.view->pane()->verticalScrollBar();
        // Makes sure the premise holds: unless the scroll range exceeds two viewport heights, the
        // checks below could pass without any scrolling.
        QTRY_VERIFY(bar->maximum() > 2 * s.view->pane()->viewport()->height());
        // Gives the height of a point of w measured from the viewport's top edge: negative is
        // scrolled off above, viewportHeight() or more is below. Passing y = 0 asks for the
        // widget's top and y = its height for its bottom. mapTo() needs w to be inside the
        // viewport.
        const auto yInView = [&s](QWidget* w, int y) { return w->mapTo(s.view->pane()->viewport(), QPoint(0, y)).y(); };
        const auto viewportHeight = [&s] { return s.view->pane()->viewport()->height(); };

        // Scroll rule 1: the new question's exchange is brought to the top.
        s.store().askHelper(QStringLiteral("Where did the ferry go?"));
        QTRY_COMPARE(s.view->exchangeViews().size(), 7);
        HelperExchangeView* asked = s.view->exchangeViews().last();
        // Its top at the pane's top, or as near as the end of the conversation
        // let it come when it was asked (the answer grows below it afterwards).
        QTRY_VERIFY(s.view->lastScroll() && bar->value() == s.view->lastScroll()->value);
        QVERIFY(yInView(asked, 0) >= 0 && yInView(asked, 0) < viewportHeight());
        QVERIFY(bar->value() > bar->maximum() / 2);
        QTRY_VERIFY(!s.helper().isRunning());

        // A proposal, then the sheet closes and opens again.
        s.propose();
        // The old sheet is gone before the new one is built on the same store. The proposal lives
        // in the helper, which is why the new sheet can show it without asking again.
        s.view.reset();
        s.view = std::make_unique<HelperView>(s.store(), *s.store().story());
        s.view->resize(560, 560);
        s.view->show();
        QTRY_VERIFY(s.view->removalCard()->isVisible());
        QWidget* card = s.view->removalCard();
        QTRY_VERIFY(yInView(card, 0) >= 0 && yInView(card, card->height()) <= viewportHeight());
        HelperExchangeView* latest = s.view->exchangeViews().last();
        // The bottom edge of the latest exchange is still below the viewport's top, so some of it
        // shows above the card.
        QVERIFY(yInView(latest, latest->height()) > 0);

        // The removal fails: its reason is in view, not under the composer.
        s.h.host().script("POST", erasePattern, Response::error(409, "revision_conflict", "The story changed."));
        QTest::mouseClick(s.button("helper.confirmRemoval"), Qt::LeftButton);
        QTRY_VERIFY(!s.view->isApprovingRemoval());
        auto* problem = s.find<QLabel>("helper.removalProblem");
        QTRY_VERIFY(problem->isVisible());
        QTRY_VERIFY(yInView(problem, 0) >= 0 && yInView(problem, problem->height()) <= viewportHeight());
        // Compares with the height the wrapped text needs at this width, so a label squeezed by
        // the layout and cutting off its last line would fail.
        QVERIFY(problem->height() >= problem->heightForWidth(problem->width()));
    }

    // A question asked while the stored thread is still loading must not be lost or end up above
    // it. The read is held, "New?" is asked and answered, and only then is the old thread let in;
    // it has to take its place in front.
    void heldThreadShowsNoOpeningThenPrecedesNewQuestion()
    {
        HelperSheet s(false);
        {
            auto guard = s.h.host().lock();
            s.h.host().state().helperThreads["s1"] =
                Json::array({Json{{"seq", 1}, {"asked", "Old?"}, {"answered", "Old answer."}}});
        }
        // The thread as it stood when asked, whatever is stored meanwhile.
        s.h.host().script(
            "GET", threadPattern,
            Response::json(
                200, Json{{"exchanges",
                           Json::array({Json{
                               {"seq", 1}, {"asked", "Old?"}, {"answered", "Old answer."}}})}}));
        auto held = s.h.host().hold("GET", threadPattern);
        s.view->show();
        QTRY_COMPARE(held->arrived(), 1);
        QVERIFY(s.helper().isLoading());
        // Until the thread has arrived it isn't known whether the conversation is empty, so the
        // opening must not appear.
        QVERIFY(!s.find("helper.empty"));
        s.store().askHelper(QStringLiteral("New?"));
        QTRY_VERIFY(!s.helper().isRunning());
        held->release();
        QTRY_VERIFY(!s.helper().isLoading());
        const auto views = s.view->exchangeViews();
        QCOMPARE(views.size(), 2);
        QCOMPARE(views[0]->question()->text(), QStringLiteral("Old?"));
        QCOMPARE(views[1]->question()->text(), QStringLiteral("New?"));
        QVERIFY(views[0]->mapTo(s.view.get(), QPoint()).y() <
                views[1]->mapTo(s.view.get(), QPoint()).y());
        // Loading ended with exchanges: straight to the bottom.
        QCOMPARE(s.view->lastScroll()->durationMs, 0);
        QVERIFY(!s.find("helper.empty"));
    }

    void opensEmptyWithOpeningAndNoStartOver()
    {
        HelperSheet s;
        QTRY_VERIFY(s.find("helper.empty") && s.find("helper.empty")->isVisible());
        QVERIFY(!s.button("helper.startOver")->isVisible());
        QCOMPARE(s.count("GET", threadPattern), 1);
    }

    // Goes through the confirmation three times: declined, confirmed but refused by the host, and
    // confirmed with success. The scripted 503 answers the first DELETE; the second reaches the
    // host's normal handling.
    void startOverConfirmsAndShowsItsProblem()
    {
        HelperSheet s;
        s.store().askHelper(QStringLiteral("Hello"));
        QTRY_VERIFY(!s.helper().isRunning());
        QVERIFY(s.button("helper.startOver")->isVisible());
        // "Keep it" changes nothing.
        QTest::mouseClick(s.button("helper.startOver"), Qt::LeftButton);
        QTRY_VERIFY(s.view->startOverBox());
        QMessageBox* box = s.view->startOverBox();
        QCOMPARE(box->text(), QStringLiteral("Clear this conversation?"));
        QCOMPARE(box->informativeText(), QStringLiteral("Your story won't change."));
        box->findChild<QPushButton*>("helper.keepIt")->click();
        QTRY_VERIFY(!s.view->startOverBox());
        QCOMPARE(s.count("DELETE", threadPattern), 0);
        // A failed clear shows the composer's problem.
        s.h.host().script("DELETE", threadPattern, Response::error(503, "busy", "Later."));
        QTest::mouseClick(s.button("helper.startOver"), Qt::LeftButton);
        QTRY_VERIFY(s.view->startOverBox());
        s.view->startOverBox()->findChild<QPushButton*>("helper.clearIt")->click();
        QTRY_COMPARE(s.view->startOverProblem(), HelperView::clearFailed);
        // A failed clear must leave the conversation as it was, since the host still has it.
        QCOMPARE(s.helper().exchanges().size(), 1);
        // Clearing again takes the problem away first, then clears.
        QTRY_VERIFY(!s.view->startOverBox());
        QTest::mouseClick(s.button("helper.startOver"), Qt::LeftButton);
        QTRY_VERIFY(s.view->startOverBox());
        s.view->startOverBox()->findChild<QPushButton*>("helper.clearIt")->click();
        // No wait here: the old problem has to vanish with the click, before the host has
        // answered, so that it isn't mistaken for the result of the new try.
        QVERIFY(s.view->startOverProblem().isEmpty());
        QTRY_VERIFY(s.helper().exchanges().isEmpty());
        QTRY_VERIFY(s.find("helper.empty"));
    }

    // What a screen reader hears of the helper's problems: an answer that
    // failed, a removal the host refused and a conversation not cleared,
    // each once, in the words shown; a repaint and the next exchange tell
    // nothing more.
    void eachProblemIsHeardOnceInItsWords_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::newRow("an answer that failed") << QStringLiteral("answer");
        QTest::newRow("a removal refused") << QStringLiteral("removal");
        QTest::newRow("a conversation not cleared") << QStringLiteral("clear");
    }
    void eachProblemIsHeardOnceInItsWords()
    {
        QFETCH(QString, problem);
        HelperSheet s;
        if (problem == QStringLiteral("removal"))
            s.propose();
        if (problem == QStringLiteral("clear")) {
            s.store().askHelper(QStringLiteral("Hello"));
            QTRY_VERIFY(!s.helper().isRunning());
        }
        // Created after the proposal or first exchange is in place, so that words spoken during
        // the set-up don't enter the comparison.
        testsupport::HeardWords heard;
        QString shown;
        if (problem == QStringLiteral("answer")) {
            s.h.host().script("POST", "/v1/assist", Response::error(400, "bad_request", "Not taken."));
            s.store().askHelper(QStringLiteral("Why?"));
            QTRY_VERIFY(!s.helper().isRunning());
            auto* error = s.find<Notice>("helper.error");
            QVERIFY(error);
            QTRY_VERIFY(error->isVisible());
            shown = error->messageLabel()->text();
        } else if (problem == QStringLiteral("removal")) {
            s.h.host().script("POST", erasePattern, Response::error(409, "revision_conflict", "The story changed."));
            QTest::mouseClick(s.button("helper.confirmRemoval"), Qt::LeftButton);
            QTRY_VERIFY(!s.view->isApprovingRemoval());
            QVERIFY(s.find<QLabel>("helper.removalProblem")->isVisible());
            shown = HelperView::removalFailed;
        } else {
            s.h.host().script("DELETE", threadPattern, Response::error(503, "busy", "Later."));
            QTest::mouseClick(s.button("helper.startOver"), Qt::LeftButton);
            QTRY_VERIFY(s.view->startOverBox());
            s.view->startOverBox()->findChild<QPushButton*>("helper.clearIt")->click();
            QTRY_COMPARE(s.view->startOverProblem(), HelperView::clearFailed);
            QTRY_VERIFY(!s.view->startOverBox());
            shown = HelperView::clearFailed;
        }
        QVERIFY(!shown.isEmpty());
        // The whole list is compared, so a second telling of the same words fails just as wrong
        // words do.
        QTRY_COMPARE(heard.texts, QStringList{shown});
        // The next exchange and a repaint leave the problem as it stood.
        if (problem != QStringLiteral("removal")) {
            // Skipped for the removal, whose proposal is still waiting on its card at this point.
            s.store().askHelper(QStringLiteral("And now?"));
            QTRY_VERIFY(!s.helper().isRunning());
        }
        s.view->repaint();
        QVERIFY(testsupport::laterRequestAnswered(s.store()));
        QCOMPARE(heard.texts, QStringList{shown});
    }

    // The three refusals cover different reasons: nothing left after trimming, an exchange still
    // running, and a helper that can't be reached. The last row shows that the text goes out
    // without its outer spaces and newline.
    void send_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("state"); // 0 ready, 1 running, 2 unavailable
        QTest::addColumn<bool>("sent");
        QTest::newRow("blank") << " \n " << 0 << false;
        QTest::newRow("running") << "Why?" << 1 << false;
        QTest::newRow("unavailable") << "Why?" << 2 << false;
        QTest::newRow("trimmed and sent") << "  Why?\n" << 0 << true;
    }
    void send()
    {
        QFETCH(QString, typed);
        QFETCH(int, state);
        QFETCH(bool, sent);
        HelperSheet s;
        if (state == 1) {
            auto guard = s.h.host().lock();
            // This answer sends one thinking frame and then stalls, which keeps the helper running
            // for as long as the test needs. helper().stop() ends it.
            s.h.host().state().assistScripts["Hold"] =
                Script{.lines = {frameLine(Json{{"kind", "thinking"}})}, .stall = true};
        }
        if (state == 1) {
            s.store().askHelper(QStringLiteral("Hold"));
            QTRY_COMPARE(s.count("POST", "/v1/assist"), 1);
            // The request that made the helper busy is dropped from the record, so that a count of
            // 0 later speaks of the typed text alone.
            s.h.host().clearRequests();
        }
        if (state == 2) {
            {
                auto guard = s.h.host().lock();
                s.h.host().state().helperAvailable = false;
            }
            // Changing the host's state isn't enough; the store learns of it from this probe, and
            // the sheet follows.
            finish(s.store().probe({}));
            QTRY_VERIFY(s.view->helperUnavailable());
        }
        s.type(typed);
        s.view->field()->setFocus();
        QTest::keyClick(s.view->field(), Qt::Key_Return);
        if (sent) {
            QTRY_COMPARE(s.count("POST", "/v1/assist"), 1);
            QVERIFY(s.view->field()->toPlainText().isEmpty());
            QCOMPARE(s.helper().exchanges().last().question, QStringLiteral("Why?"));
        } else {
            QVERIFY(testsupport::laterRequestAnswered(s.store()));
            QCOMPARE(s.count("POST", "/v1/assist"), 0);
            // Text that wasn't sent must stay exactly as typed, spaces and newlines included, so
            // that the user can send it later.
            QCOMPARE(s.view->field()->toPlainText(), typed);
        }
        if (state == 1)
            s.helper().stop();
    }

    // Send and stop take turns in the composer: send is visible while nothing runs, stop while an
    // answer is coming. Send also needs text, and stays disabled even with text once the helper is
    // unavailable.
    void stopReplacesSendAndNoticesKeepOrder()
    {
        HelperSheet s;
        {
            auto guard = s.h.host().lock();
            s.h.host().state().assistScripts["Hold"] =
                Script{.lines = {frameLine(Json{{"kind", "thinking"}})}, .stall = true};
        }
        QVERIFY(s.button("helper.send")->isVisible());
        QVERIFY(!s.button("helper.send")->isEnabled());
        s.type(QStringLiteral("Hold"));
        QVERIFY(s.button("helper.send")->isEnabled());
        QTest::mouseClick(s.button("helper.send"), Qt::LeftButton);
        QTRY_VERIFY(s.button("helper.stop")->isVisible());
        QVERIFY(!s.button("helper.send")->isVisible());
        QVERIFY(!s.button("helper.startOver")->isVisible());
        QTest::mouseClick(s.button("helper.stop"), Qt::LeftButton);
        // Checked straight after the click, so stopping must settle the exchange and bring send
        // back without waiting for the host, whose answer is stalled.
        QVERIFY(s.button("helper.send")->isVisible());
        QCOMPARE(s.helper().exchanges().last().outcome, Outcome::stopped());

        // The start-over problem comes before the unavailable notice.
        s.h.host().script("DELETE", threadPattern, Response::error(503, "busy", "Later."));
        QTest::mouseClick(s.button("helper.startOver"), Qt::LeftButton);
        QTRY_VERIFY(s.view->startOverBox());
        s.view->startOverBox()->findChild<QPushButton*>("helper.clearIt")->click();
        QTRY_VERIFY(!s.view->startOverProblem().isEmpty());
        {
            auto guard = s.h.host().lock();
            s.h.host().state().helperAvailable = false;
        }
        finish(s.store().probe({}));
        QWidget* unavailable = s.find("helper.unavailable");
        QTRY_VERIFY(unavailable = s.find("helper.unavailable"));
        Notice* problem = nullptr;
        // The sheet may hold several notices, so the one about clearing is picked out by its words
        // and its position is then compared with the unavailable notice.
        for (Notice* n : s.view->findChildren<Notice*>())
            if (n->messageLabel()->text() == HelperView::clearFailed)
                problem = n;
        QVERIFY(problem);
        QTRY_VERIFY(problem->mapTo(s.view.get(), QPoint()).y() <
                    unavailable->mapTo(s.view.get(), QPoint()).y());
        s.type(QStringLiteral("Why?"));
        QVERIFY(!s.button("helper.send")->isEnabled());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated meta-object code has to be
// included here, after the class; without it the program wouldn't link.
QTEST_MAIN(TestHelperView)
#include "tst_helperview.moc"
