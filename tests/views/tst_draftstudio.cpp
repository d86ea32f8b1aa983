#include "studiotesting.h"

#include "bipolarslider.h"
#include "drafting/recoverycopy.h"
#include "disclosure.h"
#include "inklabel.h"
#include "laterrequest.h"
#include "notice.h"
#include "scrollpane.h"
#include "smallcontrols.h"
#include "studio/moreoptions.h"
#include "studio/notesblock.h"
#include "studio/premiseblock.h"
#include "sheetbar.h"
#include "studio/studiofooter.h"
#include "studio/writeformeblock.h"
#include "studio/youblock.h"
#include "studio/youpickers.h"
#include "theme.h"
#include "tint.h"
#include "wheeltesting.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

using namespace studiotesting;
using storyhost::Json;
using storyhost::Response;

namespace {

// Whether the widget lies wholly inside the studio's visible page.
bool inView(Studio& s, QWidget* widget)
{
    // The widget's corner is mapped into the viewport's coordinates, so scrolling is accounted
    // for. A widget cut by an edge doesn't count as in view, nor does one larger than the
    // viewport. The pointer must not be null.
    auto* pane = s.find<ScrollPane>(QStringLiteral("studio.scroll"));
    QWidget* viewport = pane->viewport();
    const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    return viewport->rect().contains(shown);
}

// Looked up afresh on each call, so it follows a studio that was closed and opened again. A
// maximum above 0 means that the page is longer than its viewport.
QScrollBar* pageBar(Studio& s)
{
    return s.find<ScrollPane>(QStringLiteral("studio.scroll"))->verticalScrollBar();
}

} // namespace

