// The story settings sheet as a reader uses it, on the stand-in host: which
// sections show for which host, the one-field changes each control sends,
// controls that keep the stored value until the store adopts the answer,
// what a change in flight disables, the colophon and its toast on virtual
// time, the coalesced passage length, and the voices section.

#include "faults.h"
#include "windowtesting.h"
#include "heardwords.h"
#include "inklabel.h"
#include "media/narrator.h"
#include "notice.h"
#include "scrollpane.h"
#include "scrolltesting.h"
#include "selectchip.h"
#include "settingstesting.h"
#include "sheets/sheet.h"
#include "smallcontrols.h"
#include "storysettings/developersection.h"
#include "storysettings/storysettingssections.h"
#include "storysettings/storysettingsview.h"
#include "storysettings/voicesettingssection.h"
#include "telling/passagelengthpicker.h"
#include "toggleswitch.h"
#include "wheeltesting.h"
#include "emberbutton.h"
#include "laterrequest.h"
#include "httpexchange.h"
#include "voices.h"
#include "demosettings.h"
#include "disclosure.h"
#include "storysettings/developerreadouts.h"
#include "glyphbutton.h"
#include "reading/readerview.h"
#include "root/readerpowersholder.h"
#include "tint.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace settingstesting;
using storyhost::Json;

