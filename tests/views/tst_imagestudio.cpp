// The image studio and its parts: the words for shot kinds, runners and
// workflows; one image job row; the frequency, runner and style controls; and
// the studio against the stand-in host.

#include "emptystate.h"
#include "imagestesting.h"

#include "disclosure.h"
#include "emberbutton.h"
#include "glyphbutton.h"
#include "heardwords.h"
#include "inkfield.h"
#include "inklabel.h"
#include "media/imagefrequencypicker.h"
#include "media/imagejobrow.h"
#include "media/imagerunnerpicker.h"
#include "media/imagestudioview.h"
#include "media/imagestylefield.h"
#include "bipolarslider.h"
#include "contrast.h"
#include "selectchip.h"
#include "settingrow.h"
#include "theme.h"
#include "toggleswitch.h"
#include "reading/readerview.h"
#include "root/readerpowersholder.h"
#include "tint.h"

#include <QDialog>
#include <QImage>

#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace imagestesting;
using Domain::ImageProvider;
using Domain::ShotKind;

namespace {

Domain::ImageJob job(const std::string& status, const std::string& kind = "portrait", int progress = 0,
                     int attempt = 1)
{
    return record<Domain::ImageJob>(storyhost::imageJobFixture("j", "s1", status, kind, progress, attempt));
}

// The tests lean on the order of this fixture: workflows 0, 1 and 3 are read by position, and four
// workflows in all are expected. A workflow added or moved in the fixture changes those numbers.
HostAPI::ImageCapabilitiesResponse fixtureCapabilities()
{
    return record<HostAPI::ImageCapabilitiesResponse>(storyhost::imageCapabilitiesFixture());
}

// Reads a pill by the words a screen reader gets. No pill at all reads as an empty string, so the
// tables can write "" for a row that must not have one.
QString pillText(StatusPill* pill)
{
    return pill ? pill->accessibleName() : QString();
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot with a partner ending in _data
// runs once for each row of that table. Tests build their own window or host, so none depends on
// what another left behind. The one thing shared is the application's theme, which the last test
// saves and puts back.
class TestImageStudio : public QObject {
    Q_OBJECT

private slots:
    // ---- Words ----
    void shotKindLabelsAndRunnerNames();
    void kindSummaryKeepsRecognisedKindsInOrder();

    // ---- Job row ----
    void jobRowFollowsTheStatus_data();
    void jobRowFollowsTheStatus();
    void jobRowParts();
    void jobRowButtonsCallTheirActions();

    // ---- Settings controls ----
    void providerRowTable_data();
    void providerRowTable();
    void runnerPickerOffersWorkflows();
    void theChosenRunnerWearsTheChipsLook_data();
    void theChosenRunnerWearsTheChipsLook();
    void runnerPickerReportsEveryClickAndIsInertWhileBusy();
    void frequencyPickerResendsAndIsInertWhileBusy();
    void styleFieldIsSeededOnceAndSendsTheTrimmedLook();

    // ---- Studio ----
    void openingAsksAsTheConnectionAllows_data();
    void openingAsksAsTheConnectionAllows();
    void notReadyDisablesEveryControl();
    void settingsChangesSendOneBodyEach();
    void directorButtonAndResultLine();
    void aProblemIsHeardOnceInItsWords();
    void queueShowsTheStoreListReversedAndFollowsIt();
    void cancelAndRetryReachTheHostAndRowsKeepTheirPlace();
    void revealingTheDeveloperToolsShowsTheRunnerPicker();
    void closingLetsAChangeInFlightLand();
    void theReadingScreenOpensTheStudio();
};

void TestImageStudio::shotKindLabelsAndRunnerNames()
{
    const QList<std::pair<ShotKind, QString>> labels = {
        {ShotKind::sheet, "character sheet"}, {ShotKind::portrait, "portrait"}, {ShotKind::profile, "profile"},
        {ShotKind::scene, "scene"},           {ShotKind::duo, "two characters"}, {ShotKind::action, "action"},
        {ShotKind::lowLight, "low light"},    {ShotKind::environment, "environment"},
        {ShotKind::fullBody, "full body"},    {ShotKind::upscale, "upscale"}};
    // The words are compared exactly, because they also turn up in job titles and workflow
    // summaries: "two characters" is the title expected of a duo job further down.
    for (const auto& [kind, words] : labels)
        QCOMPARE(Domain::label(kind), words);
    // The names stand in the order of ImageRunnerPicker::runners and are matched by position, so
    // this fixes the order of the runners as well as their names. The loop's limit of 6 is written
    // by hand; a runner added to the array needs a name here and a higher limit.
    const QStringList names = {"Auto", "ComfyUI", "Codex", "Grok Imagine", "OpenRouter", "OpenAI"};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(Domain::builtInName(ImageRunnerPicker::runners[i]), names[i]);
}

void TestImageStudio::kindSummaryKeepsRecognisedKindsInOrder()
{
    // The summary joins the labels of the kinds it recognises with a comma, in the order the
    // workflow lists them, so kinds reach the user as words and not as the host's raw values.
    const HostAPI::ImageCapabilitiesResponse capabilities = fixtureCapabilities();
    QCOMPARE(capabilities.workflows[0].kindSummary(), QStringLiteral("portrait, full body"));
    QCOMPARE(capabilities.workflows[1].kindSummary(), QStringLiteral("scene, low light"));
    // Nothing recognised: the note stands in, and may be empty.
    QCOMPARE(capabilities.workflows[3].kindSummary(), QStringLiteral("Only for experiments."));
    // Kinds are matched letter for letter: a capital in "Portrait" and a space before "scene" are
    // each enough to go unrecognised. With no kind left and no note set, the summary is empty.
    HostAPI::ImageWorkflowInfo bare;
    bare.shotKinds = {"Portrait", " scene"};
    QCOMPARE(bare.kindSummary(), QString());
}

// For each status: the pill's word, whether the pill shows work going on, and which of the two
// buttons is offered. Cancel goes with jobs that may still run and retry with those that ended
// without a picture, so no row has both.
void TestImageStudio::jobRowFollowsTheStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("working");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("retry");
    QTest::newRow("queued") << "queued" << "queued" << false << true << false;
    QTest::newRow("running") << "running" << "running" << true << true << false;
    QTest::newRow("complete") << "complete" << "done" << false << false << false;
    QTest::newRow("failed") << "failed" << "failed" << false << false << true;
    QTest::newRow("cancelled") << "cancelled" << "cancelled" << false << false << true;
    // A status this build doesn't know is treated as queued: the same word, no working sign, and
    // cancel still on offer. A newer host can therefore send a new status without the row going
    // blank or losing its way out.
    QTest::newRow("unknown") << "melting" << "queued" << false << true << false;
}

void TestImageStudio::jobRowFollowsTheStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, word);
    QFETCH(bool, working);
    QFETCH(bool, cancel);
    QFETCH(bool, retry);
    const Domain::ImageJob j = job(status.toStdString());
    // The look is checked first on the plain function and then on the widget below, so a failure
    // tells whether the mapping is wrong or the row doesn't follow it.
    const JobRow::StatusLook look = JobRow::status(j.status);
    QCOMPARE(look.word, word);
    QCOMPARE(look.working, working);
    // Only three statuses have a colour of their own. Queued, cancelled and the unknown "melting"
    // all fall through to the muted ink.
    const AdaptiveColor tint = status == "running"    ? Tint::info
                               : status == "complete" ? Tint::success
                               : status == "failed"   ? Tint::danger
                                                      : Ink::muted;
    QVERIFY(look.tint == tint);

    // The window has to be shown before the buttons are asked about: isVisible() is false for any
    // child of a hidden window, so every "not visible" check would pass without proving anything.
    QWidget window;
    auto* row = new ImageJobRow(j, {}, {}, &window);
    window.show();
    QCOMPARE(row->objectName(), QStringLiteral("images.job.j"));
    QCOMPARE(pillText(row->pill()), word);
    QCOMPARE(row->pill()->isWorking(), working);
    QCOMPARE(row->cancelButton()->isVisible(), cancel);
    QCOMPARE(row->retryButton()->isVisible(), retry);
    QCOMPARE(row->cancelButton()->accessibleName(), QStringLiteral("Cancel this shot"));
    QCOMPARE(row->retryButton()->accessibleName(), QStringLiteral("Retry this shot"));
}

