/*
 * Drives the telling block as a reader would and checks which parts are visible, what ends up in
 * the draft, and how many capability requests reach the test host. Apart from one direct check of
 * TellingBlock::shown(), the tests work through a Telling, whose constructor brings the store to a
 * connection state. A test then prepares the draft and developer tools, calls open() to build the
 * block, and acts on it; what is set before open() tests the starting state, what is set after it
 * tests live updates. settle() has to run before a request count is read.
 */
#include "demosettings.h"
#include "windowtesting.h"
#include "developertools.h"
#include "disclosure.h"
#include "drafting/bundledlibrary.h"
#include "drafting/storydraft.h"
#include "faults.h"
#include "hoststate.h"
#include "inkfield.h"
#include "inspector/charactercontrolpicker.h"
#include "media/imagefrequencypicker.h"
#include "media/imagerunnerpicker.h"
#include "pendingtask.h"
#include "selectchip.h"
#include "settingrow.h"
#include "storeharness.h"
#include "storyhost.h"
#include "studio/tellingblock.h"
#include "telling/choicesswitch.h"
#include "telling/passagelengthpicker.h"
#include "telling/writerpicker.h"
#include "theme.h"
#include "toggleswitch.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using Domain::ImageProvider;
using Domain::QualityMode;
using storyhost::Json;

namespace {
// Idle has not probed at all, ready has probed a host whose comfyReady is false, readyToDraw one
// where it is true, and unreachable has probed a host that drops its health requests.
enum class Host { idle, ready, readyToDraw, unreachable };

// Used both to count requests and to script an answer, so the two are bound to the same path.
const std::string imageCapabilitiesRoute = "/v1/image-capabilities";

using testsupport::finish;

// The telling block over a store in a given connection state, with the
// demo's two writers, and a draft that counts its saves.
struct Telling {
    // Member order matters: the developer tools take the harness's settings and the draft takes
    // the library, so those come first. The block comes last and is therefore destroyed first,
    // while the store, draft and tools it was given pointers to still exist.
    testsupport::StoreHarness h;
    BundledLibrary content;
    StoryDraft draft{content};
    DeveloperTools developer{h.settings()};
    int saves = 0;
    std::unique_ptr<TellingBlock> block;