namespace {

// The id fixes the name, so "quill" gives "QUILL". Style and description are the same for each
// writer, which leaves the id as the one thing that tells two profiles apart.
HostAPI::WriterProfile writer(const QString& id)
{
    return {.id = id, .name = id.toUpper(), .style = QStringLiteral("Plain"), .description = QStringLiteral("Plainly.")};
}

// The stand-in host's health: `writers` writers and the picture service as `comfy` says.
void offerWriters(storyhost::HostState& state, int writers, bool comfy)
{
    state.comfyReady = comfy;
    // The list starts again from empty, so the count the section sees is exactly `writers` and
    // nothing the host offered before adds to it.
    state.writers = storyhost::Json::array();
    for (int i = 0; i < writers; ++i) {
        // The first profile is "current" and each later one is "quill". Two writers thus have two
        // different ids, while three would repeat "quill", so callers should stay at one or two.
        const HostAPI::WriterProfile profile = writer(i == 0 ? QStringLiteral("current") : QStringLiteral("quill"));
        state.writers.push_back(Json{{"id", profile.id.toStdString()},
                                     {"name", profile.name.toStdString()},
                                     {"style", profile.style.toStdString()},
                                     {"description", profile.description.toStdString()}});
    }
}

// Probes until the stand-in host, which no longer answers, is given up.
void loseHost(settingstesting::Opened& o)
{
    // The script has to outlast the loop below, which probes as often as the store needs before it
    // gives the host up. Whoever wants the host to answer again afterwards clears the scripts
    // first.
    o.h.host().script("GET", "/v1/health", storyhost::faults::dropConnection(), 100);
    // The store decides how many failed probes make a host unreachable, so the loop asks for its
    // state and counts nothing. It ends on that state alone, so the host must keep failing while
    // it runs.
    while (o.store().connection().state() != Store::Connection::State::unreachable) {
        testsupport::Pending<bool> probing(o.store().probe({.announced = true}));
        // Both steps are needed in each turn: the virtual clock moves the store's own delays on,
        // and the event loop delivers the dropped connection. With just one of them the probe
        // could wait on the other.
        while (!probing.isDone()) {
            o.h.clock().advance(1000);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
}

template <class W = QWidget> W* find(QWidget* root, const QString& name)
{
    // W defaults to QWidget, which is enough for clicks and visibility. Callers name the real type
    // where they go on to read a state such as isOn().
    return testsupport::need<W>(root, name);
}

SelectChip* chipTitled(QWidget* root, const QString& title)
{
    // A chip's spoken name is either the bare title or the title, a comma and more text. Asking
    // for the comma keeps "Strict" from matching a longer word that merely begins with it. The
    // first match in child order wins.
    for (SelectChip* chip : root->findChildren<SelectChip*>())
        if (chip->accessibleName().startsWith(title + QLatin1Char(',')) || chip->accessibleName() == title)
            return chip;
    // qFatal ends the whole run, so callers can use the returned chip without a null check.
    qFatal("No chip %s", qPrintable(title));
}

// Waits for the voices to load (the section asks as it shows).
void waitForVoices(settingstesting::Opened& o)
{
    // The wait macro returns from this helper when it times out. The failure is recorded, but the
    // calling test goes on with its next line.
    QTRY_VERIFY(o.store().narrator().catalog().isLoaded);
}


// A sheet made as small as it goes, over the layer beneath it: its content
// scrolls inside its own edge. Where the content `overflows`, some scroll area
// of the sheet has more to show and takes the wheel; every scroll area and
// every control in sight
// lies inside the sheet (nothing hangs past its lower edge, cut mid-line); the
// edge is drawn round the whole sheet above its content, and the sheet paints
// its own ground.
void checkOwnScroll(QDialog* sheet, bool overflows)
{
    // The minimum size is the hardest case for the layout: whatever fits here without hanging over
    // the edge also has room in a larger sheet.
    sheet->resize(sheet->minimumSize());
    // The window system may grant a new size late, so the size is waited for, and pending events
    // are then run before any geometry is read.
    QTRY_COMPARE(sheet->size(), sheet->minimumSize());
    QApplication::processEvents();
    const QRect bounds = sheet->rect();
    bool scrolls = false;
    QStringList seen;
    for (QAbstractScrollArea* area : sheet->findChildren<QAbstractScrollArea*>()) {
        // Each area is noted before the visibility test below, so the message of a failed overflow
        // check also lists the areas that were skipped, with their scroll positions.
        seen.append(QStringLiteral("%1 %2 %3/%4")
                        .arg(QString::fromLatin1(area->metaObject()->className()), area->objectName())
                        .arg(area->verticalScrollBar()->value())
                        .arg(area->verticalScrollBar()->maximum()));
        if (!testsupport::inSight(area))
            continue;
        // The viewport's own coordinates start at 0,0 wherever it sits. Mapping its corner to the
        // sheet makes its rectangle comparable with the sheet's bounds.
        const QRect viewport(area->viewport()->mapTo(sheet, QPoint(0, 0)), area->viewport()->size());
        QVERIFY2(bounds.contains(viewport), qPrintable(area->objectName()));
        QScrollBar* bar = area->verticalScrollBar();
        // Only an area with something left below is asked for a fade and a wheel turn. One that is
        // already at its end could not move further down, and the check on its value would fail
        // for no reason.
        if (bar->maximum() > 0 && bar->value() < bar->maximum()) {
            // What goes on below fades into the sheet at the area's lower
            // edge: no row reads as cut off mid-line there.
            auto* pane = qobject_cast<ScrollPane*>(area);
            // A plain scroll area gives a null `pane` here and fails the check, so each area in
            // sight that has more to show must be a ScrollPane with a visible fade.
            QVERIFY2(pane && pane->lowerFade() && pane->lowerFade()->isVisible(), qPrintable(area->objectName()));
            QCOMPARE(pane->lowerFade()->geometry().bottom(), area->viewport()->geometry().bottom());
            const int before = bar->value();
            // A negative turn scrolls down, so the bar's value has to grow. The exact distance is
            // left open, since it depends on the step sizes.
            testsupport::turnWheel(area->viewport(), -3);
            QVERIFY2(bar->value() > before, qPrintable(area->objectName()));
            scrolls = true;
        }
    }
    // The comparison works both ways: a sheet expected to overflow must have scrolled, and one
    // expected to fit fails if any area in sight had more to show.
    QVERIFY2(scrolls == overflows, qPrintable(sheet->objectName() + QStringLiteral(": ") + seen.join(u',')));
    // Controls scrolled out of view are skipped, as they may lie outside the sheet's rectangle in
    // its coordinates. Those in sight have to fit completely.
    for (QAbstractButton* control : sheet->findChildren<QAbstractButton*>()) {
        if (!testsupport::inSight(control))
            continue;
        const QRect shown(control->mapTo(sheet, QPoint(0, 0)), control->size());
        QVERIFY2(bounds.contains(shown), qPrintable(control->objectName()));
    }
    QWidget* edge = sheetEdge(sheet);
    QVERIFY(edge && edge->isVisible());
    QCOMPARE(edge->geometry(), bounds);
    // Qt paints siblings in the order of the child list, so being the last child is what puts the
    // edge above the content. A child added to the sheet later would cover it.
    QCOMPARE(sheet->children().last(), edge);
    QVERIFY(!sheet->testAttribute(Qt::WA_TranslucentBackground));
    // grab() renders the sheet by itself, without the layer beneath, so an opaque pixel near the
    // lower edge must come from the sheet's own painting. At 380 by 320 the pixel read is (189,
    // 317).
    const QImage shot = sheet->grab().toImage();
    QCOMPARE(qAlpha(shot.pixel(bounds.center().x(), bounds.bottom() - 2)), 255);
}

} // namespace

// Qt Test runs each slot on its own, and a slot with a matching _data slot once for each row.
// Every test builds its own host, store and sheet as locals, so no test depends on what another
// left behind or on the order in which they run.
class TestStorySettings : public QObject {
    Q_OBJECT
private slots:
    void sectionsFollowHostAndSwitch_data();
    void sectionsFollowHostAndSwitch();
    void oneFieldSends_data();
    void oneFieldSends();
    void controlKeepsStoredValueUntilAdopted();
    void refusedChangeLeavesControl();
    void olderAnswerIsNotAdopted();
    void busyDisablesTheListedItems();
    void headingsAndDefaults_data();
    void headingsAndDefaults();
    void colophonRevealsPanelAndToast();
    void slowTapsNeverReveal();
    void closingEndsTheToast();
    void resetHidesThePanel();
    void lengthDragIsCoalesced();
    void oneClickOnTheLengthTrackSendsOneChange();
    void wheelOverTheSheetScrollsAndSendsNothing();
    void newerStoryUpdatesInPlace();
    void voicesCatalogStates_data();
    void voicesCatalogStates();
    void voicesRowsAndChoices();
    void voicesStopBeforeChoiceAndSwitchOff();
    void voicesTroubleBusyAndLoads();
    void voicesTroubleIsHeardOnceInItsWords();
    void readerPresentsTheSheet();
    void closingCancelsASampleStillLoading();
    void stackedSheetsScrollWithinTheirEdges();
    void choiceGroupsAreOneTabStopEach();
    void demoStoryShowsEverySetting();
};

void TestStorySettings::sectionsFollowHostAndSwitch_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("writers");
    QTest::addColumn<bool>("comfy");
    QTest::addColumn<bool>("revealed");
    // The nested loops give every combination: 4 states, 2 writer counts, and two values each for
    // comfy and revealed, so 32 rows. The states are plain numbers here and are cast back to the
    // connection's enum in the test.
    for (int state : {0, 1, 2, 3})
        for (int writers : {1, 2})
            for (bool comfy : {false, true})
                for (bool revealed : {false, true})
                    QTest::addRow("state %d, %d writers, comfy %d, revealed %d", state, writers, int(comfy),
                                  int(revealed))
                        << state << writers << comfy << revealed;
}

// The test brings the connection to the row's state, builds the sections on it, and compares the
// whole list of shown items. A section that is missing, extra, out of order or without its rule
// fails in the same comparison.
void TestStorySettings::sectionsFollowHostAndSwitch()
{
    QFETCH(int, state);
    QFETCH(int, writers);
    QFETCH(bool, comfy);
    QFETCH(bool, revealed);
    // The connection reaches its state as in the app: through probes of the host.
    const bool probed = Store::Connection::State(state) != Store::Connection::State::idle;
    settingstesting::Opened o([&](storyhost::HostState& host, Json&) { offerWriters(host, writers, comfy); }, probed);
    // The held answer is declared outside the switch because it has to stay held until the
    // sections have been checked. Letting it go inside the case would let the probe finish too
    // early.
    std::shared_ptr<storyhost::HeldAnswer> probe;
    switch (Store::Connection::State(state)) {
    case Store::Connection::State::idle:
    case Store::Connection::State::ready: break;
    case Store::Connection::State::probing:
        // Probing is reached by way of an unreachable host. The dropped connections are cleared
        // before the new probe, which then hangs on the held answer and keeps the connection in
        // this state.
        loseHost(o);
        o.h.host().clearScripts();
        probe = o.h.host().hold("GET", "/v1/health");
        o.store().probe({.announced = true});
        break;
    case Store::Connection::State::unreachable: loseHost(o); break;
    }
    // This checks the set-up itself, so a wrong connection state is reported here and not as a
    // puzzling difference in the list of sections.
    QCOMPARE(int(o.store().connection().state()), state);
    StorySettingsSections sections(o.store(), &o.developer, o.story());
    sections.show();
    // The reveal comes after show(), so the developer section has to join sections that are
    // already on screen.
    if (revealed)
        o.reveal();
    const bool ready = state == int(Store::Connection::State::ready);
    // The list grows in display order. With a ready host, one writer, the picture service and no
    // reveal it reads choices, rule, agency, rule, voices, rule, visuals, rule, perspective and so
    // on to mature, colophon.
    QStringList expected{"choices", "rule", "agency", "rule"};
    // The writer section needs both a ready connection and at least two writers. Two writers on a
    // host that is probing or unreachable show nothing here.
    if (ready && writers >= 2)
        expected << "writer" << "rule";
    expected << "voices" << "rule";
    if (ready && comfy)
        expected << "visuals" << "rule";
    expected << "perspective" << "rule" << "length" << "rule" << "rules" << "rule" << "tabletop" << "rule"
             << "expression" << "rule" << "mature";
    // Mature has no rule after it when it is last. The developer section brings its own rule in
    // front, and the colophon follows either one directly.
    if (revealed)
        expected << "rule" << "developer";
    expected << "colophon";
    QCOMPARE(sections.shownItems(), expected);
    QCOMPARE(sections.developerSection() != nullptr, revealed);
    // The answer is let go before the fixture ends, so the probe started above is not left
    // waiting.
    if (probe)
        probe->release();
}

// Each row names a control, the stored settings it starts from and the exact body one click must
// send. The control is an object name, or a chip's title where no widget has that name.
void TestStorySettings::oneFieldSends_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("storySettings");
    QTest::addColumn<QString>("body");
    QTest::newRow("choices") << "settings.choices" << R"({"choices":false})" << R"({"choices":true})";
    QTest::newRow("agency") << "character.control.shared" << R"({"agency":"player"})" << R"({"agency":"shared"})";
    // The "again" rows click the value that is already stored. They expect a change to be sent all
    // the same, so a control must not drop a click as having no effect.
    QTest::newRow("agency again") << "character.control.player" << R"({"agency":"player"})" << R"({"agency":"player"})";
    QTest::newRow("writer") << "settings.writer.quill" << R"({"writer":""})" << R"({"writer":"quill"})";
    QTest::newRow("visuals") << "settings.visuals" << R"({"visualsEnabled":false})" << R"({"visualsEnabled":true})";
    QTest::newRow("perspective") << "settings.perspective.second" << R"({})" << R"({"perspective":"second"})";
    QTest::newRow("rules again") << "Gentle" << R"({"rules":"gentle"})" << R"({"rules":"gentle"})";
    QTest::newRow("rules") << "Strict" << R"({"rules":"gentle"})" << R"({"rules":"strict"})";
    QTest::newRow("tabletop on") << "settings.tabletop" << R"({"gameMode":""})" << R"({"gameMode":"tabletop"})";
    // Switching tabletop off sends an empty string under the same key. The field is neither left
    // out nor sent as false.
    QTest::newRow("tabletop off") << "settings.tabletop" << R"({"gameMode":"tabletop"})" << R"({"gameMode":""})";
    QTest::newRow("expression") << "settings.expression.explicit" << R"({})" << R"({"expression":"explicit"})";
    QTest::newRow("expression follow again") << "settings.expression.follow" << R"({})" << R"({"expression":"follow"})";
    QTest::newRow("mature") << "settings.mature" << R"({"mature":true})" << R"({"mature":false})";
    QTest::newRow("length preset again") << "1400" << R"({"responseWords":1400})" << R"({"responseWords":1400})";
    QTest::newRow("quality") << "developer.quality.studio" << R"({"quality":"studio"})" << R"({"quality":"studio"})";
    QTest::newRow("read aloud off") << "settings.voice" << R"({"voiceEnabled":true})" << R"({"voiceEnabled":false})";
    // The auto-narrate switch is shown only while reading aloud is on, so the row has to store
    // that first for the click to have a visible target.
    QTest::newRow("auto narrate") << "settings.autoNarrate" << R"({"voiceEnabled":true})" << R"({"autoNarrate":true})";
}