void TestImageStudio::jobRowParts()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // These three part the two conditions for the progress bar: running at 0, running at 1, and
    // queued at 40. The last one shows that progress alone is not enough; the job must also be
    // running.
    auto* running0 = new ImageJobRow(job("running", "portrait", 0), {}, {}, &window);
    auto* running1 = new ImageJobRow(job("running", "portrait", 1), {}, {}, &window);
    auto* queued = new ImageJobRow(job("queued", "portrait", 40), {}, {}, &window);
    auto* second = new ImageJobRow(job("failed", "duo", 0, 2), {}, {}, &window);
    auto* scene = new ImageJobRow(job("queued", "scene"), {}, {}, &window);
    // A job with nothing to tell: an empty kind, no provider key and an empty workflow. It proves
    // that missing parts are left out of the detail line, not shown as blanks, and that the title
    // falls back to "shot".
    Json bare = storyhost::imageJobFixture("k", "s1", "queued", "");
    bare.erase("provider");
    bare["workflow"] = "";
    auto* kindless = new ImageJobRow(record<Domain::ImageJob>(bare), {}, {}, &window);
    for (QWidget* w : {static_cast<QWidget*>(running0), static_cast<QWidget*>(running1), static_cast<QWidget*>(queued),
                       static_cast<QWidget*>(second), static_cast<QWidget*>(scene), static_cast<QWidget*>(kindless)})
        layout->addWidget(w);
    window.show();

    // The bar shows only while running above 0; 1 % shows it.
    QVERIFY(!running0->progressBar()->isVisible());
    QVERIFY(running1->progressBar()->isVisible());
    QVERIFY(!queued->progressBar()->isVisible());
    QCOMPARE(running1->progressBar()->accessibleName(), QStringLiteral("Progress"));
    // The description speaks the job's own number as a percentage, so progress is a whole number
    // out of 100 and not a fraction: 1 is read as "1 percent".
    QCOMPARE(running1->progressBar()->accessibleDescription(), QStringLiteral("1 percent"));

    // Detail: the built-in runner name (never the host's), workflow, attempt from 2.
    QCOMPARE(running0->detailTexts(), QStringList({"ComfyUI", "portrait-studio"}));
    // The second attempt adds a third part, while running0 above, on its first attempt, has only
    // the runner and the workflow.
    QCOMPARE(second->detailTexts(), QStringList({"ComfyUI", "portrait-studio", "attempt 2"}));
    QCOMPARE(kindless->detailTexts(), QStringList());

    // Titles, error line, prompt.
    QCOMPARE(second->titleText(), QStringLiteral("two characters"));
    QCOMPARE(kindless->titleText(), QStringLiteral("shot"));
    QVERIFY(second->errorLabel()->isVisible());
    QCOMPARE(second->errorLabel()->text(), QStringLiteral("rate limit: The runner asked us to slow down."));
    QVERIFY(!queued->errorLabel()->isVisible());
    // The error line is the category's words, then a colon and the detail if there is one. Without
    // the detail only "rate limit" is left, with no colon hanging after it.
    Domain::ImageJob noDetail = job("failed");
    noDetail.errorDetail.clear();
    QCOMPARE(JobRow::errorLine(noDetail).value_or(QString()), QStringLiteral("rate limit"));
    // The category decides whether there is an error line at all. A detail without a category
    // gives no line, so the host's sentence never stands alone.
    Domain::ImageJob detailOnly = job("failed");
    detailOnly.errorCategory.reset();
    QVERIFY(!JobRow::errorLine(detailOnly));
    // prompt() is null for a job without a prompt, so callers have to check it before they use it.
    // When there is a prompt it starts closed.
    QVERIFY(running0->prompt());
    QVERIFY(!running0->prompt()->isOpen());
    QVERIFY(!scene->prompt()); // the scene fixture has no prompt

    // A replaced job redraws in place and the prompt keeps its open state.
    click(running0->prompt()->header());
    QVERIFY(running0->prompt()->isOpen());
    // The new job has the same id, a new status and progress 100. The row must update the parts it
    // has and not build them again: a rebuilt prompt would come back closed and fold up under the
    // reader at each poll.
    running0->setJob(job("complete", "portrait", 100));
    QCOMPARE(pillText(running0->pill()), QStringLiteral("done"));
    QVERIFY(!running0->cancelButton()->isVisible() && !running0->retryButton()->isVisible());
    QVERIFY(running0->prompt()->isOpen());
}