    // Without capabilities the host gives its own answer, which names providers when it is ready
    // to draw. A test that needs a host with nothing to offer passes empty lists instead.
    explicit Telling(Host host = Host::readyToDraw, std::optional<Json> capabilities = std::nullopt)
    {
        {
            // The inner scope gives the lock back before any probe starts, so the host is not
            // asked for an answer while this thread holds its state.
            auto guard = h.host().lock();
            h.host().state().writers = storyhost::demoWriters();
            h.host().state().comfyReady = host == Host::readyToDraw;
            h.host().state().imageCapabilities = capabilities;
        }
        if (host == Host::ready || host == Host::readyToDraw)
            finish(h.store().probe({.announced = true, .catchUp = true}));
        // The probe's waits run on the harness clock, so the loop moves that clock by 1000 each
        // turn and lets events through until the probe gives up. The dropped answer is scripted
        // 100 times to outlast the retries.
        if (host == Host::unreachable) {
            h.host().script("GET", "/v1/health", storyhost::faults::dropConnection(), 100);
            testsupport::Pending<bool> probing(h.store().probe({.announced = true}));
            while (!probing.isDone()) {
                h.clock().advance(1000);
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
        }
        // Preparing a draft with setters such as setVisualsEnabled() leaves this counter alone, so
        // a test can set up first and still expect exactly one save from one click.
        draft.onChange = [this] { ++saves; };
    }

    // Building the block is kept out of the constructor so that a test can first change the draft
    // or reveal the tools. Showing it is needed too: isVisible() is false for every child of a
    // window that is not shown.
    void open()
    {
        block = std::make_unique<TellingBlock>(
            StudioContext{.store = &h.store(), .draft = &draft, .developer = &developer});
        block->resize(640, 2400);
        block->show();
    }
    // Five taps at the same clock reading are enough to reveal the tools. This needs no block, so
    // it works before open() as well as after it.
    void reveal()
    {
        for (int i = 0; i < 5; ++i)
            developer.registerTap(h.clock().now());
    }
    // Searches inside the block, which is null until open() has run.
    template <class T = QWidget> T* find(const QString& name) const { return testsupport::control<T>(block.get(), name); }
    // Counts every request since the harness was made, including the store's own after a probe.
    // Tests therefore compare against a starting count instead of a fixed number.
    int asked() { return h.host().count("GET", imageCapabilitiesRoute); }
    // Lets the block act on what just happened and any ask it made end.
    void settle()
    {
        // The block puts off its ask until the event loop runs. Without this first pass the store
        // could still look idle, and the wait below would end before the ask had begun.
        QCoreApplication::processEvents();
        QTRY_VERIFY(!h.store().isBusy(Store::Busy::capabilities));
    }
};

// Turns a draft field into text so that one table can hold the expected value of fields of
// different types. An unknown field gives "?", which no row expects, so a misspelt name fails its
// row.
QString valueOf(const StoryDraft& d, const QString& field)
{
    if (field == "agency") return d.agency();
    if (field == "writer") return d.writer();
    if (field == "gameMode") return d.gameMode();
    if (field == "choices") return d.choices() ? "on" : "off";
    if (field == "rules") return wire::rawValue(d.rules());
    if (field == "expression") return wire::rawValue(d.expression());
    if (field == "responseWords") return QString::number(d.responseWords());
    if (field == "visualsEnabled") return d.visualsEnabled() ? "on" : "off";
    if (field == "imageFrequency") return wire::rawValue(d.imageFrequency());
    if (field == "imageStyle") return d.imageStyle();
    if (field == "autoIllustrate") return d.autoIllustrate() ? "on" : "off";
    // Choosing a runner also sets the workflow, so both are read together: comfy with the
    // automatic workflow becomes "comfy/auto".
    if (field == "provider") return wire::rawValue(d.imageProvider()) + "/" + d.imageWorkflow();
    if (field == "workflow") return d.imageWorkflow();
    if (field == "quality") return d.quality() == QualityMode::studio ? "studio" : "immersive";
    return "?";
}
} // namespace

// The telling block of the new-story studio.
class TestTellingBlock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    // Four hosts, visuals on or off and tools revealed or hidden make 16 rows. The host travels as
    // an int and is cast back in the test.
    void whatShowsFollowsTheHostTheDraftAndTheDeveloperTools_data()
    {
        QTest::addColumn<int>("host");
        QTest::addColumn<bool>("visuals");
        QTest::addColumn<bool>("revealed");
        for (Host host : {Host::idle, Host::ready, Host::readyToDraw, Host::unreachable}) {
            for (bool visuals : {false, true}) {
                for (bool revealed : {false, true}) {
                    const char* hostName = host == Host::idle ? "idle"
                                           : host == Host::ready ? "ready"
                                           : host == Host::readyToDraw ? "ready to draw"
                                                                       : "unreachable";
                    QTest::addRow("%s, visuals %s, tools %s", hostName, visuals ? "on" : "off",
                                  revealed ? "revealed" : "hidden")
                        << int(host) << visuals << revealed;
                }
            }
        }
    }

    void whatShowsFollowsTheHostTheDraftAndTheDeveloperTools()
    {
        QFETCH(int, host);
        QFETCH(bool, visuals);
        QFETCH(bool, revealed);
        Telling t{Host(host)};
        t.draft.setVisualsEnabled(visuals);
        if (revealed)
            t.reveal();
        t.open();
        // Writers need only a host that answered, while visuals also need one that can draw. With
        // "ready, visuals on, tools hidden", ready is true and draws is false: two writer chips,
        // but neither the visuals row nor the images section.
        const bool ready = Host(host) == Host::ready || Host(host) == Host::readyToDraw;
        const bool draws = Host(host) == Host::readyToDraw;

        // The two chips are the demo writers. Without them the picker itself stays on screen,
        // empty.
        QCOMPARE(t.block->writerPicker()->chips().size(), ready ? 2 : 0);
        QVERIFY(t.block->writerPicker()->isVisible());
        QCOMPARE(t.block->visualsRow()->isVisible(), draws);
        QCOMPARE(t.block->images()->isVisible(), draws && visuals);
        // isHidden() looks at the picker's own flag, whereas isVisible() would also be false
        // because of a parent that is not shown. Only the former can follow the tools alone, for
        // instance with tools revealed on an idle host.
        QCOMPARE(!t.block->runnerPicker()->isHidden(), revealed);
        QCOMPARE(t.block->reading()->isVisible(), revealed);
        // The static rule has to agree with the widgets checked above, so a change to one without
        // the other fails here.
        QCOMPARE(TellingBlock::shown(t.h.store().connection(), visuals, revealed),
                 (TellingBlock::Shown{.writers = ready,
                                      .visuals = draws,
                                      .images = draws && visuals,
                                      .runner = revealed,
                                      .reading = revealed}));
        QVERIFY(t.find<SelectChip>("create.gameMode.fiction")->isVisible());
        QVERIFY(t.find<SelectChip>("create.gameMode.tabletop")->isVisible());
        QVERIFY(t.find<ToggleSwitch>("create.choices")->isVisible());
        QVERIFY(t.find<SelectChip>("create.expression.explicit")->isVisible());

        // Whatever is hidden, the draft keeps its values and sends them.
        t.settle();
        const HostAPI::CreateStoryRequest request = t.draft.request();
        QCOMPARE(request.visualsEnabled, visuals);
        QCOMPARE(request.quality, QualityMode::immersive);
        QCOMPARE(request.imageProvider, ImageProvider::auto_);
        QCOMPARE(request.imageWorkflow, QStringLiteral("auto"));
        // Opening and showing the block must not count as a change to the draft.
        QCOMPARE(t.saves, 0);
    }