// One click must lead to one request with one field. Since the whole body is compared, a control
// that sent neighbouring settings along with its own would fail.
void TestStorySettings::oneFieldSends()
{
    QFETCH(QString, control);
    QFETCH(QString, storySettings);
    QFETCH(QString, body);
    settingstesting::Opened o([&](storyhost::HostState& state, Json& story) {
        state.writers = Json::array({Json{{"id", "current"}, {"name", "Current"}, {"style", "A"}, {"description", "B"}},
                                     Json{{"id", "quill"}, {"name", "Quill"}, {"style", "C"}, {"description", "D"}}});
        state.comfyReady = true;
        // Both keys are taken out first, so a row that does not name them starts with nothing
        // chosen there. The row's own keys are then laid over the remaining settings one at a
        // time, leaving the others as they were.
        story["settings"].erase("perspective");
        story["settings"].erase("rules");
        const Json shape = Json::parse(storySettings.toStdString());
        for (const auto& [key, value] : shape.items())
            story["settings"][key] = value;
    });
    // The quality row needs the developer section, which exists only once revealed. It is harmless
    // for the other rows.
    o.reveal();
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    sheet.show();
    // The read-aloud switch cannot be changed until the catalog is there, so the two voice rows
    // would click in vain without this wait.
    waitForVoices(o);
    QWidget* target = sheet.findChild<QWidget*>(control);
    if (!target)
        target = chipTitled(&sheet, control);
    // QTest hands a click straight to the widget it is given, without asking whether a reader
    // could reach it. Visibility is therefore checked on its own.
    QVERIFY(target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton);
    QTRY_COMPARE(o.sent().size(), 1);
    // Waiting for the change to finish also keeps the host and the store from being torn down with
    // a request still open.
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));
    // dump() writes compact JSON without spaces, which is why the bodies in the rows are written
    // that way too.
    QCOMPARE(QString::fromStdString(o.sent().first().dump()), body);
}

// A choice group behaves as radio buttons do: arrows move within it, Tab passes it in one step,
// and moving the focus is not yet choosing. The single request at the end shows that none of the
// earlier keys sent anything.
void TestStorySettings::choiceGroupsAreOneTabStopEach()
{
    settingstesting::Opened o([](storyhost::HostState&, Json& story) {
        story["settings"]["perspective"] = "second";
        story["settings"]["rules"] = "gentle";
    });
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    sheet.show();
    sheet.activateWindow();
    // Focus exists only in the active window. Without this wait focusWidget() could be null and
    // the key presses would have no target.
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    // The focused widget is looked up at each press, so every key goes to wherever the one before
    // it moved the focus.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    auto* first = find<SelectChip>(&sheet, "settings.perspective.first");
    auto* you = find<SelectChip>(&sheet, "settings.perspective.second");
    auto* they = find<SelectChip>(&sheet, "settings.perspective.third");
    QCOMPARE(QAccessible::queryAccessibleInterface(you)->role(), QAccessible::RadioButton);
    QVERIFY(QAccessible::queryAccessibleInterface(you)->state().checked);
    QVERIFY(!QAccessible::queryAccessibleInterface(they)->state().checked);

    you->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    // Down moves the focus from the second chip to the third, but the stored choice stays on the
    // second. The return by Shift+Tab below relies on that difference.
    QCOMPARE(QApplication::focusWidget(), they);
    // One Tab leaves the group, one Shift+Tab comes back to its chosen chip.
    press(Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() && !QList<QWidget*>({first, you, they}).contains(QApplication::focusWidget()));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    // The focus left from the third chip and comes back to the second, so the group's tab stop is
    // the chosen chip and not the one last focused.
    QCOMPARE(QApplication::focusWidget(), you);
    // The rules: three chips, one stop.
    SelectChip* gentle = chipTitled(&sheet, QStringLiteral("Gentle"));
    gentle->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    // "Gentle" is the stored rule and therefore the group's stop. One Tab from it lands on the
    // tabletop switch, so the other rule chips are passed over.
    QCOMPARE(QApplication::focusWidget(), find<QWidget>(&sheet, "settings.tabletop"));

    // Moving chose nothing; Space on "I" sends exactly that, once.
    first->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    QTRY_COMPARE(o.sent().size(), 1);
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));
    QCOMPARE(QString::fromStdString(o.sent().first().dump()), QStringLiteral(R"({"perspective":"first"})"));
}

void TestStorySettings::controlKeepsStoredValueUntilAdopted()
{
    settingstesting::Opened o;
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    // The sheet does not listen to the store for new stories, so the test passes them on, as the
    // reading screen does in the app. Naming the sheet as context ends the connection when the
    // sheet is destroyed.
    connect(&o.store(), &StoryStore::storyChanged, &sheet, [&] { sheet.setStory(o.story()); });
    sheet.show();
    auto* choices = find<ToggleSwitch>(&sheet, QStringLiteral("settings.choices"));
    // The hold is placed before the click, so the request cannot be answered before the state in
    // between has been looked at.
    auto held = o.h.host().hold("PATCH", settingstesting::settingsRoute);
    QTest::mouseClick(choices, Qt::LeftButton);
    QTRY_COMPARE(held->arrived(), 1);
    // The click has been sent to the host, yet the switch still shows the stored value and is
    // locked. It turns on only after the answer is adopted and storyChanged brings the new story.
    QVERIFY(!choices->isOn());
    QVERIFY(!choices->isEnabled());
    held->release();
    QTRY_VERIFY(choices->isOn());
    QTRY_VERIFY(choices->isEnabled());
    // The line below the switch is drawn from the same story, so it has to change together with
    // the switch.
    QCOMPARE(find<InkLabel>(&sheet, QStringLiteral("settings.choices.note"))->text().startsWith(QStringLiteral("After")),
             true);
}

// After a refusal the control must be usable again and show what is stored. As the switch did not
// move ahead of the answer, there is nothing to turn back.
void TestStorySettings::refusedChangeLeavesControl()
{
    settingstesting::Opened o;
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    connect(&o.store(), &StoryStore::storyChanged, &sheet, [&] { sheet.setStory(o.story()); });
    sheet.show();
    o.h.host().script("PATCH", settingstesting::settingsRoute, storyhost::Response::error(422, "invalid", "No."));
    auto* mature = find<ToggleSwitch>(&sheet, QStringLiteral("settings.mature"));
    QTest::mouseClick(mature, Qt::LeftButton);
    // The failure is waited for first. The switch is also enabled before the request goes out, so
    // waiting for that alone could pass too early.
    QTRY_VERIFY(o.store().lastFailure().has_value());
    QTRY_VERIFY(mature->isEnabled());
    QVERIFY(!mature->isOn());
    QCOMPARE(find<InkLabel>(&sheet, QStringLiteral("settings.mature.note"))->text(),
             QStringLiteral("New passages and pictures stay non-explicit."));
}