void TestImageStudio::jobRowButtonsCallTheirActions()
{
    // The counters are declared before the window because the rows' actions hold references to
    // them. Locals are destroyed in reverse order, so the rows go first.
    int cancels = 0, retries = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* queued = new ImageJobRow(job("queued"), [&] { ++cancels; }, [&] { ++retries; }, &window);
    auto* failed = new ImageJobRow(job("failed"), [&] { ++cancels; }, [&] { ++retries; }, &window);
    layout->addWidget(queued);
    layout->addWidget(failed);
    window.show();
    // Two clicks must give two calls. The row doesn't disable or hide its button after a click; it
    // changes only when it is given a new job.
    click(queued->cancelButton());
    click(queued->cancelButton());
    click(failed->retryButton());
    QCOMPARE(cancels, 2);
    QCOMPARE(retries, 1);
}

// A runner travels as an int and is cast back in the test. The status travels as JSON text, where
// an empty string means the host said nothing about this runner, which is not the same as saying
// it is unavailable. "shown" is what the eye reads and "spoken" what a screen reader hears; they
// can differ.
void TestImageStudio::providerRowTable_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("statusJson");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("reason");
    const int autoRunner = int(ImageProvider::auto_), comfy = int(ImageProvider::comfy),
              codex = int(ImageProvider::codex);
    // Auto is a choice left to the host, so its availability is passed over: although the status
    // says unavailable with the reason "down", the row stays enabled and shows neither a pill nor
    // the reason.
    QTest::newRow("auto unavailable") << autoRunner << R"({"id":"auto","name":"","available":false,"reason":"down"})"
                                      << false << "Auto" << "Auto" << "" << true << "";
    // The host's name for a runner replaces the shown name only. The spoken name stays the
    // built-in "Auto", whatever the host calls it.
    QTest::newRow("auto named") << autoRunner << R"({"name":"House","available":true})" << false << "House" << "Auto"
                                << "" << true << "";
    // Being busy is the one thing in this table that disables Auto.
    QTest::newRow("auto busy") << autoRunner << "" << true << "Auto" << "Auto" << "" << false << "";
    // A runner without a status can still be chosen. The row admits that it doesn't know, in the
    // pill and in the spoken words, and doesn't block the user on a guess.
    QTest::newRow("no status") << comfy << "" << false << "ComfyUI" << "ComfyUI, availability unknown" << "unknown"
                               << true << "";
    QTest::newRow("available, other name") << comfy << R"({"id":"comfy","name":"Comfy box","available":true})"
                                           << false << "Comfy box" << "ComfyUI" << "" << true << "";
    // An unavailable runner is disabled. An empty name falls back to the built-in one, and an
    // empty reason adds neither a label nor a trailing comma to the spoken words.
    QTest::newRow("unavailable, no reason") << codex << R"({"id":"codex","name":"","available":false,"reason":""})"
                                            << false << "Codex" << "Codex, unavailable" << "unavailable" << false
                                            << "";
    // The reason appears twice: in a label of its own for the eye, and as the last part of the
    // spoken name, since a disabled row still has to explain itself to someone who can't see the
    // label.
    QTest::newRow("unavailable, reason")
        << codex << R"({"id":"codex","name":"","available":false,"reason":"Resting."})" << false << "Codex"
        << "Codex, unavailable, Resting." << "unavailable" << false << "Resting.";
}

void TestImageStudio::providerRowTable()
{
    QFETCH(int, provider);
    QFETCH(QString, statusJson);
    QFETCH(bool, busy);
    QFETCH(QString, shown);
    QFETCH(QString, spoken);
    QFETCH(QString, pill);
    QFETCH(bool, enabled);
    QFETCH(QString, reason);
    // Stays empty when the table's text is empty; parsing an empty string as JSON would fail.
    std::optional<HostAPI::ImageProviderStatus> status;
    if (!statusJson.isEmpty())
        status = record<HostAPI::ImageProviderStatus>(Json::parse(statusJson.toStdString()));
    const auto runner = ImageProvider(provider);
    QCOMPARE(ProviderRow::displayName(runner, status), shown);
    QCOMPARE(ProviderRow::spoken(runner, status), spoken);
    QCOMPARE(ProviderRow::isDisabled(runner, status, busy), !enabled);
    // The row is made on and without a window. That is enough here because isEnabled() and
    // isChecked(), unlike isVisible(), don't need the widget on screen.
    ProviderRow row({.provider = runner, .status = status, .isOn = true, .isBusy = busy});
    QCOMPARE(row.objectName(), QStringLiteral("images.provider.") + wire::rawValue(runner));
    QCOMPARE(row.accessibleName(), spoken);
    QCOMPARE(row.shownName(), shown);
    QCOMPARE(pillText(row.statusPill()), pill);
    QCOMPARE(row.isEnabled(), enabled);
    QCOMPARE(row.isChecked(), true);
    QCOMPARE(row.reasonLabel() ? row.reasonLabel()->text() : QString(), reason);
}