    void aProbingHostOffersNeitherWritersNorVisuals()
    {
        // No Host value leaves the store in the middle of a probe, so the rule is called directly.
        // Visuals are passed as on to show that the draft's wish does not outweigh the connection.
        const Store::Connection probing = Store::Connection::probing();
        QCOMPARE(TellingBlock::shown(probing, true, false), TellingBlock::Shown{});
    }

    void theRunnerAndReadingFollowTheDeveloperTools()
    {
        Telling t;
        t.draft.setVisualsEnabled(true);
        t.open();
        QVERIFY(t.block->runnerPicker()->isHidden());
        QVERIFY(!t.block->reading()->isVisible());
        // The tools are revealed after open(), so this passes only if the block listens for the
        // change instead of reading the state once when built.
        t.reveal();
        QVERIFY(!t.block->runnerPicker()->isHidden());
        QVERIFY(t.block->reading()->isVisible());
        QVERIFY(!t.block->reading()->isOpen());
        QCOMPARE(t.block->reading()->summary(), std::optional<QString>(QStringLiteral("Immersive")));
        t.developer.hide();
        QVERIFY(t.block->runnerPicker()->isHidden());
        QVERIFY(!t.block->reading()->isVisible());
    }

    void everyControlWritesItsFieldAndOnlyChipsSave_data()
    {
        // The control is either an object name or a key that the test maps to an accessor, as with
        // "shared" or "look". Rows marked "already on" pin down that clicking a chosen chip still
        // writes and saves once. Zero saves are expected for the visuals switch, the look field
        // and the automatic pictures switch; the choices switch saves like the chips.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("saves");
        QTest::newRow("who steers") << "shared" << "agency" << "shared" << 1;
        QTest::newRow("who steers, already on") << "player" << "agency" << "player" << 1;
        QTest::newRow("writer") << "create.writer.quill" << "writer" << "quill" << 1;
        QTest::newRow("writer, already on") << "create.writer.current" << "writer" << "current" << 1;
        QTest::newRow("tabletop") << "create.gameMode.tabletop" << "gameMode" << "tabletop" << 1;
        QTest::newRow("fiction, already on") << "create.gameMode.fiction" << "gameMode" << "" << 1;
        QTest::newRow("choices") << "create.choices" << "choices" << "off" << 1;
        QTest::newRow("rules") << "rules.freeform" << "rules" << "freeform" << 1;
        QTest::newRow("rules, already on") << "rules.gentle" << "rules" << "gentle" << 1;
        QTest::newRow("expression") << "create.expression.explicit" << "expression" << "explicit" << 1;
        QTest::newRow("expression, already on") << "create.expression.follow" << "expression" << "follow" << 1;
        QTest::newRow("passage length") << "length.900" << "responseWords" << "900" << 1;
        QTest::newRow("visuals") << "create.visuals" << "visualsEnabled" << "off" << 0;
        QTest::newRow("how often") << "images.frequency.lavish" << "imageFrequency" << "lavish" << 1;
        QTest::newRow("how often, already on") << "images.frequency.cinematic" << "imageFrequency" << "cinematic"
                                               << 1;
        QTest::newRow("look") << "look" << "imageStyle" << "charcoal" << 0;
        QTest::newRow("add pictures automatically") << "autoIllustrate" << "autoIllustrate" << "on" << 0;
        QTest::newRow("runner") << "images.provider.comfy" << "provider" << "comfy/auto" << 1;
        QTest::newRow("workflow") << "workflow.storyhost-scene" << "workflow" << "storyhost-scene" << 1;
        QTest::newRow("reading") << "reading.studio" << "quality" << "studio" << 1;
        QTest::newRow("reading, already on") << "reading.immersive" << "quality" << "immersive" << 1;
    }