// Revisions decide which story is newer, so an answer that arrives with a lower one must not
// replace what the store holds, even though the request itself succeeded.
void TestStorySettings::olderAnswerIsNotAdopted()
{
    settingstesting::Opened o;
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    connect(&o.store(), &StoryStore::storyChanged, &sheet, [&] { sheet.setStory(o.story()); });
    sheet.show();
    // The revision is read before the click, both to build the older answer and to prove
    // afterwards that it did not move. With revision 7 held, the host would answer 6.
    const qint64 revision = o.story().revision;
    // The host answers with a revision older than the one the store holds.
    o.h.host().script("PATCH", settingstesting::settingsRoute,
                      storyhost::Response::json(200, Json{{"storyId", "s1"}, {"revision", revision - 1}}));
    auto* tabletop = find<ToggleSwitch>(&sheet, QStringLiteral("settings.tabletop"));
    // Its row's title is its spoken name.
    QCOMPARE(tabletop->accessibleName(), QStringLiteral("Tabletop"));
    QTest::mouseClick(tabletop, Qt::LeftButton);
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));
    QCOMPARE(o.sent().size(), 1);
    QVERIFY(!tabletop->isOn());
    // The request was sent and answered, but neither the switch nor the held revision follows the
    // older answer.
    QCOMPARE(o.story().revision, revision);
}

// While one change is out, most controls are locked against a second one, and a few stay open on
// purpose. The test holds a rules change and reads the state of each listed control.
void TestStorySettings::busyDisablesTheListedItems()
{
    settingstesting::Opened o([](storyhost::HostState& state, Json&) {
        state.writers = Json::array({Json{{"id", "current"}, {"name", "A"}, {"style", ""}, {"description", ""}},
                                     Json{{"id", "quill"}, {"name", "B"}, {"style", ""}, {"description", ""}}});
        state.comfyReady = true;
    });
    o.reveal();
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    sheet.show();
    // With the catalog loaded, a disabled read-aloud switch can only be due to the change in
    // flight. Before loading it is disabled anyway, and the row in the table would prove nothing.
    waitForVoices(o);
    auto held = o.h.host().hold("PATCH", settingstesting::settingsRoute);
    QTest::mouseClick(chipTitled(&sheet, QStringLiteral("Strict")), Qt::LeftButton);
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(o.store().isBusy(StoryStore::Busy::settings));
    // The second value is the expected isEnabled(). The three true rows at the end are the
    // tabletop switch, the colophon and the developer reset.
    const QList<std::pair<QString, bool>> table{
        {"settings.choices", false},          {"character.control.player", false}, {"settings.writer.quill", false},
        {"settings.visuals", false},          {"settings.perspective.first", false}, {"settings.expression.restrained", false},
        {"settings.mature", false},           {"settings.voice", false},           {"developer.quality.studio", false},
        {"settings.tabletop", true},          {"settings.colophon", true},         {"developer.reset", true}};
    // isEnabled() is also false when a parent is disabled, so a section may lock its controls one
    // by one or as a whole and still pass.
    for (const auto& [name, enabled] : table)
        QVERIFY2(find(&sheet, name)->isEnabled() == enabled, qPrintable(name));
    QVERIFY(!chipTitled(&sheet, QStringLiteral("Gentle"))->isEnabled());
    auto* length = sheet.sections()->lengthPicker();
    // The picker as a whole stays enabled while its preset chips are locked. A slider being
    // dragged inside it must go on working while a change is out, and disabling the parent would
    // take that away.
    QVERIFY(length->isEnabled());
    QVERIFY(!length->presetChip(500)->isEnabled());
    // The tabletop switch still sends, beside the change in flight.
    QTest::mouseClick(find(&sheet, QStringLiteral("settings.tabletop")), Qt::LeftButton);
    // The first change is still held, so a count of two shows that this one was sent alongside it
    // and did not wait its turn.
    QTRY_COMPARE(o.h.host().count("PATCH", settingstesting::settingsRoute), 2);
    held->release();
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));
    QCOMPARE(o.sent().size(), 2);
}

// Only the exact word counts as tabletop mode. Different capitals or spaces around it read as off,
// so the comparison must not trim or fold case.
void TestStorySettings::headingsAndDefaults_data()
{
    QTest::addColumn<QString>("gameMode");
    QTest::addColumn<bool>("tabletop");
    QTest::newRow("exact") << "tabletop" << true;
    QTest::newRow("capitals") << "Tabletop" << false;
    QTest::newRow("spaces") << " tabletop " << false;
    QTest::newRow("empty") << "" << false;
}

// The sheet is shown for a story with no perspective and no rules stored. It must not present a
// default as if the reader had chosen it.
void TestStorySettings::headingsAndDefaults()
{
    QFETCH(QString, gameMode);
    QFETCH(bool, tabletop);
    settingstesting::Opened o([&](storyhost::HostState&, Json& story) {
        story["settings"].erase("perspective");
        story["settings"].erase("rules");
        story["settings"]["gameMode"] = gameMode.toStdString();
        // The blanks and the line break test the trimming: the chip below has to say "about Mara",
        // which the raw name would not give.
        story["seed"]["protagonist"]["name"] = "  Mara \n";
    });
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    sheet.show();
    QCOMPARE(find<ToggleSwitch>(&sheet, QStringLiteral("settings.tabletop"))->isOn(), tabletop);
    // The heading carries the info colour as long as no perspective is stored, and goes back to
    // muted further down once one is.
    QCOMPARE(sheet.sections()->perspectiveHeading()->accent(), Tint::info);
    for (const char* raw : {"first", "second", "third"})
        QVERIFY(!find<SelectChip>(&sheet, QStringLiteral("settings.perspective.") + QLatin1String(raw))->isOn());
    QVERIFY(find<SelectChip>(&sheet, QStringLiteral("settings.perspective.third"))
                ->accessibleName()
                .contains(QStringLiteral("about Mara")));
    // Unlike perspective and rules, expression does have a chosen chip with nothing picked by the
    // reader: "follow" stands for the unset value.
    QVERIFY(find<SelectChip>(&sheet, QStringLiteral("settings.expression.follow"))->isOn());
    for (const char* title : {"Freeform", "Gentle", "Strict"})
        QVERIFY(!chipTitled(&sheet, QLatin1String(title))->isOn());
    // The story is changed as a local copy and given straight to the sheet. No request is
    // involved, so setStory alone must recolour the heading and turn the chip on.
    Domain::Story story = o.story();
    story.settings.perspective = Domain::Perspective::second;
    sheet.setStory(story);
    QCOMPARE(sheet.sections()->perspectiveHeading()->accent(), Ink::muted);
    QVERIFY(find<SelectChip>(&sheet, QStringLiteral("settings.perspective.second"))->isOn());
    QCOMPARE(sheet.windowTitle(), QStringLiteral("Story settings"));
    QCOMPARE(sheet.minimumSize(), QSize(380, 320));
}

// The taps, the reveal, the stored flag and the toast are followed on the virtual clock, so the
// test does not wait out the toast's real lifetime.
void TestStorySettings::colophonRevealsPanelAndToast()
{
    settingstesting::Opened o;
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    sheet.show();
    auto* colophon = find(&sheet, QStringLiteral("settings.colophon"));
    QCOMPARE(colophon->accessibleName(), QStringLiteral("Quillmere"));
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(colophon, Qt::LeftButton);
        // One second between taps is still quick enough for them to count as one series, while
        // slowTapsNeverReveal uses 1201 ms and gets nowhere.
        o.h.clock().advance(1000);
    }
    QVERIFY(o.developer.isRevealed());
    // The reveal is also written to the settings, not just kept in memory.
    QVERIFY(o.h.settings().value(QStringLiteral("developer.revealed")).toBool());
    const QStringList items = sheet.sections()->shownItems();
    QCOMPARE(items.mid(items.size() - 3), (QStringList{"rule", "developer", "colophon"}));
    QVERIFY(sheet.toast()->isVisible());
    QCOMPARE(sheet.toast()->objectName(), QStringLiteral("developer.toast"));
    // The toast lies over the sheet, so it has to let clicks through to the controls beneath it.
    QVERIFY(sheet.toast()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The loop has already moved the clock 1000 ms past the fifth tap. The toast is therefore
    // still up 2900 ms after that tap, and the next 100 ms bring it to its end at 3000 ms.
    o.h.clock().advance(1900);
    QVERIFY(o.developer.showsToast());
    o.h.clock().advance(100);
    // Then a short fade.
    QTRY_VERIFY(!o.developer.showsToast());
    QVERIFY(!sheet.toast()->isVisible());
}