void TestImageStudio::runnerPickerOffersWorkflows()
{
    const HostAPI::ImageCapabilitiesResponse capabilities = fixtureCapabilities();
    ImageRunnerPicker picker({.capabilities = capabilities, .provider = ImageProvider::auto_, .workflow = "auto"});
    // Auto: every published workflow, the Auto chip on, no stray pill.
    QCOMPARE(picker.workflowChips().size(), 4);
    // With the workflow "auto" the Auto chip is the one that is on. A stray pill would mean that
    // the picker took "auto" for the name of a workflow nobody published.
    QVERIFY(picker.autoChip()->isOn());
    QCOMPARE(picker.autoChip()->accessibleName(), QStringLiteral("Workflow chosen by the host"));
    QVERIFY(!picker.strayWorkflowPill());
    QVERIFY(!picker.noWorkflowsLine());
    // The Auto row reads its name from the status without an id.
    QCOMPARE(picker.row(ImageProvider::auto_)->shownName(), QStringLiteral("House runner"));
    // OpenAI is the other case: it has no status in this fixture, so the row keeps its built-in
    // name and its pill says "unknown".
    QCOMPARE(picker.row(ImageProvider::openAI)->shownName(), QStringLiteral("OpenAI"));
    QCOMPARE(pillText(picker.row(ImageProvider::openAI)->statusPill()), QStringLiteral("unknown"));

    // ComfyUI: its own workflows and those for no particular runner; an
    // unknown workflow leaves every chip off and shows as a red pill.
    picker.setValues(capabilities, ImageProvider::comfy, "codex-sheets", false);
    // Of the four workflows offered under Auto, three are left for ComfyUI. The chips follow the
    // runner, so a list of chips taken before setValues() must not be used after it.
    QCOMPARE(picker.workflowChips().size(), 3);
    // Only the start is compared, which leaves the words that may follow the workflow's name in
    // the chip's spoken text free to change.
    QCOMPARE(picker.workflowChips()[1]->accessibleName().startsWith("wide-scenes"), true);
    QVERIFY(!picker.autoChip()->isOn());
    for (SelectChip* chip : picker.workflowChips())
        QVERIFY(!chip->isOn());
    QCOMPARE(pillText(picker.strayWorkflowPill()), QStringLiteral("codex-sheets"));

    // Nothing published.
    picker.setValues({}, ImageProvider::comfy, "portrait-studio", false);
    // An empty answer from the host takes away the chips but not the choice: the stored workflow
    // still shows as a stray pill and the ComfyUI row stays enabled, its state merely unknown. The
    // user can see what is set even when the host publishes nothing.
    QVERIFY(picker.workflowChips().isEmpty());
    QCOMPARE(picker.noWorkflowsLine()->text(), QStringLiteral("No named workflows published."));
    QCOMPARE(pillText(picker.strayWorkflowPill()), QStringLiteral("portrait-studio"));
    QCOMPARE(pillText(picker.row(ImageProvider::comfy)->statusPill()), QStringLiteral("unknown"));
    QVERIFY(picker.row(ImageProvider::comfy)->isEnabled());
}

void TestImageStudio::runnerPickerReportsEveryClickAndIsInertWhileBusy()
{
    QList<ImageProvider> providers;
    QStringList workflows;
    QWidget window;
    auto* picker = new ImageRunnerPicker({.capabilities = fixtureCapabilities(),
                                          .provider = ImageProvider::comfy,
                                          .workflow = "portrait-studio",
                                          .onProvider = [&](ImageProvider p) { providers.append(p); },
                                          .onWorkflow = [&](QString w) { workflows.append(w); }},
                                         &window);
    // A layout made with a widget as its parent installs itself on that widget, which is why
    // window.layout() finds it on the next line.
    new QVBoxLayout(&window);
    window.layout()->addWidget(picker);
    window.show();
    // The picker reports clicks and leaves it to its owner to decide what they mean. Clicking the
    // runner already in force twice gives two reports, and the chip of the workflow in force
    // reports as well.
    click(picker->row(ImageProvider::comfy));
    click(picker->row(ImageProvider::comfy));
    click(picker->row(ImageProvider::codex)); // unavailable: disabled
    click(picker->workflowChips()[0]);        // the one in force
    click(picker->autoChip());
    // Five clicks give four reports: two for ComfyUI, none for the disabled Codex row, then
    // "portrait-studio" and "auto" in the order they were clicked.
    QVERIFY(providers == QList<ImageProvider>({ImageProvider::comfy, ImageProvider::comfy}));
    QCOMPARE(workflows, QStringList({"portrait-studio", "auto"}));

    // The same values with busy set. The four clicks below would each have been reported a moment
    // ago; now both lists must stay at two entries, or a second change could be sent while the
    // first is still on its way.
    picker->setValues(fixtureCapabilities(), ImageProvider::comfy, "portrait-studio", true);
    click(picker->row(ImageProvider::auto_));
    click(picker->row(ImageProvider::comfy));
    click(picker->autoChip());
    click(picker->workflowChips()[0]);
    QCOMPARE(providers.size(), 2);
    QCOMPARE(workflows.size(), 2);
}

void TestImageStudio::frequencyPickerResendsAndIsInertWhileBusy()
{
    QList<Domain::ImageFrequency> sent;
    QWidget window;
    new QVBoxLayout(&window);
    auto* picker = new ImageFrequencyPicker(
        {.frequency = Domain::ImageFrequency::sparse, .onChange = [&](auto f) { sent.append(f); }}, &window);
    window.layout()->addWidget(picker);
    window.show();
    // Chips are found by object name, built from the frequency's wire value, so renaming one
    // breaks the tests that look for it here and in the studio.
    SelectChip* sparse = window.findChild<SelectChip*>("images.frequency.sparse");
    QVERIFY(sparse && sparse->isOn());
    QVERIFY(!window.findChild<SelectChip*>("images.frequency.off")->isOn());
    // Sparse is already in force and is reported all the same. A click that was swallowed would
    // leave no way to send a setting again after a failed change.
    click(sparse);
    click(window.findChild<SelectChip*>("images.frequency.unlimited"));
    QVERIFY(sent == QList<Domain::ImageFrequency>({Domain::ImageFrequency::sparse, Domain::ImageFrequency::unlimited}));
    // Only the busy flag changes here, the frequency stays sparse. The click after it must leave
    // the count at 2.
    picker->setFrequency(Domain::ImageFrequency::sparse, true);
    click(sparse);
    QCOMPARE(sent.size(), 2);
}

void TestImageStudio::styleFieldIsSeededOnceAndSendsTheTrimmedLook()
{
    imagestesting::Opened o;
    // The draft is trimmed before it is compared with the look in force: " ink wash\n" becomes
    // "ink wash", which differs from "ink" and may be used, but equals "ink wash" on the next line
    // and may not.
    QVERIFY(ImageStyleField::canUse(" ink wash\n", "ink") == true);
    QVERIFY(!ImageStyleField::canUse("  ink wash \n", "ink wash"));
    // An empty draft is a real change when a look is set, since that is how a look is removed.
    // With no look set, a draft of blanks trims to nothing and has nothing to send.
    QVERIFY(ImageStyleField::canUse("", "ink wash"));
    QVERIFY(!ImageStyleField::canUse(" \n", ""));

    auto* field = new ImageStyleField(o.store(), "ink wash", o.window.get());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(field);
    QCOMPARE(field->text(), QString()); // seeded only when it comes on screen
    o.window->show();
    // Showing the window seeds the field at once, with no wait. The draft now equals the look in
    // force, so the button is off.
    QCOMPARE(field->text(), QStringLiteral("ink wash"));
    QVERIFY(!field->useButton()->isEnabled());
    // A new look in force moves only what the draft is compared with. The field keeps "ink wash",
    // which now differs from "charcoal", so the button comes on without any typing.
    field->setCurrent("charcoal");
    QCOMPARE(field->text(), QStringLiteral("ink wash")); // never overwritten
    QVERIFY(field->useButton()->isEnabled());

    // Emptied: the button sends an empty look.
    field->field()->setText(QString());
    click(field->useButton());
    QTRY_COMPARE(o.count("PATCH", imagestesting::settingsRoute), 1);
    QVERIFY_JSON(lastBody(o.host(), "PATCH", imagestesting::settingsRoute), Json({{"imageStyle", ""}}));
    // Stays enabled while the change is in flight: a second click sends again.
    field->field()->setText("  salt and ash \n");
    // Two clicks in a row with the same draft. Together with the empty look sent before, they make
    // three requests, and the body carries the trimmed text, not the blanks and line break around
    // it.
    click(field->useButton());
    click(field->useButton());
    QTRY_COMPARE(o.count("PATCH", imagestesting::settingsRoute), 3);
    QVERIFY_JSON(lastBody(o.host(), "PATCH", imagestesting::settingsRoute), Json({{"imageStyle", "salt and ash"}}));
}