    void everyControlWritesItsFieldAndOnlyChipsSave()
    {
        QFETCH(QString, control);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, saves);
        // Visuals on and tools revealed bring the image and runner controls into play. Settling
        // before the click matters because the workflow chips depend on the runners the store has
        // loaded.
        Telling t;
        t.draft.setVisualsEnabled(true);
        t.reveal();
        t.open();
        t.settle();
        TellingBlock* b = t.block.get();
        // Chips without an object name are reached by position: rule chips are freeform then
        // gentle, reading chips immersive then studio. For a length, mid(7) drops "length.", so
        // "length.900" clicks the 900 preset. Sections need no opening first, since click() works
        // on an enabled button even when it is not visible.
        if (control == "shared")
            b->controlPicker()->sharedChip()->click();
        else if (control == "player")
            b->controlPicker()->playerChip()->click();
        else if (control.startsWith("rules."))
            b->ruleChips().at(control.endsWith("freeform") ? 0 : 1)->click();
        else if (control.startsWith("length."))
            b->lengthPicker()->presetChip(control.mid(7).toInt())->click();
        else if (control == "look")
            QTest::keyClicks(b->lookField()->entry(), value);
        else if (control == "autoIllustrate")
            b->autoIllustrateSwitch()->click();
        else if (control.startsWith("workflow."))
            b->runnerPicker()->workflowChips().front()->click();
        else if (control.startsWith("reading."))
            b->readingChips().at(control.endsWith("studio") ? 1 : 0)->click();
        else if (control == "images.provider.comfy") {
            b->runnerPicker()->row(ImageProvider::comfy)->click();
        } else {
            // The remaining keys are real object names. A control that is not found fails with its
            // name instead of crashing on the click.
            auto* button = t.find<QAbstractButton>(control);
            QVERIFY2(button, qPrintable(control));
            button->click();
        }
        QCOMPARE(valueOf(t.draft, field), value);
        // The count is exact, so a control that writes two fields, as the runner does, must still
        // save only once.
        QCOMPARE(t.saves, saves);
    }

    void theChipsShowTheDraft()
    {
        Telling t;
        t.draft.setWriter(QString());
        t.draft.setGameMode(QStringLiteral("duel"));
        t.open();
        // An empty writer is the writer "current".
        QVERIFY(t.find<SelectChip>("create.writer.current")->isOn());
        QVERIFY(!t.find<SelectChip>("create.writer.quill")->isOn());
        // A play mode the studio does not offer shows no chip on; choosing one overwrites it.
        QVERIFY(!t.find<SelectChip>("create.gameMode.fiction")->isOn());
        QVERIFY(!t.find<SelectChip>("create.gameMode.tabletop")->isOn());
        t.find<SelectChip>("create.gameMode.fiction")->click();
        // Fiction is stored as an empty game mode, not as a word of its own.
        QCOMPARE(t.draft.gameMode(), QString());
        QVERIFY(t.find<SelectChip>("create.gameMode.fiction")->isOn());

        // From here the draft changes under an open block, and the chips must follow without it
        // being rebuilt. The tools stay hidden throughout, so the reading chips and summary have
        // to keep up even while their section is not shown.
        t.draft.setRules(Domain::RulesMode::strict);
        t.draft.setExpression(Domain::Expression::restrained);
        t.draft.setQuality(QualityMode::studio);
        t.draft.setChoices(false);
        // Position 2 is strict and position 1 is gentle, after freeform at 0.
        QVERIFY(t.block->ruleChips().at(2)->isOn());
        QVERIFY(!t.block->ruleChips().at(1)->isOn());
        QVERIFY(t.find<SelectChip>("create.expression.restrained")->isOn());
        QVERIFY(t.block->readingChips().at(1)->isOn());
        QCOMPARE(t.block->reading()->summary(), std::optional<QString>(QStringLiteral("Studio")));
        QVERIFY(!t.find<ToggleSwitch>("create.choices")->isOn());
        // Rules and reading chips carry no identifier.
        for (SelectChip* chip : t.block->ruleChips() + t.block->readingChips())
            QVERIFY(chip->objectName().isEmpty());
        QVERIFY(t.block->lookField()->entry()->objectName().isEmpty());
    }

    void theImagesSummaryNamesTheFrequency_data()
    {
        QTest::addColumn<Domain::ImageFrequency>("frequency");
        QTest::addColumn<QString>("summary");
        QTest::newRow("off") << Domain::ImageFrequency::off << "Off";
        QTest::newRow("sparse") << Domain::ImageFrequency::sparse << "Sparse";
        QTest::newRow("cinematic") << Domain::ImageFrequency::cinematic << "Cinematic";
        QTest::newRow("lavish") << Domain::ImageFrequency::lavish << "Lavish";
        QTest::newRow("unlimited") << Domain::ImageFrequency::unlimited << "Unlimited";
    }

    void theImagesSummaryNamesTheFrequency()
    {
        QFETCH(Domain::ImageFrequency, frequency);
        QFETCH(QString, summary);
        Telling t;
        t.draft.setVisualsEnabled(true);
        t.open();
        // The section starts closed, which is when its summary has to stand in for the controls
        // inside. The frequency is set afterwards so that the summary must update in place.
        QVERIFY(!t.block->images()->isOpen());
        t.draft.setImageFrequency(frequency);
        QCOMPARE(t.block->images()->summary(), std::optional<QString>(summary));
        QVERIFY(t.block->images()->isSummaryShown());
    }

    void choosingARunnerAgainResetsTheWorkflow()
    {
        Telling t;
        t.draft.setVisualsEnabled(true);
        t.draft.setImageProvider(ImageProvider::comfy);
        t.draft.setImageWorkflow(QStringLiteral("storyhost-scene"));
        t.reveal();
        t.open();
        // Comfy is already the provider, so this click changes only the workflow, from
        // "storyhost-scene" back to "auto". It still counts as one save.
        t.block->runnerPicker()->row(ImageProvider::comfy)->click();
        QCOMPARE(t.draft.imageProvider(), ImageProvider::comfy);
        QCOMPARE(t.draft.imageWorkflow(), QStringLiteral("auto"));
        QCOMPARE(t.saves, 1);
        QVERIFY(t.block->runnerPicker()->autoChip()->isOn());
    }

    void theLookPromptFollowsTheWorld()
    {
        Telling t;
        t.draft.setVisualsEnabled(true);
        t.open();
        QCOMPARE(t.block->lookField()->prompt(), QStringLiteral("ink wash, low light, no text"));
        QVERIFY(t.block->lookField()->isPromptShown());
        HostAPI::WorldTheme theme;
        theme.id = QStringLiteral("coastal");
        theme.imageStyle = QStringLiteral("woodcut, salt-faded");
        t.draft.choose(theme);
        QCOMPARE(t.block->lookField()->prompt(), QStringLiteral("woodcut, salt-faded"));
        // The reader's own look stays the draft's, untouched by the world.
        QCOMPARE(t.draft.imageStyle(), QString());
        // The prompt is only a suggestion shown in an empty field, so it gives way as soon as the
        // draft has a look of its own.
        t.draft.setImageStyle(QStringLiteral("charcoal"));
        QCOMPARE(t.block->lookField()->text(), QStringLiteral("charcoal"));
        QVERIFY(!t.block->lookField()->isPromptShown());
    }

    void whoSteersNamesTheCurrentCharacter()
    {
        Telling t;
        t.draft.protagonist()->setName(QStringLiteral("Mara"));
        t.open();
        // Joins the text of every label in the picker, so the test does not depend on which label
        // holds the sentence.
        auto sentence = [&] {
            QStringList texts;
            for (QLabel* label : t.block->controlPicker()->findChildren<QLabel*>())
                texts.append(label->text());
            return texts.join('\n');
        };
        QVERIFY(sentence().contains(CharacterControlPicker::sentence(QStringLiteral("Mara"))));
        // A restored draft brings another character, which the picker follows.
        BundledLibrary voices;
        StoryDraft other(voices);
        other.protagonist()->setName(QStringLiteral("Ike"));
        t.draft.restore(other.recovery());
        QVERIFY(sentence().contains(CharacterControlPicker::sentence(QStringLiteral("Ike"))));
        // The character is fetched from the draft again, since restore() has put another in place.
        // Renaming it shows that the picker now listens to the new character and did not just
        // redraw once.
        t.draft.protagonist()->setName(QStringLiteral("Ike Vell"));
        QVERIFY(sentence().contains(CharacterControlPicker::sentence(QStringLiteral("Ike Vell"))));
    }

    // ---- Image capabilities ----

    void capabilitiesAreAskedOncePerSwitchOnWhileNoneAreKnown()
    {
        // With both lists empty no answer ever makes a runner known, so the block keeps its reason
        // to ask and each switch-on can be counted.
        Telling t(Host::readyToDraw, Json{{"providers", Json::array()}, {"workflows", Json::array()}});
        t.settle();
        const int atStart = t.asked(); // the store's own ask after the probe
        t.open();
        t.settle();
        QCOMPARE(t.asked(), atStart); // visuals off: nothing to ask

        t.block->visualsSwitch()->click();
        QVERIFY(t.draft.visualsEnabled());
        t.settle();
        QCOMPARE(t.asked(), atStart + 1);
        // Still none known: every switch-on asks again, switching off asks nothing.
        t.block->visualsSwitch()->click();
        t.settle();
        QCOMPARE(t.asked(), atStart + 1);
        t.block->visualsSwitch()->click();
        t.settle();
        QCOMPARE(t.asked(), atStart + 2);
        // Coming on screen with visuals on asks again.
        t.block->hide();
        t.settle();
        QCOMPARE(t.asked(), atStart + 2);
        t.block->show();
        t.settle();
        QCOMPARE(t.asked(), atStart + 3);
        // A flip on and off before the block gets to it asks nothing.
        t.draft.setVisualsEnabled(false);
        // No events run between the three calls, so by the time the block acts it finds visuals
        // off again.
        t.draft.setVisualsEnabled(true);
        t.draft.setVisualsEnabled(false);
        t.settle();
        QCOMPARE(t.asked(), atStart + 3);
        // Hiding before the block gets to it asks nothing either.
        t.draft.setVisualsEnabled(true);
        // Visuals stay on this time, so being off screen is what holds the ask back.
        t.block->hide();
        t.settle();
        QCOMPARE(t.asked(), atStart + 3);
        QCOMPARE(t.saves, 0);
    }

    void knownRunnersAreNotAskedForAgain()
    {
        Telling t;
        t.settle();
        // Checks the premise: with no providers known the block would ask on opening, and the
        // final count would fail for another reason.
        QVERIFY(!t.h.store().imageCapabilities().providers.isEmpty());
        const int atStart = t.asked();
        t.draft.setVisualsEnabled(true);
        t.open();
        t.settle();
        // Visuals start on, so these two clicks switch them off and on again, the same move that
        // asks when no runners are known.
        t.block->visualsSwitch()->click();
        t.block->visualsSwitch()->click();
        t.settle();
        QCOMPARE(t.asked(), atStart);
    }

    void runnersLoadedByTheBlockReachThePicker()
    {
        // The probe's own ask fails; the block's ask brings the runners.
        testsupport::StoreHarness* h = nullptr;
        // Starting idle keeps the constructor from probing, which leaves time to script the first
        // answer before anything asks for it.
        Telling t(Host::idle);
        h = &t.h;
        {
            auto guard = h->host().lock();
            h->host().state().comfyReady = true;
        }
        // The scripted answer succeeds but has empty lists, so the store still knows no runners.
        // It is used up by the probe's ask, and the block's later ask gets the host's own answer.
        h->host().script("GET", imageCapabilitiesRoute, storyhost::Response::json(200, Json{{"providers", Json::array()},
                                                                                       {"workflows", Json::array()}}));
        finish(h->store().probe({.announced = true, .catchUp = true}));
        t.settle();
        QVERIFY(h->store().imageCapabilities().providers.isEmpty());
        t.draft.setVisualsEnabled(true);
        t.reveal();
        // Opening with visuals on and no runners known triggers the ask. The picker is built
        // before the answer arrives, so its comfy row shows that it refreshes with the store.
        t.open();
        t.settle();
        QVERIFY(!h->store().imageCapabilities().providers.isEmpty());
        QVERIFY(t.block->runnerPicker()->row(ImageProvider::comfy));
    }
};

QTEST_MAIN(TestTellingBlock)
#include "tst_tellingblock.moc"