// Twelve taps are well over the five that reveal the panel elsewhere. Since they still do nothing,
// the taps are not simply added up: too long a pause breaks the series.
void TestStorySettings::slowTapsNeverReveal()
{
    settingstesting::Opened o;
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    sheet.show();
    auto* colophon = find(&sheet, QStringLiteral("settings.colophon"));
    for (int i = 0; i < 12; ++i) {
        QTest::mouseClick(colophon, Qt::LeftButton);
        o.h.clock().advance(1201);
    }
    QVERIFY(!o.developer.isRevealed());
    QVERIFY(!sheet.sections()->shownItems().contains(QStringLiteral("developer")));
    QVERIFY(!sheet.toast()->isVisible());
}

void TestStorySettings::closingEndsTheToast()
{
    settingstesting::Opened o;
    // The sheet is on the heap so that the test can destroy it while the developer tools and the
    // clock live on.
    auto* sheet = new StorySettingsView(o.store(), &o.developer, o.story());
    sheet->show();
    auto* colophon = find(sheet, QStringLiteral("settings.colophon"));
    // The clock stands still between these taps, so they all fall at the same moment and still
    // count.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(colophon, Qt::LeftButton);
    QVERIFY(o.developer.showsToast());
    o.h.clock().advance(1000);
    // Only 1000 ms have passed, well before the toast would end by itself, so it is the Done
    // button that takes it down.
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    QVERIFY(!o.developer.showsToast());
    delete sheet;
    // Time runs on after the sheet is gone. A timer left over from the toast would fire here, and
    // must neither reach the deleted sheet nor bring the toast back.
    o.h.clock().advance(5000);
    QVERIFY(!o.developer.showsToast());
    // Closing ends the message but not what it announced: the panel stays revealed.
    QVERIFY(o.developer.isRevealed());
}

// Reset undoes the reveal in all three places: the developer tools, the stored flag and the open
// sheet, which drops the section without being reopened.
void TestStorySettings::resetHidesThePanel()
{
    settingstesting::Opened o;
    o.reveal();
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    sheet.show();
    QVERIFY(sheet.sections()->developerSection());
    QTest::mouseClick(find(&sheet, QStringLiteral("developer.reset")), Qt::LeftButton);
    QVERIFY(!o.developer.isRevealed());
    // A removed key reads as false too, so reset may either store false or delete the entry.
    QCOMPARE(o.h.settings().value(QStringLiteral("developer.revealed")).toBool(), false);
    QVERIFY(!sheet.sections()->developerSection());
    QVERIFY(!sheet.sections()->shownItems().contains(QStringLiteral("developer")));
}

void TestStorySettings::oneClickOnTheLengthTrackSendsOneChange()
{
    // 2040 words put the picker in its custom state, as checked below, so the slider is there to
    // be clicked.
    settingstesting::Opened o([](storyhost::HostState&, Json& story) { story["settings"]["responseWords"] = 2040; });
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    connect(&o.store(), &StoryStore::storyChanged, &sheet, [&] { sheet.setStory(o.story()); });
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    PassageLengthPicker* picker = sheet.sections()->lengthPicker();
    QVERIFY(picker->isCustom());
    PassageLengthSlider* slider = picker->slider();
    // The length section may lie below the visible part of the sheet, and the slider has to be in
    // view before it is clicked.
    revealInScroll(slider);
    // A slow host: the change waits for the test.
    auto held = o.h.host().hold("PATCH", settingstesting::settingsRoute);
    // The click lands 4 pixels from the left end, far from the handle. It must take one step down,
    // from 2040 to 1940, and not jump to the lowest length.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(4, slider->height() / 2));
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(o.store().isBusy(StoryStore::Busy::settings));
    // The click's release reached the slider: nothing steps on while the change is out.
    QVERIFY(!slider->isStepping());
    // No drag is going on here, so the slider is locked like the other controls. In
    // lengthDragIsCoalesced it stays enabled, because the handle is being held.
    QVERIFY(!slider->isEnabled());
    held->release();
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));
    QTRY_COMPARE(o.story().settings.responseWords, qint64(1940));
    QVERIFY(slider->isEnabled());
    QCOMPARE(slider->value(), 1940);
    // Comparing the whole list shows both that 1940 was sent and that nothing else was, such as a
    // second step from a held button.
    QCOMPARE(o.sent(), QList<Json>{Json({{"responseWords", 1940}})});
}

// Someone scrolling through the sheet passes over the slider with the wheel. It must leave the
// turn to the page unless it has the focus, or the stored length would change unnoticed.
void TestStorySettings::wheelOverTheSheetScrollsAndSendsNothing()
{
    settingstesting::Opened o([](storyhost::HostState&, Json& story) { story["settings"]["responseWords"] = 650; });
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    // The sheet is made low enough for its content to overflow. Without a scroll range there would
    // be nothing for the wheel to move.
    sheet.resize(520, 360);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    PassageLengthSlider* slider = sheet.sections()->lengthPicker()->slider();
    QVERIFY(!slider->hasFocus());
    QScrollBar* bar = sheet.pane()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Starting from the middle leaves room to scroll down, so the bar can show that the turn
    // reached the page.
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();
    testsupport::turnWheel(slider, -2);
    QCOMPARE(slider->value(), 650);
    QVERIFY2(bar->value() > before, "the page scrolls instead");
    // A change may be sent with some delay, so the test lets the store come to rest before it
    // counts. A count taken at once could miss a request that was about to go out.
    QVERIFY(testsupport::hostIdle(o.store(), &o.h.clock()));
    QCOMPARE(o.h.host().count("PATCH", settingstesting::settingsRoute), 0);
    // Once the reader gives it the focus, the wheel is the slider's.
    slider->setFocus();
    // Only a widget in the active window really has the focus. setFocus() alone just remembers the
    // slider for the time the window becomes active.
    QApplication::setActiveWindow(&sheet);
    QTRY_VERIFY(slider->hasFocus());
    testsupport::turnWheel(slider, 1);
    QVERIFY(slider->value() > 650);
}

// A drag produces many values but must not produce as many requests. The first goes out at once,
// later ones wait while it is in flight, and when the answer comes only the newest is sent.
void TestStorySettings::lengthDragIsCoalesced()
{
    settingstesting::Opened o([](storyhost::HostState&, Json& story) { story["settings"]["responseWords"] = 650; });
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    connect(&o.store(), &StoryStore::storyChanged, &sheet, [&] { sheet.setStory(o.story()); });
    sheet.show();
    PassageLengthPicker* picker = sheet.sections()->lengthPicker();
    QVERIFY(picker->isCustom());
    auto held = o.h.host().hold("PATCH", settingstesting::settingsRoute);
    PassageLengthSlider* slider = picker->slider();
    // setSliderDown tells the slider that its handle is held, which makes the value changes below
    // count as a drag without any mouse events.
    slider->setSliderDown(true);
    // From 680 to 1200 in steps of 20 makes 27 values. The event loop runs after each one, so any
    // request the slider wants to send has the chance to go out.
    for (int words = 680; words <= 1200; words += 20) {
        slider->setValue(PassageLengthSlider::step(words));
        // A disabled slider would lose the handle in the middle of the drag, so it has to stay
        // enabled even with a change in flight.
        QVERIFY(slider->isEnabled());
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(o.store().isBusy(StoryStore::Busy::settings));
    QVERIFY(slider->isEnabled());
    // The reader moves back from 1200 to 1100 before letting go. The waiting value must be
    // replaced by this one, not queued behind it.
    slider->setValue(PassageLengthSlider::step(1100));
    slider->setSliderDown(false);
    held->release();
    QTRY_COMPARE(o.story().settings.responseWords, qint64(1100));
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));
    const QList<Json> sent = o.sent();
    // The 28 values set in all come to two requests: 680, which left first, and 1100, the last
    // position. 1200 was reached but is not sent.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.first(), Json({{"responseWords", 680}}));
    QCOMPARE(sent.last(), Json({{"responseWords", 1100}}));
    QCOMPARE(picker->headerText(), QStringLiteral("~1100 words"));
    QVERIFY(slider->isEnabled());
}