// Two rules are spread over these rows. The runners are asked for when the store holds none,
// whether or not the connection is ready. The queue is asked for only when the connection is ready
// and has a picture maker, and then even if the runners are already loaded.
void TestImageStudio::openingAsksAsTheConnectionAllows_data()
{
    QTest::addColumn<bool>("probe");
    QTest::addColumn<bool>("comfy");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("capabilityAsks");
    QTest::addColumn<int>("jobAsks");
    QTest::newRow("idle, none loaded") << false << true << false << 1 << 0;
    QTest::newRow("ready without picture maker") << true << false << false << 1 << 0;
    QTest::newRow("ready without picture maker, loaded") << true << false << true << 0 << 0;
    QTest::newRow("ready, none loaded") << true << true << false << 1 << 1;
    QTest::newRow("ready, loaded") << true << true << true << 0 << 1;
}

void TestImageStudio::openingAsksAsTheConnectionAllows()
{
    QFETCH(bool, probe);
    QFETCH(bool, comfy);
    QFETCH(bool, loaded);
    QFETCH(int, capabilityAsks);
    QFETCH(int, jobAsks);
    // Opened takes the picture maker first and the probe second, the reverse of the table's
    // columns. Both are bools, so the compiler won't notice if they are swapped.
    imagestesting::Opened o(comfy, probe);
    // Not loaded: the host answered with no runners, so the store holds none.
    if (!loaded)
        o.host().script("GET", capabilitiesRoute,
                        storyhost::Response::json(200, Json{{"providers", Json::array()}}), 2);
    // Loading here, before there is a studio, settles what the store holds. The check on the next
    // line makes sure the row really starts from the state its name promises.
    finish(o.store().loadImageCapabilities());
    QCOMPARE(o.store().imageCapabilities().providers.isEmpty(), !loaded);
    // Forgets the load just made, so the counts below belong to the studio alone.
    o.host().clearRequests();
    auto* studio = new ImageStudioView(o.store(), &o.developer, *o.store().story(), o.window.get());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(studio);
    o.window->show();
    // Waiting for a count of 0 succeeds at once and proves little. So a later request is sent
    // through and answered, giving any unwanted ask time to arrive, and the same counts are then
    // compared once more without waiting.
    QTRY_COMPARE(o.count("GET", capabilitiesRoute), capabilityAsks);
    QTRY_COMPARE(o.count("GET", jobsRoute), jobAsks);
    QVERIFY(testsupport::laterRequestAnswered(o.store()));
    QCOMPARE(o.count("GET", capabilitiesRoute), capabilityAsks);
    QCOMPARE(o.count("GET", jobsRoute), jobAsks);
    // The notice and the controls are opposites: either the studio can be used and the notice is
    // hidden, or the notice explains and the whole column is off.
    QCOMPARE(studio->notice()->isVisible(), !(probe && comfy));
    QCOMPARE(studio->column()->isEnabled(), probe && comfy);

    // Each showing runs the opening again; a host that published no runners is asked again.
    if (!loaded) {
        o.window->hide();
        o.window->show();
        QTRY_COMPARE(o.count("GET", capabilitiesRoute), capabilityAsks + 1);
    }
}

void TestImageStudio::notReadyDisablesEveryControl()
{
    imagestesting::Opened o(false);
    // This tap and the four in the loop make the five that reveal the developer tools. They are
    // needed here so that the runner picker's buttons are among those checked.
    o.developer.registerTap(QDateTime::currentDateTime());
    for (int i = 0; i < 4; ++i)
        o.developer.registerTap(QDateTime::currentDateTime());
    QVERIFY(o.developer.isRevealed());
    // With the runners loaded the workflow chips exist too, so the loop below covers them and not
    // only the controls that are always there.
    finish(o.store().loadImageCapabilities());
    auto* studio = new ImageStudioView(o.store(), &o.developer, *o.store().story(), o.window.get());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(studio);
    o.window->show();
    QCOMPARE(studio->notice()->text(),
             QStringLiteral("New images are unavailable right now. Saved pictures stay in your story."));
    // Searches the whole column at every depth, so a button added later is covered without a
    // change here. The message gives its object name and spoken name, because the loop alone
    // wouldn't tell which one failed.
    for (QAbstractButton* button : studio->column()->findChildren<QAbstractButton*>())
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName() + " " + button->accessibleName()));
    // The clicks must do nothing. Waiting for a later request to be answered gives a wrongly sent
    // one time to reach the host before the two counts are checked.
    click(studio->window()->findChild<SelectChip*>("images.frequency.lavish"));
    click(studio->directButton());
    QVERIFY(testsupport::laterRequestAnswered(o.store()));
    QCOMPARE(o.count("PATCH", imagestesting::settingsRoute), 0);
    QCOMPARE(o.count("POST", directorRoute), 0);
}

