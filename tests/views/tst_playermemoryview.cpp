// The player-memory editor as a reader uses it, against the stand-in host:
// loading, the switch, saving and clearing the draft, the limits, the guard
// on closing, and the fixed texts it shows.

#include "account/playermemoryview.h"
#include "caretblink.h"
#include "windowtesting.h"
#include "common/changedelsewhere.h"
#include "emberbutton.h"
#include "faults.h"
#include "hoststate.h"
#include "inklabel.h"
#include "laterrequest.h"
#include "smallcontrols.h"
#include "stories.h"
#include "pendingtask.h"
#include "storeharness.h"
#include "storyclientforwarder.h"
#include "storystore.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QTest>

using namespace storyhost;
using HostAPI::PlayerMemoryRecord;

namespace {

// Drives a PlayerMemoryView by the names of its controls, then checks two sides of each action:
// what the view shows and which requests on this route reached the host. The host is prepared
// first, by storing a record or by scripting, holding or dropping an answer; then the view is
// opened, texts are set and buttons pressed, and settle() waits until it is idle again. Record
// revisions tie the steps together: a save or a switch carries the revision last read, and a
// successful one comes back one higher.
const std::string kRoute = "/v1/player-memory";

// The editor in its dialog, as the account screen presents it, beside the
// store it keeps its recovery copy with.
struct Editor {
    // Declared first because the next two members are taken from it. The destructor deletes the
    // dialog in its body, before members are destroyed, so the view is gone while its store and
    // host still exist.
    testsupport::StoreHarness harness;
    StoryHost* host = &harness.host();
    VirtualClock& clock = harness.clock();
    // A QPointer turns null when its object is deleted, so a test may delete the dialog or the
    // view itself and the destructor then deletes a null pointer, which does nothing.
    QPointer<QDialog> dialog = new QDialog;
    QPointer<PlayerMemoryView> view;

