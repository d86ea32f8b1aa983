/*
 * Builds two design shots of the world choices: a whole studio with a host's themes, and the
 * single pickers and suggestion rows on a page of their own. A loopback host serves three sample
 * themes; each scene loads them into its store first and then builds widgets that read them from
 * there. The host outlives both stores. Builders clear the saved and hidden ideas before making a
 * spark library, because the settings live on between runs of the same builder.
 */
#include "studio/worldsshots.h"

#include "drafting/bundledlibrary.h"
#include "drafting/sparklibrary.h"
#include "drafting/storydraft.h"
#include "gallery.h"
#include "studio/draftstudioview.h"
#include "studio/kindpicker.h"
#include "studio/settingpicker.h"
#include "studio/sparkrail.h"
#include "studio/studioshotkit.h"
#include "studio/worldsuggestions.h"
#include "surfacefill.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

namespace WorldsShots {

namespace {

using namespace StudioShotKit;

// One setting in the JSON shape of a theme. `conventions` is an empty list for all samples, and
// `primers` is empty unless given: of the settings below, just "harbour-town" passes any.
QJsonObject setting(const char* id, const char* label, const char* blurb, QJsonArray primers = {})
{
    return {{"id", id}, {"label", label}, {"blurb", blurb}, {"conventions", QJsonArray()}, {"primers", primers}};
}

// The themes a host might offer: settings with ideas, tones and roles.
QJsonArray sampleThemes()
{
    // The fullest sample: three settings, one of them with two primers, next to two without. Its
    // first primer is the same sentence the studio scene uses as its premise.
    const QJsonObject coastal{
        {"id", "coastal"},
        {"label", "Coastal"},
        {"blurb", "Where the land ends and the lamps begin: harbours, wrecks and the people who keep the lights."},
        {"settings", QJsonArray{setting("harbour-town", "Harbour town", "Salt, rope and a bell for every drowned ship.",
                                        QJsonArray{"The harbour bells ring for a ship that sank years ago.",
                                                   "A smuggler asks you to keep a lantern lit all night, and not "
                                                   "to ask what it is for."}),
                                setting("deep-forest", "Deep forest", "Old trees above the cliffs."),
                                setting("salt-marsh", "Salt marsh", "Reeds, mud and the long grey tide.")}},
        {"archetypes", QJsonArray{"Smuggler", "Lighthouse keeper", "Harbour pilot"}},
        {"sparks", QJsonArray{"A lighthouse goes dark on the longest night."}},
        {"tones", QJsonArray{"wistful", "tense", "salt-bitter"}},
        {"imageStyle", "ink wash"}};
    // The sparse case: no settings and no archetypes, one tone and one spark.
    const QJsonObject gothic{{"id", "gothic"},
                             {"label", "Gothic"},
                             {"blurb", "Candles, debts and old houses."},
                             {"settings", QJsonArray()},
                             {"archetypes", QJsonArray()},
                             {"sparks", QJsonArray{"An heir returns to a house that remembers her."}},
                             {"tones", QJsonArray{"dread"}},
                             {"imageStyle", "charcoal"}};
    // The long blurb gives the views a text that has to wrap or be cut. This theme is the one the
    // second scene chooses.
    const QJsonObject frontier{
        {"id", "frontier"},
        {"label", "Frontier"},
        {"blurb", "Wide country at the edge of the maps, where the rail has not reached yet and every town keeps its "
                  "own law, its own saints and its own way of burying the people who came to change it."},
        {"settings", QJsonArray{setting("dust-town", "Dust town", "One street, two saloons and a gallows."),
                                setting("high-plains", "High plains", "Grass to the sky.")}},
        {"archetypes", QJsonArray{"Sheriff", "Card sharp"}},
        {"sparks", QJsonArray{"The last stagecoach leaves with one seat empty."}},
        {"tones", QJsonArray{"dusty", "laconic"}},
        {"imageStyle", "sepia photograph"}};
    // The order matters: the second scene takes its theme by index, and at(2) must stay "frontier"
    // for its tone and options to fit.
    return {coastal, gothic, frontier};
}

// Loads the host's themes into the store before the shot.
void loadThemes(StoryStore& store)
{
    // await pumps events until the load ends or its time is up. The loopback host lives in the
    // same process and needs those events to answer, so blocking here without pumping would leave
    // the request unanswered. The failure is cleared afterwards so that none is left for a view to
    // show.
    await(store.loadWorldThemes());
    store.clearLastFailure();
}

} // namespace

// The order in each scene is fixed: host, store, themes, then the shot. Loading happens once
// outside the builder, so its repeated runs draw from the same loaded themes.
QStringList render(const QString& folder, const QString& scratch)
{
    QStringList written;
    BundledLibrary content;
    // Answers every request with the sample themes, so the studio opens with
    // them as it would against a real host.
    const LoopbackHost host({{"/", QJsonObject{{"themes", sampleThemes()}}}});
    {
        ShotStore themed(scratch, QStringLiteral("worlds-studio"), host.endpoint(),
                         QStringLiteral("shots-key"));
        loadThemes(themed.store);
        written << Gallery::renderScreen(
            folder, QStringLiteral("worlds-studio"),
            [&](bool) -> QWidget* {
                // Each scheme starts from the same ideas.
                themed.settings.remove(QStringLiteral("sparks.personal"));
                themed.settings.remove(QStringLiteral("sparks.hidden"));
                // Made after the two keys are removed, so it starts without ideas from an earlier
                // run; the save below then adds the same single one each time.
                auto* sparks = new SparkLibrary(themed.settings);
                sparks->save(QStringLiteral("A clockmaker's apprentice finds a clock that runs a day ahead."));
                DraftStudioView* view = preparedStudio(themed.store, content, *sparks);
                // The library has to exist before the studio that is given it, so it starts
                // without a parent and is handed over here. From then on it is deleted with the
                // view, and each run of the builder has its own.
                sparks->setParent(view);
                view->draft()->setPremise(QStringLiteral("The harbour bells ring for a ship that sank years ago."));
                return view;
            },
            QSize(720, 1000));
    }
    {
        ShotStore themed(scratch, QStringLiteral("worlds-parts"), host.endpoint(),
                         QStringLiteral("shots-key"));
        loadThemes(themed.store);
        written << Gallery::renderScreen(
            folder, QStringLiteral("worlds-parts"),
            [&](bool) -> QWidget* {
                // The hideAll below would otherwise carry over to the next run through the shared
                // settings.
                themed.settings.remove(QStringLiteral("sparks.personal"));
                themed.settings.remove(QStringLiteral("sparks.hidden"));
                auto* page = new SurfaceFill;
                // The page owns what its blocks are given; they go before it.
                auto* sparks = new SparkLibrary(themed.settings, page);
                // Parented to the page, like the spark library, so both last beyond this builder
                // and are deleted with the page.
                auto* draft = new StoryDraft(content, page);
                // The draft first takes the store's themes and then chooses one of them. at()
                // needs a valid index, so the load above must have delivered at least three
                // themes. The tone is set last and so is the draft's final word on it.
                draft->adopt(themed.store.worldThemes());
                draft->choose(themed.store.worldThemes().at(2));
                // Differs from the theme's own "laconic" by its capital and its trailing space, so
                // the tone row meets typed text that is not an exact copy of an option.
                draft->setTone(QStringLiteral("Laconic "));
                // Carries plain pointers and owns nothing: the store belongs to the scene's block,
                // the draft and the sparks to the page.
                const StudioContext context{
                    .store = &themed.store, .draft = draft, .sparks = sparks};

                auto* column = new QVBoxLayout(page);
                column->setContentsMargins(18, 18, 18, 18);
                column->setSpacing(24);
                column->addWidget(new KindPicker(context, page));
                column->addWidget(new SettingPicker(context, page));
                // The row knows no draft; it reads and writes the tone through the two callbacks.
                // They capture the pointer by value because they are called after this builder's
                // locals are gone.
                auto* tones = new WorldSuggestions({.label = QStringLiteral("Tone suggestions"),
                                                    .identifierRoot = QStringLiteral("create.tones"),
                                                    .text = [draft] { return draft->tone(); },
                                                    .setText = [draft](const QString& t) { draft->setTone(t); }},
                                                   page);
                column->addWidget(tones);
                // Gives the row the chosen theme's tones, "dusty" and "laconic". The index must
                // match the theme chosen above.
                tones->setOptions(themed.store.worldThemes().at(2).tones);
                // Comes before the rail is built, so the rail starts with a list whose ideas are
                // all hidden.
                sparks->hideAll();
                column->addWidget(new SparkRail(context, page));
                column->addStretch(1);
                return page;
            },
            QSize(560, 520));
    }
    return written;
}

} // namespace WorldsShots