void TestImageStudio::settingsChangesSendOneBodyEach()
{
    imagestesting::Opened o;
    // Reveals the runner picker, since its rows and chips are clicked further down.
    for (int i = 0; i < 5; ++i)
        o.developer.registerTap(QDateTime::currentDateTime());
    auto* studio = new ImageStudioView(o.store(), &o.developer, *o.store().story(), o.window.get());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(studio);
    o.window->show();
    // The runners arrive after the window is shown. Their workflow chips aren't there to click
    // until the store has them.
    QTRY_VERIFY(!o.store().imageCapabilities().providers.isEmpty());

    // Defaults: no frequency reads as off, no runner as auto, an empty workflow as "auto".
    QVERIFY(studio->findChild<SelectChip*>("images.frequency.off")->isOn());
    QVERIFY(studio->runnerPicker()->row(ImageProvider::auto_)->isOn());
    QVERIFY(studio->runnerPicker()->autoChip()->isOn());

    click(studio->findChild<SelectChip*>("images.frequency.cinematic"));
    QTRY_COMPARE(o.count("PATCH", imagestesting::settingsRoute), 1);
    // The body is compared whole, so it must hold the changed setting and nothing else. Sending
    // other settings along could overwrite a change made elsewhere.
    QVERIFY_JSON(lastBody(o.host(), "PATCH", imagestesting::settingsRoute), Json({{"imageFrequency", "cinematic"}}));
    QTRY_VERIFY(studio->findChild<SelectChip*>("images.frequency.cinematic")->isOn());
    // The chip in force sends again.
    QTRY_VERIFY(studio->frequencyPicker()->isEnabled());
    click(studio->findChild<SelectChip*>("images.frequency.cinematic"));
    QTRY_COMPARE(o.count("PATCH", imagestesting::settingsRoute), 2);
    // While a change is in flight the runner rows are inert.
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));

    // Choosing a runner also sets the workflow back to "auto" in the same request, because the
    // workflow in force may not be one the new runner offers. Two separate requests would leave a
    // moment with a pair that doesn't match.
    click(studio->runnerPicker()->row(ImageProvider::comfy));
    QTRY_COMPARE(o.count("PATCH", imagestesting::settingsRoute), 3);
    QVERIFY_JSON(lastBody(o.host(), "PATCH", imagestesting::settingsRoute), Json({{"imageProvider", "comfy"}, {"imageWorkflow", "auto"}}));
    QTRY_VERIFY(studio->runnerPicker()->row(ImageProvider::comfy)->isOn());
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));
    // The chips are asked for again here because the list depends on the runner just chosen.
    // Picking a workflow sends the workflow alone; the runner stays as it is.
    click(studio->runnerPicker()->workflowChips()[0]);
    QTRY_COMPARE(o.count("PATCH", imagestesting::settingsRoute), 4);
    QVERIFY_JSON(lastBody(o.host(), "PATCH", imagestesting::settingsRoute), Json({{"imageWorkflow", "storyhost-scene"}}));
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::settings));

    // The switch only asks; it shows the stored value once the store has it.
    QVERIFY(!studio->autoSwitch()->isOn());
    QCOMPARE(studio->autoSwitch()->accessibleName(), QStringLiteral("Add pictures automatically"));
    QTRY_VERIFY(studio->autoRow()->isEnabled());
    // Holds back the host's answer so the state in between can be looked at: the request has
    // arrived, yet the switch still shows the old value, and its row and the frequency picker are
    // off until the answer is let go.
    auto held = o.host().hold("PATCH", imagestesting::settingsRoute);
    click(studio->autoSwitch());
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(!studio->autoSwitch()->isOn());
    QVERIFY(!studio->autoRow()->isEnabled());
    QVERIFY(!studio->frequencyPicker()->isEnabled());
    held->release();
    QTRY_VERIFY(studio->autoSwitch()->isOn());
    QVERIFY_JSON(lastBody(o.host(), "PATCH", imagestesting::settingsRoute), Json({{"autoIllustrate", true}}));
}

void TestImageStudio::directorButtonAndResultLine()
{
    // A story without turns has no passage to direct, so the button is off even though the
    // connection is ready. The null developer tools show that the studio can be built without
    // them.
    imagestesting::Opened o(true, true, 0);
    auto* studio = new ImageStudioView(o.store(), nullptr, *o.store().story(), o.window.get());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(studio);
    o.window->show();
    QCOMPARE(studio->directButton()->text(), QStringLiteral("Direct the latest passage"));
    QVERIFY(!studio->directButton()->isEnabled()); // no turns
    QVERIFY(!studio->resultLine()->isVisible());

    imagestesting::Opened p;
    auto* other = new ImageStudioView(p.store(), nullptr, *p.store().story(), p.window.get());
    new QVBoxLayout(p.window.get());
    p.window->layout()->addWidget(other);
    p.window->show();
    QTRY_VERIFY(other->directButton()->isEnabled());
    // With the answer held, the button has to say that it is working and refuse a second click, so
    // that one passage isn't directed twice.
    auto held = p.host().hold("POST", directorRoute);
    click(other->directButton());
    QTRY_COMPARE(held->arrived(), 1);
    QCOMPARE(other->directButton()->text(), QStringLiteral("Directing\u2026"));
    QVERIFY(!other->directButton()->isEnabled());
    held->release();
    QTRY_VERIFY(other->resultLine()->isVisible());
    // The request carries an empty object and not an empty body.
    QVERIFY_JSON(lastBody(p.host(), "POST", directorRoute), Json::object());
    QCOMPARE(other->resultLine()->text(), QStringLiteral("Queued 1 shot."));
    // Checked without waiting: once the result line is visible the button must already be usable
    // again.
    QVERIFY(other->directButton()->isEnabled());

    // No jobs, and several.
    p.host().script("POST", directorRoute,
                    storyhost::Response::json(200, Json{{"shots", Json::array({Json::object()})}, {"jobs", Json::array()}}));
    // The answer has one shot but no jobs, and the line says "Queued nothing." It counts the jobs
    // that were queued, not the shots the director thought of.
    click(other->directButton());
    QTRY_COMPARE(other->resultLine()->text(), QStringLiteral("Queued nothing."));
    Json five = Json::array();
    // Each job gets an id of its own, from "five-0" to "five-4", so they count as five jobs and
    // not as one job repeated.
    for (int i = 0; i < 5; ++i)
        five.push_back(storyhost::imageJobFixture("five-" + std::to_string(i), "s1", "queued", "scene"));
    p.host().script("POST", directorRoute, storyhost::Response::json(200, Json{{"jobs", five}}));
    // The button is off while a request runs, and a click on it then would be lost, so the test
    // waits for it before it clicks again.
    QTRY_VERIFY(other->directButton()->isEnabled());
    click(other->directButton());
    QTRY_COMPARE(other->resultLine()->text(), QStringLiteral("Queued 5 shots."));
    QCOMPARE(ImageStudioView::queuedText(2), QStringLiteral("Queued 2 shots."));
}