    // `prepare` runs before the view is made, so the first read already meets the stored record or
    // the scripted failure. With `show` false nothing is shown or waited for: a test can hold the
    // first GET, show the dialog itself and look at the view in the middle of its load.
    explicit Editor(std::function<void(StoryHost&)> prepare = {}, bool show = true)
    {
        if (prepare)
            prepare(*host);
        auto* layout = new QVBoxLayout(dialog);
        view = new PlayerMemoryView(harness.store(), hostClient(), dialog);
        layout->addWidget(view);
        dialog->resize(600, 700);
        if (show) {
            dialog->show();
            QTRY_VERIFY(!view->isBusy());
        }
    }
    ~Editor() { delete dialog; }
    // A client of the stand-in host with the reader's key, made as the store makes its own.
    std::shared_ptr<StoryClientApi> hostClient()
    {
        // The client gets the harness's virtual clock, so its timing follows the same clock as the
        // rest of the test. Each call makes a new client, and two views in one test therefore do
        // not share one.
        StoryClient::Timing timing;
        timing.clock = &clock;
        return StoryClientForwarder::factory(timing)(harness.hostEndpoint(), QString::fromLatin1(kTestAccessKey));
    }
    template <class T = QWidget> T* find(const QString& name) { return testsupport::control<T>(dialog.data(), name); }
    // A control that does not exist counts as not shown. isVisibleTo asks about visibility
    // relative to the dialog, so the answer does not depend on whether the dialog itself is on
    // screen.
    bool shows(const QString& name) { return find(name) && find(name)->isVisibleTo(dialog); }
    void click(const QString& name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    // Takes the last part of the field's name, such as "about" for playerMemory.about, and
    // replaces the whole text at once, with no key events; the view learns of it through the
    // edit's change signals.
    void type(const QString& field, const QString& text)
    {
        find<QPlainTextEdit>(QStringLiteral("playerMemory.") + field)->setPlainText(text);
    }
    // Returns at once when the view is idle, so it waits only for work that has already begun.
    void settle() { QTRY_VERIFY(!view->isBusy()); }
    // The barrier before a claim that the editor sent nothing more.
    bool laterRequestAnswered() { return testsupport::laterHealthAnswered(harness.hostEndpoint()); }
    // Counts requests by arrival and not by success: a PUT whose connection the host drops is in
    // the list too, which the lost-answer test depends on.
    std::vector<Request> sent(const std::string& method)
    {
        std::vector<Request> out;
        for (const auto& r : host->requests())
            if (r.method == method && r.path == kRoute)
                out.push_back(r);
        return out;
    }
    // Needs at least one request of that method, since back() on an empty vector is undefined;
    // check the count first when in doubt.
    Json lastBody(const std::string& method) { return Json::parse(sent(method).back().body); }
    // The confirmation box is open while the test goes on running, so it can be found and pressed
    // here after the click that raised it has returned.
    void pressInBox(const QString& name)
    {
        QVERIFY(view->confirmation());
        QTest::mouseClick(view->confirmation()->findChild<QAbstractButton*>(name), Qt::LeftButton);
    }
};

// Replaces the reader's whole record while holding the host's lock, so a request being answered
// meanwhile cannot see half a change. The key is the one hostClient() signs in with; under another
// key the view would not read this record.
void storeRecord(StoryHost& host, Json record)
{
    auto guard = host.lock();
    host.state().playerMemories[kTestAccessKey] = std::move(record);
}

// The learned text is filled in every record, so a test that clears memory has something to remove
// in a field it did not set itself.
Json record(bool enabled, const std::string& preferences, long long revision)
{
    return Json{{"enabled", enabled}, {"preferences", preferences}, {"about", ""}, {"learned", "likes maps"},
                {"revision", revision}};
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestPlayerMemoryView : public QObject {
    Q_OBJECT
private slots:
    void loadsAndShowsTheRecord();
    void aFailedFirstReadShowsOnlyTheProblem();
    void progressLabels();
    void switchSendsTheSavedTextsWithTheNewFlag();
    void switchToTheShownValueSendsNothing();
    void aFailedSwitchNamesTheSavedFlag();
    void limits_data();
    void limits();
    void clearingSkipsTheLimitsAndSendsTheDraft();
    void saveWithoutChangesStillSends();
    void typingRemovesSavedButNotAProblem();
    void aRefusedSaveKeepsTheDraft();
    void doneAsksWhenDirty();
    void reloadAsksWhenDirty();
    void closeAndEscapeAreRefusedWhileDirty();
    void aSecondPressWhileBusyDoesNothing();
    void closingCancelsTheLoadQuietly();
    void aSaveWhoseAnswerWasLostIsMadeOnce_data();
    void aSaveWhoseAnswerWasLostIsMadeOnce();
    void memorySavedInAnotherWindowIsNotSavedOverUnseen_data();
    void memorySavedInAnotherWindowIsNotSavedOverUnseen();
    void unsavedTextsOutliveTheEditor_data();
    void unsavedTextsOutliveTheEditor();
    void aCaretBlinkRepaintsTheCaretAlone_data();
    void aCaretBlinkRepaintsTheCaretAlone();
};

void TestPlayerMemoryView::loadsAndShowsTheRecord()
{
    Editor e([](StoryHost& h) { storeRecord(h, record(true, "Slow burns", 3)); });
    QVERIFY(e.view->isLoaded());
    QCOMPARE(e.find<QPlainTextEdit>("playerMemory.preferences")->toPlainText(), QStringLiteral("Slow burns"));
    QCOMPARE(e.find<QPlainTextEdit>("playerMemory.learned")->accessibleName(), QStringLiteral("Learned preferences"));
    // Each field is labelled in the one label style of the app's fields.
    for (const char* field : {"preferences", "about", "learned"}) {
        auto* label = e.find<SectionLabel>(QStringLiteral("playerMemory.%1.label").arg(QLatin1String(field)));
        QVERIFY(label->accent() == Ink::muted);
        // The label shows the field's accessible name in capitals, so "Learned preferences" must
        // appear as "LEARNED PREFERENCES". The two are compared with each other, so a rename of
        // one alone fails.
        QCOMPARE(label->shownText(), e.find<QPlainTextEdit>(QStringLiteral("playerMemory.") + QLatin1String(field))
                                         ->accessibleName()
                                         .toUpper());
    }
    QVERIFY(e.find<QAbstractButton>("playerMemory.enabled")->isChecked());
    QVERIFY(!e.shows("playerMemory.unsaved"));
    // The toolbar's save button is enabled only for a changed draft, while playerMemory.save can
    // be pressed without changes, as saveWithoutChangesStillSends does.
    QVERIFY(!e.find<QAbstractButton>("playerMemory.saveToolbar")->isEnabled());
    QCOMPARE(e.view->savedMemory().revision, 3);
}

void TestPlayerMemoryView::aFailedFirstReadShowsOnlyTheProblem()
{
    // The host's own error words are made easy to recognise so that the loop over the labels below
    // can prove that none of them reached the screen.
    Editor e([](StoryHost& h) { h.script("GET", kRoute, Response::error(500, "boom", "Secret host words."), 1); });
    QVERIFY(!e.view->isLoaded());
    QCOMPARE(e.view->problem(), std::optional<QString>(QStringLiteral("Could not load player memory. Try again.")));
    QVERIFY(e.shows("playerMemory.reload"));
    QVERIFY(!e.shows("playerMemory.enabled"));
    QVERIFY(!e.shows("playerMemory.save"));
    for (QLabel* label : e.dialog->findChildren<QLabel*>())
        QVERIFY(!label->text().contains(QStringLiteral("Secret host words")));
    // An answer missing a key fails the same way.
    e.host->script("GET", kRoute, faults::rawBody(200, R"({"enabled":false})"), 1);
    // This reload gets the 200 answer that has only "enabled", and the view must stay unloaded.
    // That answer is scripted for one request, so the second reload below reaches the host's
    // normal answer and loads.
    e.click("playerMemory.reload");
    e.settle();
    QVERIFY(!e.view->isLoaded());
    e.click("playerMemory.reload");
    e.settle();
    QVERIFY(e.view->isLoaded());
    QVERIFY(!e.view->problem());
}

void TestPlayerMemoryView::progressLabels()
{
    Editor e({}, false);
    // The hold must be in place before the dialog is shown, or the load could finish before its
    // progress text is read.
    auto held = e.host->hold("GET", kRoute);
    e.dialog->show();
    QTRY_VERIFY(e.view->isBusy());
    QCOMPARE(e.find<QLabel>("playerMemory.progress")->text(), QStringLiteral("Loading memory\u2026"));
    QVERIFY(e.shows("playerMemory.progress"));
    held->release();
    e.settle();
    // Only the PUT is held. A save reads the memory first, and that GET must pass for the view to
    // get as far as sending.
    auto saving = e.host->hold("PUT", kRoute);
    e.click("playerMemory.save");
    QTRY_VERIFY(e.view->isBusy());
    QCOMPARE(e.find<QLabel>("playerMemory.progress")->text(), QStringLiteral("Saving\u2026"));
    saving->release();
    e.settle();
}

void TestPlayerMemoryView::switchSendsTheSavedTextsWithTheNewFlag()
{
    Editor e([](StoryHost& h) { storeRecord(h, record(false, "saved text", 4)); });
    e.type("preferences", QStringLiteral("typed text"));
    QVERIFY(e.shows("playerMemory.unsaved"));
    // The draft is unsaved at this point. The switch must send the texts last saved, not the ones
    // being typed, or flipping it would save a draft the reader never chose to save.
    e.find<QAbstractButton>("playerMemory.enabled")->click();
    e.settle();
    const Json body = e.lastBody("PUT");
    QCOMPARE(body["enabled"].get<bool>(), true);
    QCOMPARE(body["preferences"].get<std::string>(), std::string("saved text"));
    QCOMPARE(body["revision"].get<long long>(), 4);
    // After the answer the view holds both sides: the new flag and revision 5 from the host, and
    // the typed text still unsaved.
    QCOMPARE(e.view->memory().preferences, QStringLiteral("typed text"));
    QVERIFY(e.view->memory().enabled);
    QCOMPARE(e.view->memory().revision, 5);
    QVERIFY(e.view->isDirty());
    QVERIFY(e.shows("playerMemory.unsaved"));
    QCOMPARE(e.view->message(), QStringLiteral("Preference memory is on."));
    QVERIFY(e.find<QAbstractButton>("playerMemory.enabled")->isChecked());
}

void TestPlayerMemoryView::switchToTheShownValueSendsNothing()
{
    // With no record stored the switch starts off, so asking for false asks for what is already
    // shown.
    Editor e;
    {
        testsupport::Pending<void> same(e.view->switchTo(false));
        QVERIFY(same.waitUntilDone());
    }
    QVERIFY(e.sent("PUT").empty());
}

void TestPlayerMemoryView::aFailedSwitchNamesTheSavedFlag()
{
    Editor e([](StoryHost& h) { storeRecord(h, record(true, "", 2)); });
    e.host->script("PUT", kRoute, Response::error(500, "boom", "No."), 1);
    auto* toggle = e.find<QAbstractButton>("playerMemory.enabled");
    toggle->click();
    // Checked before settle() on purpose: the click alone must not flip the switch, which keeps
    // showing the saved flag while the request is under way.
    QVERIFY(toggle->isChecked());
    e.settle();
    // The word "on" comes from the flag still saved, which is true here, and not from the value
    // the reader asked for.
    QCOMPARE(e.view->problem(), std::optional<QString>(QStringLiteral(
                                    "Could not change the switch. Preference memory is still on. Reload and try again.")));
    QVERIFY(toggle->isChecked());
    QVERIFY(e.view->savedMemory().enabled);
}

void TestPlayerMemoryView::limits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sent");
    // Three emoji joined by two zero-width joiners make one visible character, but five code
    // points and eight UTF-16 units. Repeated 6,000 times that is 48,000 units, so the row passes
    // only if the limit counts characters as a reader sees them.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // The limit itself is accepted and one more is refused: 6,000 for preferences and learned,
    // 12,000 for about.
    QTest::newRow("preferences at 6,000") << "preferences" << QString(6000, QLatin1Char('a')) << true;
    QTest::newRow("preferences at 6,001") << "preferences" << QString(6001, QLatin1Char('a')) << false;
    QTest::newRow("learned at 6,001") << "learned" << QString(6001, QLatin1Char('a')) << false;
    QTest::newRow("about at 12,000") << "about" << QString(12000, QLatin1Char('a')) << true;
    QTest::newRow("about at 12,001") << "about" << QString(12001, QLatin1Char('a')) << false;
    QTest::newRow("emoji count once") << "preferences" << family.repeated(6000) << true;
    // 5,999 letters, a line break and a space make 6,001. Trimming the text before counting would
    // give 5,999 and let it through.
    QTest::newRow("spaces and line breaks count") << "preferences" << QString(5999, QLatin1Char('a')) + "\n " << false;
}

void TestPlayerMemoryView::limits()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, sent);
    Editor e;
    e.type(field, text);
    e.click("playerMemory.save");
    e.settle();
    // A count of zero proves something only once a later request has been answered; without this
    // wait a PUT still on its way would be missed.
    QVERIFY(e.laterRequestAnswered());
    QCOMPARE(e.sent("PUT").size(), size_t(sent ? 1 : 0));
    if (sent) {
        QCOMPARE(QString::fromStdString(e.lastBody("PUT")[field.toStdString()].get<std::string>()), text);
        QCOMPARE(e.view->message(), QStringLiteral("Saved."));
    } else {
        QCOMPARE(e.view->problem(),
                 std::optional<QString>(QStringLiteral("Keep preferences and learned memory under 6,000 characters "
                                                       "each, and personal context under 12,000.")));
    }
}