// A story that arrives while the sheet is open must be written into the existing widgets. Building
// them anew would lose what the reader has open, here the custom length.
void TestStorySettings::newerStoryUpdatesInPlace()
{
    // 500 is one of the preset lengths, so the custom state below comes from the click on the
    // custom chip and not from the stored value.
    settingstesting::Opened o([](storyhost::HostState&, Json& story) { story["settings"]["responseWords"] = 500; });
    StorySettingsView sheet(o.store(), &o.developer, o.story());
    sheet.show();
    PassageLengthPicker* picker = sheet.sections()->lengthPicker();
    QTest::mouseClick(picker->customChip(), Qt::LeftButton);
    Domain::Story story = o.story();
    story.settings.responseWords = 900;
    story.settings.choices = true;
    sheet.setStory(story);
    // The same picker, still custom.
    QCOMPARE(sheet.sections()->lengthPicker(), picker);
    QVERIFY(picker->isCustom());
    QCOMPARE(picker->headerText(), QStringLiteral("~900 words"));
    QVERIFY(find<ToggleSwitch>(&sheet, QStringLiteral("settings.choices"))->isOn());
}

// An empty answer leaves the host's usual catalog in place. The `shows` column holds either
// "unavailable:" followed by the expected sentence, or a list of the controls to be seen.
void TestStorySettings::voicesCatalogStates_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("voiceEnabled");
    QTest::addColumn<QString>("shows");
    // A host that gives no reason gets the sheet's own sentence, while the next row's reason is
    // shown word for word.
    QTest::newRow("disabled, no reason") << R"({"enabled":false,"reason":"","voices":[]})" << true << "unavailable:This host can't read aloud.";
    QTest::newRow("disabled with reason") << R"({"enabled":false,"reason":"Speech is resting.","voices":[]})" << true << "unavailable:Speech is resting.";
    QTest::newRow("enabled, off") << "" << false << "read aloud";
    QTest::newRow("enabled, on") << "" << true << "read aloud, auto, narrator";
}

void TestStorySettings::voicesCatalogStates()
{
    QFETCH(QString, answer);
    QFETCH(bool, voiceEnabled);
    QFETCH(QString, shows);
    settingstesting::Opened o([&](storyhost::HostState& state, Json& story) {
        if (!answer.isEmpty())
            state.voicesAnswer = Json::parse(answer.toStdString());
        story["settings"]["voiceEnabled"] = voiceEnabled;
    });
    // Before the catalog has loaded: the stored value, not changeable, nothing below.
    VoiceSettingsSection section(o.store(), o.story());
    QCOMPARE(section.readAloudSwitch()->isOn(), voiceEnabled);
    QVERIFY(!section.readAloudSwitch()->isEnabled());
    // The section is still hidden, so isVisible() would be false for every child. isVisibleTo asks
    // whether the switch would show once the section does.
    QVERIFY(!section.autoNarrateSwitch()->isVisibleTo(&section));
    section.show();
    waitForVoices(o);
    auto* unavailable = find<InkLabel>(&section, QStringLiteral("settings.voice.unavailable"));
    if (shows.startsWith(QStringLiteral("unavailable:"))) {
        QVERIFY(unavailable->isVisible());
        // "unavailable:" is 12 characters long, so mid(12) leaves the sentence alone.
        QCOMPARE(unavailable->text(), shows.mid(12));
        QVERIFY(!section.readAloudSwitch()->isVisible());
        return;
    }
    QVERIFY(!unavailable->isVisible());
    QVERIFY(section.readAloudSwitch()->isVisible() && section.readAloudSwitch()->isEnabled());
    // Only the last row's list contains "auto", so auto-narrate and the narrator's row are
    // expected just when reading aloud is on.
    const bool casting = shows.contains(QStringLiteral("auto"));
    QCOMPARE(section.autoNarrateSwitch()->isVisible(), casting);
    // The two are checked differently: the switch exists throughout and is merely hidden, while
    // the narrator's row must not exist at all when reading aloud is off.
    QCOMPARE(section.findChild<QWidget*>(QStringLiteral("settings.voice.narrator")) != nullptr, casting);
}

// The test covers which characters get a row, then follows three choices and one dismissal through
// the picker, checking the exact body of each change.
void TestStorySettings::voicesRowsAndChoices()
{
    settingstesting::Opened o([](storyhost::HostState&, Json& story) {
        storyhost::giveNarratorVoice(story);
        auto member = [](const char* id, const char* name, bool active) {
            return Json{{"id", id},        {"name", name},     {"pronouns", ""},       {"age", ""},
                        {"role", ""},      {"appearance", ""}, {"nature", ""},         {"desire", ""},
                        {"fear", ""},      {"secrets", Json::array()}, {"voice", Json::object()},
                        {"playerOwned", false}, {"mood", ""}, {"active", active}, {"sourceTurnId", ""}};
        };
        // The cast covers the cases that matter: two plain active members, an inactive one, one
        // with an empty name and one whose name is two spaces.
        story["continuity"]["characters"] = Json::array({member("c_tobin", "Tobin", true), member("c_gone", "Gone", false),
                                                         member("c_blank", "", true), member("c_space", "  ", true),
                                                         member("c_mara", "Mara", true)});
        story["settings"]["characterVoices"] = Json{{"c_mara", "voice_wren"}, {"c_tobin", "voice_harbor"}};
    });
    VoiceSettingsSection section(o.store(), o.story());
    section.show();
    waitForVoices(o);
    QStringList rows;
    for (QAbstractButton* row : section.findChildren<QAbstractButton*>())
        if (row->objectName().startsWith(QStringLiteral("settings.voice.character.")))
            rows.append(row->objectName().mid(25));
    // The inactive member and the one with an empty name have no row. The name made of spaces does
    // get one, so it is not trimmed before the check. The order is that of the story.
    QCOMPARE(rows, (QStringList{"c_tobin", "c_space", "c_mara"}));
    QCOMPARE(VoiceSettingsSection::CastingSlot{}.identity(), QStringLiteral("narrator"));

    // The narrator: only its voice id, an empty one too.
    QTest::mouseClick(find(&section, QStringLiteral("settings.voice.narrator")), Qt::LeftButton);
    QVERIFY(section.pickerSheet());
    QCOMPARE(section.casting()->identity(), QStringLiteral("narrator"));
    QCOMPARE(section.pickerSheet()->minimumSize(), QSize(420, 320));
    // The narrator's own picker does not offer "narrator" as a choice, as that entry only makes
    // sense for a character.
    QVERIFY(!section.pickerSheet()->findChild<QWidget*>(QStringLiteral("voices.pick.narrator")));
    QTest::mouseClick(find(section.pickerSheet(), QStringLiteral("voices.pick.voice_wren")), Qt::LeftButton);
    // The picker and the casting are both cleared within the click itself, before the host has
    // answered.
    QVERIFY(!section.pickerSheet());
    QVERIFY(!section.casting());
    QTRY_COMPARE(o.sent().size(), 1);
    QCOMPARE(o.sent().last(), Json({{"narratorVoiceId", "voice_wren"}}));
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));
    // With no casting open, the fallback is a default slot, whose identity is the narrator. The
    // empty id must be sent as it is, since it is a valid choice and not a missing one.
    section.choose(QString(), section.casting().value_or(VoiceSettingsSection::CastingSlot{}));
    QTRY_COMPARE(o.sent().size(), 2);
    QCOMPARE(o.sent().last(), Json({{"narratorVoiceId", ""}}));
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));

    // "Narrator reads them" takes out only that character's entry and sends the whole map.
    QTest::mouseClick(find(&section, QStringLiteral("settings.voice.character.c_mara")), Qt::LeftButton);
    QCOMPARE(section.casting()->identity(), QStringLiteral("c_mara"));
    QCOMPARE(section.casting()->title, QStringLiteral("Mara's voice"));
    QCOMPARE(section.casting()->current, QStringLiteral("voice_wren"));
    QTest::mouseClick(find(section.pickerSheet(), QStringLiteral("voices.pick.narrator")), Qt::LeftButton);
    QTRY_COMPARE(o.sent().size(), 3);
    // Stored were entries for c_mara and c_tobin. Taking out c_mara leaves one, and that remaining
    // map is what is sent, because the field is replaced as a whole.
    QCOMPARE(o.sent().last(), Json({{"characterVoices", Json{{"c_tobin", "voice_harbor"}}}}));
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));

    // Dismissing the picker sends nothing.
    QTest::mouseClick(find(&section, QStringLiteral("settings.voice.character.c_space")), Qt::LeftButton);
    QTest::mouseClick(find(section.pickerSheet(), QStringLiteral("voices.done")), Qt::LeftButton);
    QTRY_VERIFY(!section.pickerSheet());
    QVERIFY(!section.casting());
    // Nothing to wait for means a plain count could come too soon. A later request that has been
    // answered gives a change sent by the dismissal time to show up.
    QVERIFY(testsupport::laterRequestAnswered(o.store()));
    QCOMPARE(o.sent().size(), 3);
}