// What a screen reader hears of a request the host did not take: the
// studio's problem line, once, in its words; a repaint and the same words
// kept tell nothing more; the problem coming back after a request that
// went well is heard again.
void TestImageStudio::aProblemIsHeardOnceInItsWords()
{
    imagestesting::Opened p;
    auto* studio = new ImageStudioView(p.store(), nullptr, *p.store().story(), p.window.get());
    new QVBoxLayout(p.window.get());
    p.window->layout()->addWidget(studio);
    p.window->show();
    QTRY_VERIFY(studio->directButton()->isEnabled());
    // Starts listening only after the studio has settled, so that nothing said while it opened is
    // counted.
    testsupport::HeardWords heard;
    p.host().script("POST", directorRoute, storyhost::Response::error(400, "bad_request", "Not taken."));
    // The host refuses this request with status 400. The words heard are compared with the line on
    // screen and not with a fixed text, so what is seen and what is heard can't drift apart.
    click(studio->directButton());
    QTRY_VERIFY(studio->problem()->isVisible());
    const QString shown = studio->problemLine()->text();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(heard.texts, QStringList{shown});
    studio->repaint();
    QTRY_VERIFY(studio->directButton()->isEnabled());
    QCOMPARE(heard.texts, QStringList{shown});

    // Nothing is scripted for this click, so the host answers as usual. The success has to clear
    // the problem, because only then does the same problem count as new.
    click(studio->directButton());
    QTRY_VERIFY(studio->resultLine()->isVisible());
    QVERIFY(!studio->problem()->isVisible());
    p.host().script("POST", directorRoute, storyhost::Response::error(400, "bad_request", "Not taken."));
    QTRY_VERIFY(studio->directButton()->isEnabled());
    click(studio->directButton());
    QTRY_VERIFY(studio->problem()->isVisible());
    QCOMPARE(studio->problemLine()->text(), shown);
    // Two entries with the same words: one for each time the problem appeared. Leaving out repeats
    // by comparing the text alone would lose the second.
    QCOMPARE(heard.texts, (QStringList{shown, shown}));
}

void TestImageStudio::queueShowsTheStoreListReversedAndFollowsIt()
{
    imagestesting::Opened o;
    auto* studio = new ImageStudioView(o.store(), nullptr, *o.store().story(), o.window.get());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(studio);
    o.window->show();
    QTRY_COMPARE(o.count("GET", jobsRoute), 1);
    // The empty state is checked after the first answer is in, so it stands for a queue known to
    // be empty and not for one still loading.
    QTRY_VERIFY(!o.store().isBusy(StoryStore::Busy::imageJobs));
    QVERIFY(studio->emptyState()->isVisible());
    QCOMPARE(qobject_cast<EmptyState*>(studio->emptyState())->accessibleName(),
             QStringLiteral("Nothing queued. Shots appear when the director asks."));
    QVERIFY(!studio->runningPill()->isVisible());

    // Puts four jobs in the host's list and stops it from moving them on, so that their statuses
    // are still the ones written here when the studio asks.
    o.onHost([](storyhost::HostState& state) {
        state.imageJobsMoveOn = false;
        state.imageJobs["s1"] = Json::array({storyhost::imageJobFixture("A", "s1", "complete", "scene"),
                                             storyhost::imageJobFixture("B", "s1", "queued", "portrait"),
                                             storyhost::imageJobFixture("C", "s1", "melting", "duo"),
                                             storyhost::imageJobFixture("D", "s1", "failed", "sheet")});
    });
    click(studio->refreshButton());
    QTRY_COMPARE(studio->jobRows().size(), 4);
    QStringList order;
    for (ImageJobRow* row : studio->jobRows())
        order.append(row->objectName());
    // The host's list runs from A to D and the studio shows it from D to A, so the job added last
    // stands on top.
    QCOMPARE(order, QStringList({"images.job.D", "images.job.C", "images.job.B", "images.job.A"}));
    QVERIFY(!studio->emptyState()->isVisible());
    QVERIFY(studio->runningPill()->isVisible());
    QCOMPARE(pillText(studio->runningPill()), QStringLiteral("2 running")); // queued and unknown

    // The poll moves the jobs on; the rows stay the same widgets.
    ImageJobRow* b = studio->jobRow("B");
    // Lets the host move jobs on again, so that the next answer differs from the one on screen.
    // The count is taken before the clock moves, so the one further ask can be put down to the
    // poll.
    o.onHost([](storyhost::HostState& state) { state.imageJobsMoveOn = true; });
    const int asked = o.count("GET", jobsRoute);
    o.h.clock().advance(2000);
    QTRY_COMPARE(o.count("GET", jobsRoute), asked + 1);
    QTRY_COMPARE(pillText(b->pill()), QStringLiteral("running"));
    // Compares pointers: a row is matched to its job by id and updated. New widgets at every poll
    // would close open prompts and lose the focus.
    QCOMPARE(studio->jobRow("B"), b);
    QCOMPARE(ImageStudioView::activeText(1), QStringLiteral("1 running"));
}

void TestImageStudio::cancelAndRetryReachTheHostAndRowsKeepTheirPlace()
{
    imagestesting::Opened o;
    // The jobs are set before the studio opens, so its first ask brings both. They are kept from
    // moving on, or A could finish before it is cancelled.
    o.onHost([](storyhost::HostState& state) {
        state.imageJobsMoveOn = false;
        state.imageJobs["s1"] = Json::array({storyhost::imageJobFixture("A", "s1", "running", "scene", 30),
                                             storyhost::imageJobFixture("B", "s1", "failed", "portrait")});
    });
    auto* studio = new ImageStudioView(o.store(), nullptr, *o.store().story(), o.window.get());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(studio);
    o.window->show();
    QTRY_COMPARE(studio->jobRows().size(), 2);
    ImageJobRow* a = studio->jobRow("A");
    click(a->cancelButton());
    // The new status comes back through the store; the click itself only sends the request.
    QTRY_COMPARE(pillText(studio->jobRow("A")->pill()), QStringLiteral("cancelled"));
    QCOMPARE(o.count("POST", "/v1/stories/:id/image-jobs/:jobId/cancel"), 1);
    click(studio->jobRow("B")->retryButton());
    QTRY_COMPARE(pillText(studio->jobRow("B")->pill()), QStringLiteral("queued"));
    QCOMPARE(o.count("POST", "/v1/stories/:id/image-jobs/:jobId/retry"), 1);
    // B stays above A after both have changed status: the order follows the host's list, not the
    // status. Comparing with the pointer taken earlier also shows that A's row is still the same
    // widget.
    QCOMPARE(studio->jobRows(), QList<ImageJobRow*>({studio->jobRow("B"), a}));
    // B began at attempt 1, which the detail line leaves out. The retry makes it 2, so the attempt
    // now appears as the last part.
    QCOMPARE(studio->jobRow("B")->detailTexts().last(), QStringLiteral("attempt 2"));
}