void TestPlayerMemoryView::clearingSkipsTheLimitsAndSendsTheDraft()
{
    Editor e([](StoryHost& h) { storeRecord(h, record(true, "old", 7)); });
    // 7,000 characters are over the limit of 6,000, so a save would be refused here. Clearing has
    // to work all the same, and the DELETE below carries the whole draft with revision 7.
    e.type("learned", QString(7000, QLatin1Char('l')));
    e.click("playerMemory.clear");
    e.pressInBox(QStringLiteral("playerMemory.clearConfirm"));
    e.settle();
    QCOMPARE(e.sent("DELETE").size(), size_t(1));
    const Json body = e.lastBody("DELETE");
    QCOMPARE(body["learned"].get<std::string>().size(), size_t(7000));
    QCOMPARE(body["revision"].get<long long>(), 7);
    QCOMPARE(e.view->message(), QStringLiteral("Memory cleared and switched off."));
    QVERIFY(!e.view->isDirty());
    QVERIFY(e.view->memory().learned.isEmpty());
    QVERIFY(!e.find<QAbstractButton>("playerMemory.enabled")->isChecked());
}

void TestPlayerMemoryView::saveWithoutChangesStillSends()
{
    Editor e;
    QVERIFY(!e.find<QAbstractButton>("playerMemory.saveToolbar")->isEnabled());
    e.click("playerMemory.save");
    e.settle();
    QCOMPARE(e.sent("PUT").size(), size_t(1));
    // The new record starts one revision lower, so 2 shows that the host took the unchanged texts
    // as a save of their own.
    QCOMPARE(e.view->savedMemory().revision, 2);
}