// Changing a voice and switching reading aloud off both silence what is playing, while
// auto-narrate does not. The silence is checked straight after each call, so it may not wait for
// the host's answer.
void TestStorySettings::voicesStopBeforeChoiceAndSwitchOff()
{
    settingstesting::Opened o([](storyhost::HostState&, Json& story) { storyhost::giveNarratorVoice(story); });
    VoiceSettingsSection section(o.store(), o.story());
    section.show();
    waitForVoices(o);
    Narrator& narrator = o.store().narrator();
    // A sample is being fetched while the reader changes the voice.
    auto sample = o.h.host().hold("POST", "/v1/tts", 10);
    auto samplePreview = o.h.host().hold("GET", "/v1/voices/:voiceId/preview", 10);
    o.store().previewVoice(QStringLiteral("voice_wren"), QStringLiteral("Hello."));
    QVERIFY(!narrator.speech().isSilent());
    // The slot is given a title only, so it keeps its default identity and the choice is the
    // narrator's.
    section.choose(QStringLiteral("voice_harbor"), {.title = QStringLiteral("Narrator")});
    QVERIFY(narrator.speech().isSilent());
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));

    // Auto-narrate leaves playback alone.
    o.store().previewVoice(QStringLiteral("voice_wren"), QStringLiteral("Hello."));
    QVERIFY(!narrator.speech().isSilent());
    QTest::mouseClick(section.autoNarrateSwitch(), Qt::LeftButton);
    QVERIFY(!narrator.speech().isSilent());
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));
    // Switching reading aloud off silences at once.
    QTest::mouseClick(section.readAloudSwitch(), Qt::LeftButton);
    QVERIFY(narrator.speech().isSilent());
    // The three are the narrator's voice, auto-narrate and read aloud. The samples fetched in
    // between are not settings changes and do not count.
    QTRY_COMPARE(o.sent().size(), 3);
    QCOMPARE(o.sent().last(), Json({{"voiceEnabled", false}}));
    sample->release();
    samplePreview->release();
}

// Loading is tied to showing: each time the section appears without a catalog it asks again, which
// makes hiding and showing it the way to retry after a failure.
void TestStorySettings::voicesTroubleBusyAndLoads()
{
    settingstesting::Opened o([](storyhost::HostState&, Json& story) { storyhost::giveNarratorVoice(story); });
    // The scripted error is used up by the first load, so the second one below gets the usual
    // catalog.
    o.h.host().script("GET", "/v1/voices", storyhost::Response::error(500, "down", "Voices are down."));
    VoiceSettingsSection section(o.store(), o.story());
    section.show();
    QCOMPARE(section.voiceLoads(), 1);
    QTRY_VERIFY(o.store().narrator().trouble().has_value());
    // A failed load: the disabled switch and the trouble as a notice.
    QTRY_VERIFY(section.findChild<Notice*>(QStringLiteral("settings.voice.trouble")));
    QVERIFY(!section.readAloudSwitch()->isEnabled());
    section.hide();
    section.show();
    QCOMPARE(section.voiceLoads(), 2);
    waitForVoices(o);
    QVERIFY(section.readAloudSwitch()->isEnabled());
    // While a settings change is in flight the whole section is disabled.
    auto held = o.h.host().hold("PATCH", settingstesting::settingsRoute);
    QTest::mouseClick(section.autoNarrateSwitch(), Qt::LeftButton);
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(!section.isEnabled());
    // The click goes to a row inside the disabled section and has to be ignored. Opening the
    // picker now would allow a second choice before the first is answered.
    QTest::mouseClick(find(&section, QStringLiteral("settings.voice.narrator")), Qt::LeftButton);
    QVERIFY(!section.pickerSheet());
    held->release();
    QTRY_VERIFY(section.isEnabled());
}

// The voices that could not be read are heard once, in the words the
// notice shows; the section drawn again tells nothing more.
void TestStorySettings::voicesTroubleIsHeardOnceInItsWords()
{
    settingstesting::Opened o([](storyhost::HostState&, Json& story) { storyhost::giveNarratorVoice(story); });
    o.h.host().script("GET", "/v1/voices", storyhost::Response::error(500, "down", "Voices are down."));
    // The recorder has to exist before the section loads its voices, or the one announcement would
    // be missed.
    testsupport::HeardWords heard;
    VoiceSettingsSection section(o.store(), o.story());
    section.show();
    QTRY_VERIFY(o.store().narrator().trouble().has_value());
    Notice* notice = nullptr;
    // The notice is looked up afresh on each try, so the pointer kept at the end belongs to the
    // notice that is on screen then.
    QTRY_VERIFY((notice = section.findChild<Notice*>(QStringLiteral("settings.voice.trouble"))) != nullptr
                && notice->isVisible());
    QCOMPARE(notice->messageLabel()->text(), *o.store().narrator().trouble());
    QCOMPARE(heard.texts, QStringList{notice->messageLabel()->text()});
    // The click and the repaint give the section reasons to draw itself again, and the answered
    // request gives a second announcement time to arrive before the count.
    QTest::mouseClick(section.autoNarrateSwitch(), Qt::LeftButton);
    section.repaint();
    QVERIFY(testsupport::laterRequestAnswered(o.store()));
    QCOMPARE(heard.texts.size(), 1);
}

void TestStorySettings::readerPresentsTheSheet()
{
    settingstesting::Opened o;
    // The order of these locals matters. They are destroyed in reverse, so the window takes the
    // reader with it while the powers and the store the reader points to still exist.
    ReaderPowersHolder powers;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* reader = new ReaderView(
        {.store = &o.store(), .storyID = QStringLiteral("s1"), .powers = &powers, .developer = &o.developer, .parent = &window});
    layout->addWidget(reader);
    window.resize(900, 700);
    window.show();
    QString settingsButton;
    // Only the end of the identifier is fixed here, so the button is found whatever stands before
    // "settings".
    for (const QString& id : reader->toolbarIdentifiers())
        if (id.endsWith(QStringLiteral("settings")))
            settingsButton = id;
    QVERIFY(!settingsButton.isEmpty());
    QTest::mouseClick(reader->toolbarButton(settingsButton), Qt::LeftButton);
    QTRY_VERIFY(reader->showsSettings());
    auto* sheet = qobject_cast<StorySettingsView*>(reader->sheet(ReaderSurface::settings));
    QVERIFY(sheet);
    QCOMPARE(sheet->objectName(), QStringLiteral("sheet.settings"));
    QVERIFY(sheet->isModal() || sheet->windowModality() == Qt::WindowModal);
    // The reading screen hands the sheet each story the store adopts.
    auto* choices = find<ToggleSwitch>(sheet, QStringLiteral("settings.choices"));
    QVERIFY(!choices->isOn());
    QTest::mouseClick(choices, Qt::LeftButton);
    // No connection is made by the test here, unlike in those that build the sheet themselves. The
    // switch can only turn on if the reader passes the adopted story to its sheet.
    QTRY_VERIFY(choices->isOn());
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    QTRY_VERIFY(!reader->showsSettings());
}