void TestImageStudio::revealingTheDeveloperToolsShowsTheRunnerPicker()
{
    imagestesting::Opened o;
    auto* studio = new ImageStudioView(o.store(), &o.developer, *o.store().story(), o.window.get());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(studio);
    o.window->show();
    QVERIFY(!studio->runnerPicker()->isVisible());
    // The fifth tap reveals the tools. The studio is already open and has to follow at once, which
    // is why the check after the loop doesn't wait.
    for (int i = 0; i < 5; ++i)
        o.developer.registerTap(QDateTime::currentDateTime());
    QVERIFY(studio->runnerPicker()->isVisible());
    // Rows are named by the runner's wire value, here "grok-imagine", and not by the name shown to
    // the user.
    QVERIFY(studio->findChild<ProviderRow*>("images.provider.grok-imagine"));
    o.developer.hide();
    QVERIFY(!studio->runnerPicker()->isVisible());
}

void TestImageStudio::closingLetsAChangeInFlightLand()
{
    imagestesting::Opened o;
    auto* studio = new ImageStudioView(o.store(), nullptr, *o.store().story(), o.window.get());
    new QVBoxLayout(o.window.get());
    o.window->layout()->addWidget(studio);
    o.window->show();
    // Holding the answer makes sure the change is still on its way when the window is closed.
    auto held = o.host().hold("PATCH", imagestesting::settingsRoute);
    click(studio->findChild<SelectChip*>("images.frequency.lavish"));
    QTRY_COMPARE(held->arrived(), 1);
    // Destroys the window and the studio inside it. The request belongs to the store, which lives
    // on, so the answer must still be taken in there and must not touch the studio that is gone.
    o.window.reset();
    held->release();
    QTRY_VERIFY(o.store().story()->settings.imageFrequency == Domain::ImageFrequency::lavish);
}

void TestImageStudio::theReadingScreenOpensTheStudio()
{
    imagestesting::Opened o;
    // Turns pictures on in the host's copy of the story and raises its revision by one, as any
    // change to a story would. The refresh that follows brings this into the store before the
    // reading screen is built.
    o.onHost([](storyhost::HostState& state) {
        Json& story = state.stories["s1"];
        story["settings"]["visualsEnabled"] = true;
        story["revision"] = story["revision"].get<int64_t>() + 1;
    });
    finish(o.store().refreshStory());
    ReaderPowersHolder powers;
    auto* layout = new QVBoxLayout(o.window.get());
    auto* view = new ReaderView(
        {.store = &o.store(), .storyID = QStringLiteral("s1"), .powers = &powers, .parent = o.window.get()});
    view->setDeveloperTools(&o.developer);
    layout->addWidget(view);
    o.window->show();
    click(view->toolbarButton(QStringLiteral("reader.images")));
    QTRY_VERIFY(view->showsImages());
    // Looks for the studio inside the sheet, to show that the toolbar button opens the real studio
    // and not an empty sheet. The single ask for the queue shows that its opening ran once.
    auto* studio = view->sheet(ReaderSurface::images)->findChild<ImageStudioView*>();
    QVERIFY(studio);
    QTRY_COMPARE(o.count("GET", jobsRoute), 1);
    QVERIFY(studio->column()->isEnabled());
    click(view->sheet(ReaderSurface::images)->findChild<QAbstractButton*>(QStringLiteral("sheet.images.done")));
    QTRY_VERIFY(!view->showsImages());
}

// The two methods after this macro are run like the others: Qt Test finds the slots through the
// class's meta-object, not by their place in the file. The .moc include at the end supplies that
// meta-object, as a class with Q_OBJECT in a .cpp file needs.
QTEST_MAIN(TestImageStudio)
// The chosen runner wears a chip's ground, edge and mark, as every choice of
// one in a list does: its edge 3:1 from the ground and from a row not chosen.
void TestImageStudio::theChosenRunnerWearsTheChipsLook_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void TestImageStudio::theChosenRunnerWearsTheChipsLook()
{
    QFETCH(bool, dark);
    // The theme is shared by the whole program, so the earlier preference is kept and put back at
    // the end. It is optional because there may be no preference, and that state has to be
    // restored too.
    const std::optional<bool> was = Theme::instance().preferredDark();
    Theme::instance().setPreferredDark(dark);
    // Draws a single row without a window. The image is filled with the page's ground first,
    // because a new QImage holds undefined pixels and the row may not paint its corners.
    auto render = [](bool on) {
        ProviderRow row({.provider = Domain::ImageProvider::auto_, .isOn = on});
        row.resize(300, row.sizeHint().height());
        QImage image(row.size(), QImage::Format_RGB32);
        image.fill(Ink::surface.resolve());
        row.render(&image, {}, {}, QWidget::RenderFlags());
        return image;
    };
    const QImage chosen = render(true);
    const QImage other = render(false);
    const QColor ground = Ink::surface.resolve(dark);
    // Halfway along the 300 wide row, on its last line of pixels: the bottom edge, well away from
    // the rounded corners where edge and ground blend.
    const QColor edge = chosen.pixelColor(150, chosen.height() - 1);
    // The middle of the row not chosen, at a point clear of the name at its start, so that the
    // colour read is the plain fill.
    const QColor otherFill = other.pixelColor(150, other.height() / 2);
    QVERIFY2(Contrast::ratio(edge, ground) >= Contrast::nonText, qPrintable(QString::number(Contrast::ratio(edge, ground))));
    QVERIFY2(Contrast::ratio(edge, otherFill) >= Contrast::nonText,
             qPrintable(QString::number(Contrast::ratio(edge, otherFill))));
    // A row not chosen has the chip's raised ground, not the page's.
    QCOMPARE(otherFill.rgb(), Ink::raised.resolve(dark).rgb());
    Theme::instance().setPreferredDark(was);
}

#include "tst_imagestudio.moc"