void TestPlayerMemoryView::typingRemovesSavedButNotAProblem()
{
    Editor e;
    e.type("about", QStringLiteral("x"));
    e.click("playerMemory.saveToolbar");
    e.settle();
    QVERIFY(e.shows("playerMemory.status"));
    e.type("about", QStringLiteral("xy"));
    QVERIFY(!e.shows("playerMemory.status"));
    e.type("about", QString(12001, QLatin1Char('z')));
    e.click("playerMemory.save");
    // No settle() is needed: texts over the limit are refused before anything is sent, so the
    // problem is there as soon as the click returns.
    QVERIFY(e.view->problem());
    e.type("about", QStringLiteral("short"));
    // The text is within the limit again, yet the problem stays. An edit hides only the "Saved."
    // status.
    QVERIFY(e.view->problem());
    QVERIFY(e.shows("playerMemory.problem"));
}

void TestPlayerMemoryView::aRefusedSaveKeepsTheDraft()
{
    Editor e;
    // Refused for a change the read before the save did not see yet.
    e.host->script("PUT", kRoute, Response::error(409, "revision_conflict", "Changed elsewhere."), 1);
    e.type("preferences", QStringLiteral("mine"));
    e.click("playerMemory.save");
    e.settle();
    // The whole text is compared, so the host's own "Changed elsewhere." cannot have been added to
    // it.
    QCOMPARE(e.view->problem(), std::optional<QString>(QStringLiteral(
                                    "Could not save. Your draft is still here. If memory changed elsewhere, reload "
                                    "before saving.")));
    QCOMPARE(e.view->memory().preferences, QStringLiteral("mine"));
    QVERIFY(e.shows("playerMemory.unsaved"));
}