// The studio sheet: opening and its recovery copy, the footer, Begin, and
// what a fill that answers late may and may not do.
class TestDraftStudio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The theme is one shared object, so dark mode and the ember palette set here carry over
        // to the tests that follow.
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    // ---- Opening ----

    void storedCopyComesBackFieldByFieldAndIsSavedAgain()
    {
        Studio s;
        StoryDraftRecovery copy = recoveryWith(QStringLiteral("A bell rings underwater."), QStringLiteral("she/her"));
        copy.title = QStringLiteral("Bells");
        copy.genres = {QStringLiteral("Noir")};
        // A fresh draft starts with the second person. Restoring "no answer" has to keep it
        // unanswered and not let that default slip in.
        copy.perspective = std::nullopt;
        copy.locked = {QStringLiteral("premise")};
        s.saveCopy(copy);
        QFile::remove(s.copyPath());  // answered from memory: the copy saved in this run

        s.open();
        QCOMPARE(s.draft().premise(), QStringLiteral("A bell rings underwater."));
        QCOMPARE(s.draft().title(), QStringLiteral("Bells"));
        QCOMPARE(s.draft().protagonist()->pronouns(), QStringLiteral("she/her"));
        QCOMPARE(s.draft().genres(), QList<QString>{QStringLiteral("Noir")});
        QVERIFY(!s.draft().perspective());
        QVERIFY(s.draft().locked().count(HostAPI::DraftField::premise));
        // The addresses are compared: the store has to point at the very draft that the studio
        // edits, not at an equal copy.
        QCOMPARE(s.store().creationDraft(), &s.draft());
        // Saved again at once, so the file is back.
        QCOMPARE(s.copy().value("premise").toString(), QStringLiteral("A bell rings underwater."));
        QCOMPARE(s.view->premiseBlock()->field()->text(), QStringLiteral("A bell rings underwater."));
    }

    void unreadableCopyCountsAsNone()
    {
        Studio s;
        // Nothing has been saved yet, so the folder may not exist, and the file couldn't be opened
        // without it.
        QDir().mkpath(QFileInfo(s.copyPath()).absolutePath());
        QFile file(s.copyPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        s.open();
        // The studio opens with the values of a fresh draft: no premise and the second person. The
        // broken file neither stops it nor leaves part of its content behind.
        QCOMPARE(s.draft().premise(), QString());
        QCOMPARE(s.draft().perspective(), std::optional(Domain::Perspective::second));
    }

    void starterIdeaIsAppliedOnceOverARestoredPremise()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("Restored premise")));
        // The host offers no theme with this id. The idea's premise and setting are taken over all
        // the same, and the premise replaces the restored one.
        s.store().setCreationIdea(Store::StarterIdea{QStringLiteral("unknown-theme"), QStringLiteral("Unknown"),
                                                     QStringLiteral("a-setting"), QStringLiteral("The idea")});
        s.open();
        QCOMPARE(s.draft().premise(), QStringLiteral("The idea"));
        QCOMPARE(s.draft().worldSetting(), QStringLiteral("a-setting"));
        // The store lets go of the idea once it has been used. If it stayed, the next opening
        // would put it over the reader's edits.
        QVERIFY(!s.store().creationIdea());
        QCOMPARE(s.copy().value("premise").toString(), QStringLiteral("The idea"));

        // Reopening does not apply it again.
        s.draft().setPremise(QStringLiteral("Edited"));
        s.draft().onChange();
        s.open();
        QCOMPARE(s.draft().premise(), QStringLiteral("Edited"));
    }

    void starterIdeaOfAKnownThemeChoosesIt()
    {
        Studio s;
        s.store().setCreationIdea(Store::StarterIdea{QStringLiteral("coastal"), QStringLiteral("Coastal"),
                                                     QStringLiteral("deep-forest"), QStringLiteral("Under old trees")});
        s.open();
        QCOMPARE(s.draft().worldTheme(), QStringLiteral("coastal"));
        QCOMPARE(s.draft().worldSetting(), QStringLiteral("deep-forest"));
        // The idea carries no image style. "ink" comes from the theme it names, which shows that
        // the theme itself was chosen and its values taken over, not just its id.
        QCOMPARE(s.draft().worldImageStyle(), QStringLiteral("ink"));
    }

    void preparesOnlyWhileThemesLoad()
    {
        // The store starts without themes, and open(false) below returns while the request is
        // still held, so the preparing state can be looked at for as long as the test needs.
        Studio s(false);
        auto held = s.host().hold("GET", themesRoute);
        s.open(false);
        QVERIFY(s.view->isPreparing());
        auto* spinner = s.find<QWidget>(QStringLiteral("studio.preparing"));
        QVERIFY(spinner && spinner->isVisible());
        QCOMPARE(spinner->accessibleName(), QStringLiteral("Preparing the studio"));
        // During preparation the Begin button doesn't exist at all, so the lookup gives null. Once
        // the themes are in, it is there and visible.
        QVERIFY(!s.button(QStringLiteral("create.begin")));
        held->release();
        QTRY_VERIFY(!s.view->isPreparing());
        QVERIFY(!spinner->isVisible());
        QVERIFY(s.button(QStringLiteral("create.begin"))->isVisible());

        // With the themes held by the store, the studio opens straight into editing.
        s.view.reset();
        s.view = nullptr;
        // Built directly on the same store, which now holds the themes. The check comes right
        // after the constructor, so a preparing state that passed quickly would be noticed too.
        auto again = std::make_unique<DraftStudioView>(DraftStudioArgs{.store = &s.store(), .content = &s.content,
                                                                       .sparks = s.sparks.get()});
        QVERIFY(!again->isPreparing());
    }

    void themesAreAskedOnceForEveryStudioThatWaits()
    {
        Studio s(false);
        auto held = s.host().hold("GET", themesRoute);
        s.open(false);
        QTRY_COMPARE(held->arrived(), 1);
        // Cancelled and opened again twice while the answer is out.
        std::vector<std::unique_ptr<DraftStudioView>> more;
        // These two studios are built while the first one's request is still held. They have to
        // join that request and not send their own.
        for (int i = 0; i < 2; ++i) {
            more.push_back(std::make_unique<DraftStudioView>(DraftStudioArgs{
                .store = &s.store(), .content = &s.content, .sparks = s.sparks.get()}));
            QVERIFY(more.back()->isPreparing());
        }
        // Gives a further request the chance to leave before the count. Without this, a second
        // request could still be waiting in the event loop and the count of 1 would prove little.
        QCoreApplication::processEvents();
        QCOMPARE(s.count("GET", "/v1/world-themes"), 1);
        held->release();
        QTRY_VERIFY(!s.view->isPreparing());
        // The one answer has to reach each waiting studio. A theme in the draft shows that the
        // preparation really ran, not merely that the spinner went away.
        for (const auto& studio : more) {
            QTRY_VERIFY(!studio->isPreparing());
            QVERIFY(!studio->draft()->worldTheme().isEmpty());
        }
        QCOMPARE(s.count("GET", "/v1/world-themes"), 1);
        QVERIFY(!s.store().isBusy(StoryStore::Busy::worlds));
    }

    void failedThemesLoadStillPrepares()
    {
        Studio s(false);
        // The failure is scripted before the studio opens. The studio still gets past preparing,
        // with an empty theme list and a draft that names no theme.
        s.host().script("GET", themesRoute, Response::error(500, "broken", "The themes are gone."));
        s.open();
        QVERIFY(s.store().worldThemes().isEmpty());
        QCOMPARE(s.draft().worldTheme(), QString());
        auto* notice = s.find<Notice>(QStringLiteral("create.failure"));
        QVERIFY(notice);
        QCOMPARE(notice->kind(), Notice::Kind::trouble);
        QCOMPARE(notice->actionButton()->text(), QStringLiteral("Dismiss"));
        // Dismissing clears the failure in the store at once, while the notice goes a little
        // later, which is why its absence is awaited. The plans sheet must not open on this path.
        notice->actionButton()->click();
        QVERIFY(!s.store().lastFailure());
        QTRY_VERIFY(!s.find<Notice>(QStringLiteral("create.failure")));
        QCOMPARE(s.plansShown, 0);
    }

    void ideasAreOfferedPerThemeAndSetting()
    {
        Studio s(false);
        {
            // The host's state is changed under its lock. The guard ends with this block, before
            // open() asks the host for the themes.
            auto guard = s.host().lock();
            // Of the three primers, two are blank, so one idea is left to offer.
            const Json withPrimers{{"id", "harbour"}, {"label", "Harbour"}, {"blurb", ""},
                                   {"primers", Json::array({"  ", "A ship comes in.", ""})}};
            const Json bare{{"id", "forest"}, {"label", "Forest"}, {"blurb", ""}, {"primers", Json::array()}};
            s.host().state().worldThemes = Json::array(
                {Json{{"id", "coast"}, {"label", "Coast"}, {"blurb", ""}, {"settings", Json::array({withPrimers, bare})},
                      {"archetypes", Json::array()}, {"sparks", Json::array({"The tide goes out for good."})},
                      {"tones", Json::array()}, {"imageStyle", ""}},
                 Json{{"id", "void"}, {"label", "Void"}, {"blurb", ""}, {"settings", Json::array()},
                      {"archetypes", Json::array()}, {"sparks", Json::array({" ", ""})}, {"tones", Json::array()},
                      {"imageStyle", ""}}});
        }
        s.open();
        QCOMPARE(s.draft().worldSetting(), QStringLiteral("harbour"));
        QCOMPARE(s.sparks->offered().size(), 1);
        QCOMPARE(s.sparks->offered().front().premise, QStringLiteral("A ship comes in."));
        // The id is made of theme, setting and position. The ship is second in the host's list but
        // gets 0, because positions are counted after the blanks are dropped.
        QCOMPARE(s.sparks->offered().front().id, QStringLiteral("world.coast/harbour.0"));

        // The forest has no primers, so the theme's own sparks are offered in their place. The id
        // still names the setting: "world.coast/forest.0".
        s.draft().setWorldSetting(QStringLiteral("forest"));
        QCOMPARE(s.sparks->offered().front().premise, QStringLiteral("The tide goes out for good."));
        QCOMPARE(s.sparks->offered().front().id, QStringLiteral("world.coast/forest.0"));

        // A world without ideas keeps the previous offer.
        s.draft().choose(s.store().worldTheme(QStringLiteral("void")).value());
        QCOMPARE(s.sparks->offered().front().id, QStringLiteral("world.coast/forest.0"));
    }

    // ---- Footer ----

    void footerNamesTheMissingAnswerAndMovesFocus_data()
    {
        QTest::addColumn<QString>("premise");
        QTest::addColumn<QString>("pronouns");
        QTest::addColumn<bool>("perspective");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        // With premise and pronouns both missing, the premise is named first: the footer shows one
        // message at a time.
        QTest::newRow("nothing") << "" << "" << true << "Add a story idea." << "create.premise";
        // Spaces and line breaks alone don't count as a premise, so this row expects the same as
        // an empty one.
        QTest::newRow("premise of spaces") << "   \n " << "he/him" << true << "Add a story idea." << "create.premise";
        QTest::newRow("no pronouns") << "A premise" << "" << true << "Choose pronouns." << "create.pronouns.he/him";
        QTest::newRow("no perspective") << "A premise" << "she/her" << false << "Choose a perspective."
                                        << "create.perspective.first";
        // An empty message stands for "nothing is missing": the test then expects Begin enabled
        // and the message button hidden, and stops there because there is nothing to click.
        QTest::newRow("all given") << "A premise" << "they/them" << true << "" << "";
    }

    void footerNamesTheMissingAnswerAndMovesFocus()
    {
        QFETCH(QString, premise);
        QFETCH(QString, pronouns);
        QFETCH(bool, perspective);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        Studio s;
        StoryDraftRecovery copy = recoveryWith(premise, pronouns);
        if (!perspective)
            copy.perspective = std::nullopt;
        s.saveCopy(copy);
        s.open();
        // Keyboard focus belongs to the active window. Without this, focusWidget() could stay null
        // and the check of where the focus went would fail.
        QApplication::setActiveWindow(s.view.get());
        StudioFooter* footer = s.view->footer();
        auto* begin = s.button(QStringLiteral("create.begin"));
        QCOMPARE(begin->isEnabled(), message.isEmpty());
        QCOMPARE(footer->messageButton()->isVisible(), !message.isEmpty());
        if (message.isEmpty())
            return;
        QCOMPARE(footer->messageButton()->text(), message);
        QCOMPARE(footer->messageButton()->accessibleDescription(), QStringLiteral("Moves to the unanswered choice"));
        // The click has to take the focus to the first chip or field of the missing answer. The
        // focus is awaited since the move may come after click() returns.
        footer->messageButton()->click();
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    }

    void focusMovesAndFailuresShowInTheVisiblePage()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("A premise")));
        s.open();
        // A low window makes the page longer than its viewport. Otherwise everything would be in
        // view already and the scrolling couldn't be seen.
        s.view->resize(720, 400);
        QApplication::setActiveWindow(s.view.get());
        QTRY_VERIFY(pageBar(s)->maximum() > 0);
        pageBar(s)->setValue(0);
        QWidget* chip = s.find<QWidget>(QStringLiteral("create.pronouns.he/him"));
        // Confirms the starting point: the chip is out of view, so its later appearance has to
        // come from the footer's button.
        QVERIFY(!inView(s, chip));
        s.view->footer()->messageButton()->click();
        QTRY_COMPARE(QApplication::focusWidget(), chip);
        QTRY_VERIFY(inView(s, chip));

        // A failure far above the page shown comes into view with its notice.
        s.click(QStringLiteral("create.pronouns.he/him"));
        // The last missing answer was given just above, so Begin is enabled. The page is moved to
        // its end so that the notice at the top would go unseen if the studio didn't scroll to it.
        pageBar(s)->setValue(pageBar(s)->maximum());
        s.host().script("POST", "/v1/stories", Response::error(500, "broken", "The host broke."));
        s.click(QStringLiteral("create.begin"));
        QTRY_VERIFY(s.find<Notice>(QStringLiteral("create.failure")));
        QTRY_VERIFY(inView(s, s.find<Notice>(QStringLiteral("create.failure"))));
    }

    void theStudioWearsTheSheetBar()
    {
        Studio s;
        s.open();
        auto* bar = s.view->findChild<SheetBar*>(QStringLiteral("create.bar"));
        QVERIFY(bar);
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("New story"));
        QVERIFY(bar->isAncestorOf(s.button(QStringLiteral("create.cancel"))));
        QVERIFY(bar->isAncestorOf(s.button(QStringLiteral("create.begin"))));
        QVERIFY(s.button(QStringLiteral("create.cancel"))->isVisible());
        QVERIFY(s.button(QStringLiteral("create.begin"))->isVisible());
        // The bar stands above the column; the message stays at the foot.
        QVERIFY(bar->mapTo(s.view.get(), QPoint()).y() < s.view->footer()->mapTo(s.view.get(), QPoint()).y());
        QVERIFY(s.view->footer()->isAncestorOf(s.view->footer()->messageButton()));
    }

    void footerKeepsItsLayoutWhateverTheMessage()
    {
        Studio s;
        s.open();
        StudioFooter* footer = s.view->footer();
        auto* begin = s.button(QStringLiteral("create.begin"));
        auto* cancel = s.button(QStringLiteral("create.cancel"));
        QTRY_VERIFY(footer->messageButton()->isVisible());
        // Taken while the message is showing. The later states are measured against these two
        // rectangles, so a button that shifts or grows with its neighbours is noticed.
        const QRect beginAt = begin->geometry();
        const QRect cancelAt = cancel->geometry();
        // A message, none, the model of a fill, and Begin busy.
        QTest::keyClicks(s.view->premiseBlock()->focusTarget(), QStringLiteral("A premise"));
        s.click(QStringLiteral("create.pronouns.she/her"));
        QTRY_VERIFY(!footer->messageButton()->isVisible());
        QVERIFY(!footer->modelLabel()->isVisible());
        QTRY_COMPARE(begin->geometry(), beginAt);
        QCOMPARE(cancel->geometry(), cancelAt);
        // The long model name is chosen to press on the layout: if the label took its room from
        // the buttons, their rectangles would change.
        s.host().script(
            "POST", generateRoute,
            fillAnswer(Json{{"title", "Filled"}}, "a-model-with-a-rather-long-name-indeed"));
        s.click(QStringLiteral("studio.writeDraft"));
        QTRY_VERIFY(footer->modelLabel()->isVisible());
        // Awaited because a layout settles in the event loop, after the label has become visible.
        QTRY_COMPARE(begin->geometry(), beginAt);
        QCOMPARE(cancel->geometry(), cancelAt);
        auto held = s.host().hold("POST", "/v1/stories");
        s.click(QStringLiteral("create.begin"));
        QTRY_COMPARE(held->arrived(), 1);
        QCOMPARE(begin->text(), QStringLiteral("Beginning…"));
        // The changed label "Beginning…" must not resize the button, nor move Cancel beside it.
        QTRY_COMPARE(begin->geometry(), beginAt);
        QCOMPARE(cancel->geometry(), cancelAt);
        held->release();
        QTRY_COMPARE(s.created.size(), 1);
    }

    void busyLabelsAreWhatIsHeard()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("A premise"), QStringLiteral("she/her")));
        s.open();
        auto* write = s.button(QStringLiteral("studio.writeDraft"));
        auto heldFill = s.host().hold("POST", generateRoute);
        write->click();
        QTRY_COMPARE(heldFill->arrived(), 1);
        QCOMPARE(write->text(), QStringLiteral("Writing…"));
        // The accessible name is asked of the accessibility interface, as a screen reader would
        // do. It has to follow the visible text into the busy state and back again; a name fixed
        // once would keep announcing the old one.
        QCOMPARE(QAccessible::queryAccessibleInterface(write)->text(QAccessible::Name),
                 QStringLiteral("Writing…"));
        heldFill->release();
        QTRY_COMPARE(write->text(), QStringLiteral("Write it for me"));
        QCOMPARE(QAccessible::queryAccessibleInterface(write)->text(QAccessible::Name),
                 QStringLiteral("Write it for me"));

        auto* begin = s.button(QStringLiteral("create.begin"));
        auto held = s.host().hold("POST", "/v1/stories");
        begin->click();
        QTRY_COMPARE(held->arrived(), 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(begin)->text(QAccessible::Name),
                 QStringLiteral("Beginning…"));
        held->release();
        QTRY_COMPARE(s.created.size(), 1);
    }

    void tabMovesOnFromTheMultiLineFields_data()
    {
        // The words name a field to the test below, where "notes" takes the extra step of opening
        // its section first.
        QTest::addColumn<QString>("field");
        QTest::newRow("story idea") << "premise";
        QTest::newRow("notes for the writer") << "notes";
    }

    void tabMovesOnFromTheMultiLineFields()
    {
        QFETCH(QString, field);
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("A premise")));
        s.open();
        QApplication::setActiveWindow(s.view.get());
        QWidget* entry = s.view->premiseBlock()->focusTarget();
        if (field == "notes") {
            // The notes field sits inside a closed section and can't take the focus until that
            // section is open.
            auto* section = s.find<Disclosure>(QStringLiteral("create.more.Notes for the writer"));
            section->header()->click();
            QTRY_VERIFY(section->isOpen());
            entry = s.view->moreOptions()->notes()->directionField()->entry();
        }
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        // Moves the cursor behind the existing text, so the "x" typed next has to be the last
        // character. That it is there proves the keys reached the field.
        QTest::keyClick(entry, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(entry, QStringLiteral("x"));
        // A multi-line editor normally takes Tab as text. Here it has to pass the focus on and
        // leave no tab character in the draft.
        QTest::keyClick(entry, Qt::Key_Tab);
        QTRY_VERIFY(!entry->hasFocus());
        QVERIFY(QApplication::focusWidget());
        const QString text = field == "notes" ? s.draft().direction() : s.draft().premise();
        QVERIFY2(!text.contains(u'\t'), qPrintable(text));
        QVERIFY(text.endsWith(u'x'));
    }

    void wheelOverTheStudioScrollsAndMovesNoSlider()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("A premise"), QStringLiteral("she/her")));
        s.open();
        // The controls and the bytes of the saved copy are kept from before the wheel is turned. A
        // slider that moved and moved back would still show if it had caused a different save.
        const auto controls = s.draft().controls();
        const QByteArray copy = s.copyBytes();
        QVERIFY(pageBar(s)->maximum() > 0);
        for (BipolarSlider* slider : s.view->writeForMe()->sliders()) {
            QVERIFY(!slider->slider()->hasFocus());
            const int before = pageBar(s)->value();
            testsupport::turnWheel(slider->slider(), -1);
            // The second condition covers the later sliders: after a few turns the page may stand
            // at its end, where it can't scroll further.
            QVERIFY2(pageBar(s)->value() > before || pageBar(s)->value() == pageBar(s)->maximum(),
                     "the page scrolls in the slider's place");
        }
        QCOMPARE(s.draft().controls(), controls);
        QCOMPARE(s.copyBytes(), copy);
    }

    void pickerHeadingsTakeTheArcaneAccentWhileUnanswered()
    {
        Studio s;
        StoryDraftRecovery copy = recoveryWith(QStringLiteral("A premise"));
        // Pronouns are already missing from this copy. Clearing the perspective as well leaves
        // both pickers unanswered at the start.
        copy.perspective = std::nullopt;
        s.saveCopy(copy);
        s.open();
        YouBlock* you = s.view->youBlock();
        QCOMPARE(you->pronouns()->heading()->accent(), Tint::info);
        QCOMPARE(you->perspective()->heading()->accent(), Tint::info);
        s.chip(QStringLiteral("create.pronouns.she/her"))->click();
        s.chip(QStringLiteral("create.perspective.third"))->click();
        QCOMPARE(you->pronouns()->heading()->accent(), Ink::muted);
        QCOMPARE(you->perspective()->heading()->accent(), Ink::muted);
    }

    void footerShowsTheModelAfterAFill()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("A premise"), QStringLiteral("he/him")));
        s.open();
        StudioFooter* footer = s.view->footer();
        QVERIFY(!footer->modelLabel()->isVisible());
        // The second argument is the model name that the answer reports, and it is this text that
        // the footer shows afterwards.
        s.host().script("POST", generateRoute, fillAnswer(Json{{"title", "A title"}}, "quill-7"));
        s.click(QStringLiteral("studio.writeDraft"));
        QTRY_COMPARE(s.draft().title(), QStringLiteral("A title"));
        QVERIFY(footer->modelLabel()->isVisible());
        QCOMPARE(footer->modelLabel()->text(), QStringLiteral("quill-7"));
        // A missing answer takes the slot back.
        s.draft().setPremise(QString());
        QVERIFY(!footer->modelLabel()->isVisible());
        QVERIFY(footer->messageButton()->isVisible());
    }

    // ---- Begin ----

    void beginCreatesOpensAndCloses()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("A lamplighter walks out."), QStringLiteral("she/her")));
        s.open();
        QVERIFY(!s.copyBytes().isEmpty());
        // Holding the request keeps the studio in its busy state, so the label and the disabled
        // button can be checked before the story exists.
        auto held = s.host().hold("POST", "/v1/stories");
        auto* begin = s.button(QStringLiteral("create.begin"));
        QVERIFY(begin->isEnabled());
        begin->click();
        begin->click();  // a double click sends one request
        QTRY_COMPARE(held->arrived(), 1);
        QCOMPARE(begin->text(), QStringLiteral("Beginning…"));
        QVERIFY(!begin->isEnabled());
        held->release();
        QTRY_COMPARE(s.created, QStringList{QStringLiteral("story_new_1")});
        QCOMPARE(s.count("POST", "/v1/stories"), 1);
        // An empty result means that the copy is gone. It has served its purpose once the story
        // exists, and the store drops its own recovery and draft pointer too; otherwise the next
        // new story would start from the old text.
        QCOMPARE(s.copyBytes(), QByteArray());
        QVERIFY(!s.store().creationRecovery());
        QVERIFY(!s.store().creationDraft());
        QVERIFY(!s.store().isCreatingStory());
        // One continue with empty text asks for the opening passage of the new story.
        QTRY_COMPARE(s.count("POST", "/v1/stories/:id/turns"), 1);
        const auto turn = s.host().requests("POST", "/v1/stories/:id/turns").front();
        QVERIFY(turn.path.find("story_new_1") != std::string::npos);
        QCOMPARE(bodyOf(turn).value("text").toString(), QString());
    }

    void beginRefusedForAPlanKeepsEverythingAndOffersPlans()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("A premise"), QStringLiteral("he/him")));
        s.open();
        // Status 402 is treated apart from other failures: the notice is an informing one and its
        // button leads to the plans. The 500 in the next test gets a plain Dismiss.
        s.host().script("POST", "/v1/stories", Response::error(402, "plan", "A plan is needed to write more."));
        s.click(QStringLiteral("create.begin"));
        QTRY_VERIFY(s.find<Notice>(QStringLiteral("create.failure")));
        auto* notice = s.find<Notice>(QStringLiteral("create.failure"));
        QCOMPARE(notice->kind(), Notice::Kind::info);
        QCOMPARE(notice->actionButton()->text(), QStringLiteral("See plans"));
        QVERIFY(s.store().isCreatingStory());
        QCOMPARE(s.store().creationDraft(), &s.draft());
        // The copy keeps the draft as it was sent (saved before the request left), unmarked:
        // the host refused, so no story was made.
        const auto kept = s.store().draftStore().read<StoryDraftRecovery>(s.store().draftIdentity(), QString(),
                                                                          DraftEditor::creation);
        QVERIFY(kept);
        // The whole record is compared with the draft, not a few fields, so nothing the reader
        // chose is lost by the refusal. Begin is enabled again, ready for another try.
        QCOMPARE(*kept, s.draft().recovery());
        QVERIFY(!s.view->sentMark());
        QVERIFY(s.created.isEmpty());
        QVERIFY(s.button(QStringLiteral("create.begin"))->isEnabled());

        // The one click clears the failure and its origin in the store, and opens the plans sheet.
        // The notice follows a moment later.
        notice->actionButton()->click();
        QVERIFY(!s.store().lastFailure());
        QVERIFY(!s.store().lastFailedOrigin());
        QCOMPARE(s.plansShown, 1);
        QDialog* plans = s.view->plansSheet();
        QVERIFY(plans && plans->isVisible());
        // Window modal blocks the studio beneath the sheet, but not other windows of the
        // application.
        QCOMPARE(plans->windowModality(), Qt::WindowModal);
        QCOMPARE(plans->minimumSize(), QSize(380, 320));
        QVERIFY(plans->findChild<QWidget*>(QStringLiteral("placeholder.account")));
        QTRY_VERIFY(!s.find<Notice>(QStringLiteral("create.failure")));
    }

    void anotherFailureOffersDismiss()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("A premise"), QStringLiteral("he/him")));
        s.open();
        s.host().script("POST", "/v1/stories", Response::error(500, "broken", "The host broke."));
        s.click(QStringLiteral("create.begin"));
        QTRY_VERIFY(s.find<Notice>(QStringLiteral("create.failure")));
        QCOMPARE(s.find<Notice>(QStringLiteral("create.failure"))->actionButton()->text(), QStringLiteral("Dismiss"));
        // A failed creation leaves the studio open, so the reader can dismiss the notice and go on
        // from the same draft.
        QVERIFY(s.store().isCreatingStory());
    }

    // ---- Cancel and the recovery copy ----

    // What the reader typed stays however the studio goes: Cancel, Escape,
    // or the studio taken down with its window. The copy holds it, and the
    // studio opened again shows it.
    void closingKeepsWhatWasTyped_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("taken down") << 2;
    }

    void closingKeepsWhatWasTyped()
    {
        QFETCH(int, way);
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("Saved premise")));
        s.open();
        QTest::keyClick(s.view->premiseBlock()->focusTarget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(s.view->premiseBlock()->focusTarget(), QStringLiteral(" typed"));
        QCOMPARE(s.draft().premise(), QStringLiteral("Saved premise typed"));
        // Typing alone hasn't changed the copy yet. This sets the baseline: when the full text
        // turns up later, it is the closing that wrote it, since the test doesn't advance the
        // clock.
        QCOMPARE(s.copy().value("premise").toString(), QStringLiteral("Saved premise"));
        if (way == 0) {
            s.click(QStringLiteral("create.cancel"));
        } else if (way == 1) {
            QApplication::setActiveWindow(s.view.get());
            // A key sequence reaches a shortcut only in an active window, so the test waits for
            // that before it sends Escape.
            QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
            QTest::keySequence(s.view.get(), QKeySequence::Cancel);
        } else {
            s.view.reset();
        }
        // Destroying the view isn't a cancel, so the store's creating flag is checked just for the
        // first two ways.
        QVERIFY(way == 2 || !s.store().isCreatingStory());
        // Written off the window's thread, a moment later.
        QTRY_COMPARE(s.copy().value("premise").toString(), QStringLiteral("Saved premise typed"));

        s.open();
        QCOMPARE(s.draft().premise(), QStringLiteral("Saved premise typed"));
    }

    // A process killed outright loses no more than the last pause in typing:
    // typed text, in the idea or in a character's field, is written after a
    // pause with the studio still open.
    void typingReachesTheCopyAfterAPause()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("Saved premise")));
        s.open();
        QTest::keyClick(s.view->premiseBlock()->focusTarget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(s.view->premiseBlock()->focusTarget(), QStringLiteral(" typed"));
        QWidget* name = s.view->youBlock()->nameField()->entry();
        // The click takes the focus from the idea to the name field. Leaving a field doesn't write
        // the copy either, as the check after the typing shows.
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClicks(name, QStringLiteral("Mara"));
        QCOMPARE(s.copy().value("premise").toString(), QStringLiteral("Saved premise"));

        // The test's own clock is moved forward by the pause, so no real time has to pass. The
        // write itself still finishes a little later, hence the wait.
        s.h.clock().advance(RecoveryCopy::pauseMs);
        QTRY_COMPARE(s.copy().value("premise").toString(), QStringLiteral("Saved premise typed"));
        // No wait is needed here: both edits go out in the same write, so the name is present as
        // soon as the new premise is.
        QCOMPARE(s.copy().value("protagonist").toObject().value("name").toString(), QStringLiteral("Mara"));
    }

    void reopeningShowsTheNewestSavedCopyNotTheStoresOlderOne()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("Old")));
        s.h.restart();  // the store reads the copy at start: "Old"
        // The library was built on the settings from before the restart, so it is made again from
        // the new ones.
        s.sparks = std::make_unique<SparkLibrary>(s.h.settings());
        QCOMPARE(s.store().creationRecovery()->premise, QStringLiteral("Old"));
        s.store().setCreatingStory(true);
        s.open();
        s.draft().setPremise(QStringLiteral("Newer"));
        s.draft().onChange();
        // Taken down without Cancel. The next opening has to take the text that this studio left,
        // not the "Old" which the store read at its start.
        s.view.reset();
        s.open();
        QCOMPARE(s.draft().premise(), QStringLiteral("Newer"));
        QCOMPARE(s.copy().value("premise").toString(), QStringLiteral("Newer"));
    }

    // A creation that ends after its studio was cancelled and opened again
    // acts on its own draft only: the reopened studio, its draft and its copy stay.
    void beginAfterCancelAndReopenLeavesTheNewDraftAlone()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("Alpha premise."), QStringLiteral("she/her")));
        s.open();
        // Keeps the first creation unanswered while its studio is cancelled and a second one is
        // opened with a draft of its own.
        auto held = s.host().hold("POST", "/v1/stories");
        s.click(QStringLiteral("create.begin"));
        QTRY_COMPARE(held->arrived(), 1);
        s.click(QStringLiteral("create.cancel"));
        QVERIFY(!s.store().isCreatingStory());
        s.store().setCreatingStory(true);
        s.open();
        QWidget* premise = s.view->premiseBlock()->focusTarget();
        premise->setFocus();
        // Selects the restored text first, so the typing replaces it and the two drafts have
        // clearly different premises.
        QTest::keyClick(premise, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(premise, QStringLiteral("Gamma premise."));
        s.click(QStringLiteral(
            "create.pronouns.they/them")); // a choice: the copy now holds the new text
        QCOMPARE(s.copy().value("premise").toString(), QStringLiteral("Gamma premise."));

        held->release();
        QTRY_COMPARE(s.created, QStringList{QStringLiteral("story_new_1")});
        // The created story opens and is asked for its opening passage...
        QTRY_COMPARE(s.count("POST", "/v1/stories/:id/turns"), 1);
        // ...and nothing of the reopened studio goes.
        QVERIFY(s.store().isCreatingStory());
        // The store must still point at the reopened studio's draft. Had the late answer run the
        // usual ending, this pointer, the creating flag and the copy would have been cleared.
        QCOMPARE(s.store().creationDraft(), &s.draft());
        QCOMPARE(s.draft().premise(), QStringLiteral("Gamma premise."));
        QCOMPARE(s.copy().value("premise").toString(), QStringLiteral("Gamma premise."));
        QVERIFY(s.button(QStringLiteral("create.begin"))->isEnabled());
        // Its own Begin later makes a story of its own and ends as usual.
        s.click(QStringLiteral("create.begin"));
        // Two stories in total: the one from the cancelled studio and this one. The usual ending
        // now applies, because the draft that was sent is the one on show.
        QTRY_COMPARE(s.created.size(), 2);
        QVERIFY(!s.store().isCreatingStory());
        QCOMPARE(s.copyBytes(), QByteArray());
        const auto sent = s.host().requests("POST", "/v1/stories");
        QCOMPARE(bodyOf(sent.back()).value("premise").toString(), QStringLiteral("Gamma premise."));
    }

    // ---- Fills that answer late ----

    void lateFillOfASupersededDraftWritesNothing_data()
    {
        // The three ways in which a draft can be overtaken while its fill is out: replaced by a
        // reopened one, turned into a story, or left behind by a sign-out.
        QTest::addColumn<QString>("after");
        QTest::newRow("cancel, reopen and edit") << "reopen";
        QTest::newRow("begin") << "begin";
        QTest::newRow("key change") << "signout";
    }

    void lateFillOfASupersededDraftWritesNothing()
    {
        QFETCH(QString, after);
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("First premise"), QStringLiteral("he/him")));
        s.open();
        auto held = s.host().hold("POST", generateRoute);
        // The script decides what the answer will say, the hold when it arrives. The title occurs
        // nowhere else, so finding it in the file would betray a late write.
        s.host().script("POST", generateRoute, fillAnswer(Json{{"title", "Late title"}}));
        s.click(QStringLiteral("studio.writeDraft"));
        QTRY_COMPARE(held->arrived(), 1);
        // The path is fixed now, before the sign-out, so that the same file is read before and
        // after. A missing file reads as empty bytes, which lets "still absent" compare as
        // unchanged.
        const QString path = s.copyPath();
        const auto bytesAt = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };

        if (after == "reopen") {
            s.click(QStringLiteral("create.cancel"));
            s.store().setCreatingStory(true);
            s.open();
            s.draft().setPremise(QStringLiteral("Edited after reopening"));
            s.draft().onChange();
        } else if (after == "begin") {
            s.click(QStringLiteral("create.begin"));
            QTRY_COMPARE(s.created.size(), 1);
        } else {
            finish(s.store().signOut());
        }
        // Read after the overtaking step and before the release, so any difference found later can
        // come only from what followed the answer.
        const QByteArray before = bytesAt();
        held->release();
        QTRY_VERIFY(!s.store().isBusy(StoryStore::Busy::drafting));
        // Waits until the store is done drafting and the host is idle. Comparing the file sooner
        // would pass even if a late write were still on its way.
        QVERIFY(testsupport::hostIdle(s.store(), &s.h.clock()));
        QCOMPARE(s.count("POST", generateRoute), 1);
        QCOMPARE(bytesAt(), before);
        QVERIFY(!bytesAt().contains("Late title"));
    }

    void lateFillAfterCancelStillSavesItsDraft()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("A premise")));
        s.open();
        auto held = s.host().hold("POST", generateRoute);
        s.host().script("POST", generateRoute, fillAnswer(Json{{"title", "Filled while away"}}));
        s.click(QStringLiteral("studio.writeDraft"));
        QTRY_COMPARE(held->arrived(), 1);
        // Here the draft isn't overtaken: the studio is cancelled and destroyed, but no other
        // draft takes its place. The answer therefore still belongs to the saved copy and is
        // written there, ready for the next opening.
        s.click(QStringLiteral("create.cancel"));
        s.view.reset();
        held->release();
        QTRY_COMPARE(s.copy().value("title").toString(), QStringLiteral("Filled while away"));
        s.store().setCreatingStory(true);
        s.open();
        QCOMPARE(s.draft().title(), QStringLiteral("Filled while away"));
    }

    void textTypedDuringItsFieldsFillSurvives()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("Sent premise")));
        s.open();
        auto held = s.host().hold("POST", generateRoute);
        // The answer holds two fields: the premise, which the reader edits meanwhile, and the
        // title, which stays untouched.
        s.host().script("POST", generateRoute, fillAnswer(Json{{"premise", "Host premise"}, {"title", "Host title"}}));
        s.click(QStringLiteral("studio.writeDraft"));
        QTRY_COMPARE(held->arrived(), 1);
        QTest::keyClick(s.view->premiseBlock()->focusTarget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(s.view->premiseBlock()->focusTarget(), QStringLiteral(" and more"));
        held->release();
        // The title arriving marks that the fill has been applied, so the premise can be checked
        // without a wait. The fill is settled field by field: the typed text wins in its own
        // field, and the host's value is taken in the other.
        QTRY_COMPARE(s.draft().title(), QStringLiteral("Host title"));
        QCOMPARE(s.draft().premise(), QStringLiteral("Sent premise and more"));
        QCOMPARE(s.copy().value("premise").toString(), QStringLiteral("Sent premise and more"));
    }

    void failedFillLeavesTheDraftAndShowsTheTrouble()
    {
        Studio s;
        s.saveCopy(recoveryWith(QStringLiteral("Mine")));
        s.open();
        // The saved bytes are compared, so a failed fill that rewrote the copy with other content
        // would be noticed even if the premise looked right.
        const QByteArray before = s.copyBytes();
        s.host().script("POST", generateRoute, Response::error(500, "broken", "The writer fell over."));
        s.click(QStringLiteral("studio.writeDraft"));
        QTRY_VERIFY(s.find<Notice>(QStringLiteral("create.failure")));
        QCOMPARE(s.draft().premise(), QStringLiteral("Mine"));
        QCOMPARE(s.copyBytes(), before);
        // The button has to come back after the failure, or the reader couldn't ask for another
        // draft.
        QTRY_VERIFY(s.button(QStringLiteral("studio.writeDraft"))->isEnabled());
        QCOMPARE(s.find<Notice>(QStringLiteral("create.failure"))->actionButton()->text(), QStringLiteral("Dismiss"));
    }

    void listOfBlanksKeepsTheList()
    {
        Studio s;
        StoryDraftRecovery copy = recoveryWith(QStringLiteral("A premise"));
        copy.themes = {QStringLiteral("home")};
        copy.protagonist.secrets = {QStringLiteral("A key")};
        s.saveCopy(copy);
        s.open();
        // One blank list stands at the top level and one inside the protagonist, since both kinds
        // have to be kept from emptying the reader's lists. The tone is a real value that shows
        // when the fill has been applied.
        s.host().script("POST", generateRoute,
                        fillAnswer(Json{{"themes", Json::array({" ", ""})},
                                        {"protagonist", Json{{"secrets", Json::array({"  "})}}},
                                        {"tone", "grim"}}));
        s.click(QStringLiteral("studio.writeDraft"));
        QTRY_COMPARE(s.draft().tone(), QStringLiteral("grim"));
        // A list with nothing but blanks counts as no answer: [" ", ""] leaves "home" in place and
        // doesn't clear the themes.
        QCOMPARE(s.draft().themes(), QList<QString>{QStringLiteral("home")});
        QCOMPARE(s.draft().protagonist()->secrets(), QList<QString>{QStringLiteral("A key")});
    }
};

QTEST_MAIN(TestDraftStudio)
#include "tst_draftstudio.moc"