// A sample still loading when the sheet closes is cancelled with it: nothing
// stays open towards the host, and the reopened sheet's sample is the one
// request in flight.
void TestStorySettings::closingCancelsASampleStillLoading()
{
    settingstesting::Opened o([](storyhost::HostState&, Json& story) { storyhost::giveNarratorVoice(story); });
    ReaderPowersHolder powers;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* reader = new ReaderView(
        {.store = &o.store(), .storyID = QStringLiteral("s1"), .powers = &powers, .developer = &o.developer, .parent = &window});
    layout->addWidget(reader);
    window.resize(900, 700);
    window.show();
    QString settingsButton;
    for (const QString& id : reader->toolbarIdentifiers())
        if (id.endsWith(QStringLiteral("settings")))
            settingsButton = id;
    QVERIFY(!settingsButton.isEmpty());
    // Two answers are held, one for the sample of each opening. Neither is let go until the end,
    // so the first request cannot finish by being answered.
    auto held = o.h.host().hold("GET", "/v1/voices/:voiceId/preview", 2);

    QTest::mouseClick(reader->toolbarButton(settingsButton), Qt::LeftButton);
    QTRY_VERIFY(reader->showsSettings());
    waitForVoices(o);
    auto* sheet = qobject_cast<StorySettingsView*>(reader->sheet(ReaderSurface::settings));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->findChild<QAbstractButton*>(QStringLiteral("settings.voice.sample.narrator")));
    QTest::mouseClick(find<QAbstractButton>(sheet, QStringLiteral("settings.voice.sample.narrator")), Qt::LeftButton);
    // The sample must have reached the host before the sheet closes, or there would be nothing in
    // flight to cancel.
    QTRY_COMPARE(held->arrived(), 1);
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    QTRY_VERIFY(!reader->showsSettings());
    QVERIFY(o.store().narrator().speech().isSilent());
    // The held sample is no longer open: the app is idle towards the host.
    QVERIFY(testsupport::hostIdle(o.store(), &o.h.clock()));

    QTest::mouseClick(reader->toolbarButton(settingsButton), Qt::LeftButton);
    QTRY_VERIFY(reader->showsSettings());
    // The sheet is fetched again, since the earlier pointer belongs to the one that was closed.
    sheet = qobject_cast<StorySettingsView*>(reader->sheet(ReaderSurface::settings));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->findChild<QAbstractButton*>(QStringLiteral("settings.voice.sample.narrator")));
    QTest::mouseClick(find<QAbstractButton>(sheet, QStringLiteral("settings.voice.sample.narrator")), Qt::LeftButton);
    // arrived() counts both openings, so 2 means the second sample was really requested. The check
    // after it shows that just one of the two is still open.
    QTRY_COMPARE(held->arrived(), 2);
    QCOMPARE(HttpExchange::unfinishedOnThisThread(), 1);
    held->release();
    QTRY_COMPARE(HttpExchange::unfinishedOnThisThread(), 0);
}

// Story settings over the reader in a small window, and the voice picker over
// story settings: each sheet scrolls its content within its own edge.
void TestStorySettings::stackedSheetsScrollWithinTheirEdges()
{
    settingstesting::Opened o([](storyhost::HostState&, Json& story) { storyhost::giveNarratorVoice(story); });
    ReaderPowersHolder powers;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* reader = new ReaderView({.store = &o.store(),
                                   .storyID = QStringLiteral("s1"),
                                   .powers = &powers,
                                   .developer = &o.developer,
                                   .parent = &window});
    layout->addWidget(reader);
    // The window is kept small so that the sheets are tested where space is short, as on a small
    // screen.
    window.resize(520, 420);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString settingsButton;
    for (const QString& id : reader->toolbarIdentifiers())
        if (id.endsWith(QStringLiteral("settings")))
            settingsButton = id;
    QVERIFY(!settingsButton.isEmpty());
    QTest::mouseClick(reader->toolbarButton(settingsButton), Qt::LeftButton);
    QTRY_VERIFY(reader->showsSettings());
    auto* settings = qobject_cast<StorySettingsView*>(reader->sheet(ReaderSurface::settings));
    QVERIFY(settings);
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    // The sheet's content is taller than its smallest size, so this time an area has to scroll.
    checkOwnScroll(settings, true);

    waitForVoices(o);
    auto* voices = settings->findChild<VoiceSettingsSection*>();
    QVERIFY(voices);
    QWidget* narrator = find(settings, QStringLiteral("settings.voice.narrator"));
    // The sheet is at its minimum size after the check, and the narrator's row may be out of view.
    // It is scrolled into sight before it is clicked, as a reader would have to do.
    revealInScroll(narrator);
    QTRY_VERIFY(testsupport::inSight(narrator));
    QTest::mouseClick(narrator, Qt::LeftButton);
    QTRY_VERIFY(voices->pickerSheet());
    QDialog* picker = voices->pickerSheet();
    // The type is checked here first, because the static_cast on the next line does not check it.
    QVERIFY(qobject_cast<Sheet*>(picker));
    QCOMPARE(static_cast<Sheet*>(picker)->origin(), settings);
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    // The picker's content fits even at its smallest size, so no area in sight may have anything
    // left to scroll.
    checkOwnScroll(picker, false);
    picker->reject();
    QTRY_VERIFY(!voices->pickerSheet());
}

// The demo story has to bring up every part of the sheet at once, including the cases that are
// easy to overlook: an empty writer, a differently written game mode, and characters that get no
// voice row.
void TestStorySettings::demoStoryShowsEverySetting()
{
    testsupport::StoreHarness h;
    DeveloperTools developer(h.settings());
    {
        // The host's state is changed under its lock. The braces end the lock before the first
        // request goes out.
        auto guard = h.host().lock();
        h.host().state().writers = storyhost::demoWriters();
        h.host().state().comfyReady = true;
        storyhost::seedSettingsDemo(h.host().state());
    }
    // The probe comes before opening the story: it is what makes the connection ready, and the
    // writer and visuals sections appear only then.
    finish(h.store().probe({.announced = true, .catchUp = true}));
    finish(h.store().open(QString::fromLatin1(storyhost::kSettingsDemoID)));
    QVERIFY(h.store().story());
    // All five taps carry the same virtual time, so they count as one quick series and reveal the
    // developer section before the sheet is built.
    for (int i = 0; i < 5; ++i)
        developer.registerTap(h.clock().now());
    StorySettingsView sheet(h.store(), &developer, *h.store().story());
    sheet.show();
    QTRY_VERIFY(h.store().narrator().catalog().isLoaded);
    QVERIFY(sheet.sections()->shownItems().contains(QStringLiteral("writer")));
    QVERIFY(sheet.sections()->shownItems().contains(QStringLiteral("visuals")));
    // An empty writer shows "current" chosen; the tabletop mode written otherwise shows off.
    QVERIFY(find<SelectChip>(&sheet, QStringLiteral("settings.writer.current"))->isOn());
    QVERIFY(!find<ToggleSwitch>(&sheet, QStringLiteral("settings.tabletop"))->isOn());
    QVERIFY(sheet.sections()->lengthPicker()->isCustom());
    QVERIFY(find(&sheet, QStringLiteral("settings.voice.character.character_mara")));
    // Two of the demo's characters must have no row. findChild is used here because it returns
    // null for a missing widget, which is the expected result.
    QVERIFY(!sheet.findChild<QWidget*>(QStringLiteral("settings.voice.character.character_registrar")));
    QVERIFY(!sheet.findChild<QWidget*>(QStringLiteral("settings.voice.character.character_blank")));
    DeveloperSection* panel = sheet.sections()->developerSection();
    QVERIFY(panel);
    // The turns are listed from the last to the first, so the newest stands at the top of the
    // panel.
    QCOMPARE(panel->shownTurnIDs(), (QStringList{"turn_3", "turn_2", "turn_1"}));
    QVERIFY(panel->findChild<QWidget*>(QStringLiteral("developer.variant.variant_2_2")));
    // A turn's closed summary already mentions its failures, so the count can be read without
    // opening the readout.
    QVERIFY(panel->turnReadout(QStringLiteral("turn_1"))->disclosure()->summary()->contains(QStringLiteral("1 failed")));
}

// The class with Q_OBJECT is declared in a source file and not in a header, so its generated moc
// code has to be included at the end, after the full declaration.
QTEST_MAIN(TestStorySettings)
#include "tst_storysettings.moc"