void TestPlayerMemoryView::doneAsksWhenDirty()
{
    Editor e;
    e.type("preferences", QStringLiteral("draft"));
    e.click("playerMemory.done");
    QVERIFY(e.view->confirmation());
    QCOMPARE(e.view->confirmation()->text(), QStringLiteral("Discard unsaved preferences?"));
    QCOMPARE(e.view->confirmation()->textFormat(), Qt::PlainText);
    e.pressInBox(QStringLiteral("playerMemory.keepEditing"));
    QVERIFY(e.dialog->isVisible());
    QCOMPARE(e.view->memory().preferences, QStringLiteral("draft"));
    // The closed box goes away only once events are processed. Wait for it, so that the
    // confirmation found after the next press is a new one.
    QTRY_VERIFY(!e.view->confirmation());
    e.click("playerMemory.done");
    e.pressInBox(QStringLiteral("playerMemory.discard"));
    QTRY_VERIFY(!e.dialog->isVisible());
    QVERIFY(e.sent("PUT").empty());

    // Clean: Done closes at once.
    Editor clean;
    clean.click("playerMemory.done");
    QVERIFY(!clean.dialog->isVisible());
}

void TestPlayerMemoryView::reloadAsksWhenDirty()
{
    Editor e;
    e.host->script("PUT", kRoute, Response::error(500, "boom", "No."), 1);
    e.type("preferences", QStringLiteral("draft"));
    e.click("playerMemory.save");
    e.settle();
    // Stored after the failed save, not before it. A save reads the memory first and would have
    // found this text then, which would test the notice about a change elsewhere instead of the
    // reload.
    storeRecord(*e.host, record(true, "from elsewhere", 6));
    e.click("playerMemory.reload");
    QVERIFY(e.view->confirmation());
    e.pressInBox(QStringLiteral("playerMemory.discard"));
    e.settle();
    QCOMPARE(e.view->memory().preferences, QStringLiteral("from elsewhere"));
    QCOMPARE(e.find<QPlainTextEdit>("playerMemory.preferences")->toPlainText(), QStringLiteral("from elsewhere"));
    QVERIFY(!e.view->isDirty());
    QVERIFY(e.dialog->isVisible());
}

void TestPlayerMemoryView::closeAndEscapeAreRefusedWhileDirty()
{
    Editor e;
    e.type("preferences", QStringLiteral("draft"));
    e.dialog->close();
    QVERIFY(e.dialog->isVisible());
    // Escape reaches QDialog::reject without a close event, so it is a second way out that needs
    // its own check beside close().
    QTest::keyClick(e.dialog, Qt::Key_Escape);
    QVERIFY(e.dialog->isVisible());
    // The loaded text was empty, so emptying the field makes the draft equal to it again. Dirty
    // means different from the saved memory, not touched since loading.
    e.type("preferences", QString());
    QVERIFY(!e.view->isDirty());
    QTest::keyClick(e.dialog, Qt::Key_Escape);
    QVERIFY(!e.dialog->isVisible());
}

void TestPlayerMemoryView::aSecondPressWhileBusyDoesNothing()
{
    Editor e;
    auto held = e.host->hold("PUT", kRoute);
    e.click("playerMemory.save");
    QTRY_VERIFY(e.view->isBusy());
    // Called directly while the first PUT is held. It must finish before the release below, which
    // shows that a second save is dropped and not queued behind the first.
    testsupport::Pending<void> second(e.view->save(false));
    QVERIFY(second.waitUntilDone());
    // Nothing was typed, so the refusal to close here comes from the running save alone and not
    // from the guard on unsaved texts.
    e.view->done();
    QVERIFY(e.dialog->isVisible());
    e.dialog->close();
    QVERIFY(e.dialog->isVisible());
    held->release();
    e.settle();
    QVERIFY(e.laterRequestAnswered());
    QCOMPARE(e.sent("PUT").size(), size_t(1));
}

void TestPlayerMemoryView::closingCancelsTheLoadQuietly()
{
    Editor e({}, false);
    auto held = e.host->hold("GET", kRoute);
    e.dialog->show();
    QTRY_VERIFY(e.view->isBusy());
    // The held GET makes sure that the view dies in the middle of its load. The answer is released
    // only afterwards, and waiting for an idle host gives it time to arrive with no view left.
    delete e.dialog;
    held->release();
    QVERIFY(testsupport::hostIdle(e.harness.hostEndpoint(), &e.clock));
    QVERIFY(!e.dialog);
}

void TestPlayerMemoryView::unsavedTextsOutliveTheEditor_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("closed unsaved") << QStringLiteral("closed");
    QTest::newRow("saved elsewhere meanwhile") << QStringLiteral("elsewhere");
    QTest::newRow("discarded") << QStringLiteral("discarded");
    QTest::newRow("saved") << QStringLiteral("saved");
}

// What the reader typed and did not save outlives the editor for the same
// reader: the next editor shows it over the memory it reads, unsaved, with
// the memory beside it when it was saved elsewhere meanwhile. Discarded or
// saved, nothing comes back.
void TestPlayerMemoryView::unsavedTextsOutliveTheEditor()
{
    QFETCH(QString, ending);
    Editor e([](StoryHost& h) { storeRecord(h, record(true, "Slow burns", 3)); });
    // What is typed is kept for one reader, so the store must know the reader's key before the
    // first edit.
    QTRY_VERIFY(e.harness.store().accessKeyKnown());
    e.type("preferences", QStringLiteral("Long letters"));
    if (ending == QStringLiteral("discarded")) {
        e.click("playerMemory.done");
        e.pressInBox(QStringLiteral("playerMemory.discard"));
        QTRY_VERIFY(!e.dialog->isVisible());
    } else if (ending == QStringLiteral("saved")) {
        e.click("playerMemory.save");
        e.settle();
        QVERIFY(!e.view->isDirty());
    }
    // Deleting the view goes round the guard that would keep a dirty dialog open. For the
    // "elsewhere" row the host's record changes only after this, when no editor is there to
    // notice.
    delete e.view;
    if (ending == QStringLiteral("elsewhere"))
        storeRecord(*e.host, record(true, "Short chapters", 4));

    QDialog again;
    auto* layout = new QVBoxLayout(&again);
    // The new view shares only the store and the host with the old one, so any draft it shows must
    // have come back through the store.
    auto* next = new PlayerMemoryView(e.harness.store(), e.hostClient(), &again);
    layout->addWidget(next);
    again.show();
    QTRY_VERIFY(next->isLoaded() && !next->isBusy());
    const bool kept = ending == QStringLiteral("closed") || ending == QStringLiteral("elsewhere");
    const QString shown = again.findChild<QPlainTextEdit*>(QStringLiteral("playerMemory.preferences"))->toPlainText();
    // "closed" and "elsewhere" show the draft as unsaved, "saved" shows the same words as clean
    // memory, and "discarded" shows the host's "Slow burns".
    QCOMPARE(shown, kept || ending == QStringLiteral("saved") ? QStringLiteral("Long letters") : QStringLiteral("Slow burns"));
    QCOMPARE(next->isDirty(), kept);
    QCOMPARE(next->changedElsewhere()->other().has_value(), ending == QStringLiteral("elsewhere"));
    if (ending == QStringLiteral("elsewhere"))
        QVERIFY(next->changedElsewhere()->other()->contains(QStringLiteral("Short chapters")));
    QCOMPARE(e.sent("PUT").size(), size_t(ending == QStringLiteral("saved") ? 1 : 0));
}

void TestPlayerMemoryView::aSaveWhoseAnswerWasLostIsMadeOnce_data()
{
    QTest::addColumn<bool>("appliedFirst");
    QTest::newRow("applied before the answer was lost") << true;
    QTest::newRow("found by the next Save") << false;
}

// A save whose answer never came: once the memory read again holds the
// draft, it is the reader's save, shown as saved and never sent again,
// whether the read after the lost answer finds it or the next Save does.
void TestPlayerMemoryView::aSaveWhoseAnswerWasLostIsMadeOnce()
{
    QFETCH(bool, appliedFirst);
    Editor e([](StoryHost& h) { storeRecord(h, record(true, "Slow burns", 3)); });
    // Does by hand what the host does for a successful save: it puts in the draft's text and
    // raises the revision, here from 3 to 4.
    const auto apply = [host = e.host] {
        auto guard = host->lock();
        Json& held = host->state().playerMemories[kTestAccessKey];
        held["preferences"] = "Long letters";
        held["revision"] = held["revision"].get<long long>() + 1;
    };
    // In this row the PUT changes the memory on arrival and then loses its connection, so the read
    // that follows already finds the draft. In the other row the PUT changes nothing, and the
    // first attempt ends with a problem.
    if (appliedFirst)
        e.host->onArrival("PUT", kRoute, [apply](const Request&) { apply(); });
    e.host->script("PUT", kRoute, faults::dropConnection(), 1);
    e.type("preferences", QStringLiteral("Long letters"));
    e.click("playerMemory.save");
    e.settle();
    e.host->clearArrivalChecks();
    if (!appliedFirst) {
        QCOMPARE(e.view->problem(), std::optional<QString>(QStringLiteral(
                                        "Could not save. Your draft is still here. If memory changed elsewhere, "
                                        "reload before saving.")));
        QVERIFY(e.view->isDirty());
        // The save now takes effect late, between the two presses. The second press reads the
        // memory, finds the draft there and reports "Saved." without another PUT.
        apply();
        e.click("playerMemory.save");
        e.settle();
    }
    QVERIFY(!e.view->problem());
    QVERIFY(!e.view->isDirty());
    QCOMPARE(e.find<InkLabel>("playerMemory.status")->text(), QStringLiteral("Saved."));
    QVERIFY(!e.view->changedElsewhere()->other());
    QVERIFY(e.laterRequestAnswered());
    // One PUT in both rows: the dropped one. A second would mean the save was made twice.
    QCOMPARE(e.sent("PUT").size(), size_t(1));
}

void TestPlayerMemoryView::memorySavedInAnotherWindowIsNotSavedOverUnseen_data()
{
    QTest::addColumn<bool>("keepsDraft");
    QTest::newRow("keep my draft") << true;
    QTest::newRow("use the other memory") << false;
}

// The same memory open in two windows: the later Save reads the memory
// first, saves nothing over the other window's text and shows it beside the
// draft; the reader keeps their draft (a second Save) or takes the other.
void TestPlayerMemoryView::memorySavedInAnotherWindowIsNotSavedOverUnseen()
{
    QFETCH(bool, keepsDraft);
    // Both windows load revision 3. The other one saves first, so this view's draft rests on a
    // revision the host has moved past.
    Editor e([](StoryHost& h) { storeRecord(h, record(true, "Slow burns", 3)); });
    QDialog otherDialog;
    auto* layout = new QVBoxLayout(&otherDialog);
    auto* theirs = new PlayerMemoryView(e.harness.store(), e.hostClient(), &otherDialog);
    layout->addWidget(theirs);
    otherDialog.show();
    QTRY_VERIFY(theirs->isLoaded() && !theirs->isBusy());
    otherDialog.findChild<QPlainTextEdit*>(QStringLiteral("playerMemory.preferences"))->setPlainText(QStringLiteral("Short chapters"));
    QTest::mouseClick(otherDialog.findChild<QAbstractButton*>(QStringLiteral("playerMemory.save")), Qt::LeftButton);
    QTRY_VERIFY(!theirs->isBusy() && !theirs->isDirty());
    QCOMPARE(e.sent("PUT").size(), size_t(1));

    e.type("preferences", QStringLiteral("Long letters"));
    e.click("playerMemory.save");
    e.settle();
    QVERIFY(e.view->changedElsewhere()->other().has_value());
    QVERIFY(e.view->changedElsewhere()->other()->contains(QStringLiteral("Short chapters")));
    QCOMPARE(e.find<QPlainTextEdit>("playerMemory.preferences")->toPlainText(), QStringLiteral("Long letters"));
    // Still the other window's PUT alone: this Save stopped after its read. That the field keeps
    // "Long letters" shows the draft was not replaced either.
    QCOMPARE(e.sent("PUT").size(), size_t(1));
    QVERIFY(e.view->isDirty());

    if (!keepsDraft) {
        // Taking the other memory puts its text in the field and leaves the view clean, because
        // the draft now equals what the host holds.
        QTest::mouseClick(e.view->changedElsewhere()->takeButton(), Qt::LeftButton);
        QCOMPARE(e.find<QPlainTextEdit>("playerMemory.preferences")->toPlainText(), QStringLiteral("Short chapters"));
        QVERIFY(!e.view->isDirty());
        return;
    }
    // The reader has now seen the other text, so pressing Save again counts as the decision to
    // keep the draft, and this time it is sent.
    e.click("playerMemory.save");
    e.settle();
    QTRY_COMPARE(e.sent("PUT").size(), size_t(2));
    QCOMPARE(e.lastBody("PUT")["preferences"].get<std::string>(), std::string("Long letters"));
    QVERIFY(!e.view->isDirty());
    QVERIFY(!e.view->changedElsewhere()->other());
}

// A blink of the caret in one of the three texts redraws the caret and
// nothing of the editor around it.
void TestPlayerMemoryView::aCaretBlinkRepaintsTheCaretAlone_data()
{
    QTest::addColumn<QString>("field");
    for (const char* field : {"preferences", "about", "learned"})
        QTest::newRow(field) << QString::fromLatin1(field);
}

void TestPlayerMemoryView::aCaretBlinkRepaintsTheCaretAlone()
{
    QFETCH(QString, field);
    Editor e([](StoryHost& h) { storeRecord(h, record(true, "Slow burns", 3)); });
    e.dialog->activateWindow();
    // A caret blinks only in a focused field of an active window, so both are waited for;
    // otherwise there would be no blink to record.
    QVERIFY(QTest::qWaitForWindowActive(e.dialog));
    auto* edit = e.find<QPlainTextEdit>(QStringLiteral("playerMemory.") + field);
    edit->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    QHash<QWidget*, QRegion> painted;
    QVERIFY(testsupport::paintsOfABlink(e.dialog, edit, painted));
    // An empty string means that the caret alone was painted. On failure the message adds the
    // widgets that were painted, to show where the extra drawing came from.
    const QString whyNot = testsupport::caretAloneOrWhyNot(edit, painted);
    QVERIFY2(whyNot.isEmpty(), qPrintable(whyNot + QStringLiteral(" (all painted: ") +
                                          testsupport::PaintTally::namesOf(painted) + u')'));
}

// The widgets need the application object this macro makes. The moc file is included after it
// because the test class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestPlayerMemoryView)
#include "tst_playermemoryview.moc"
