/*
 * Draws the story paths sheet at several sizes and states, and one path preview, from a catalogue
 * built by hand. sampleCatalog() makes two families of linked paths, and render() hands them to
 * the sheet through adopt(). The preview page takes a node and its family from that same
 * catalogue, plus details from samplePreview(). Ids, depths and child counts are typed in rather
 * than computed, so they have to be kept consistent by hand.
 */
#include "pathsshots.h"

#include "gallery.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "paths/pathpreviewpage.h"
#include "paths/pathssheet.h"
#include "paths/storypathspage.h"
#include "storystore.h"
#include "focusring.h"

#include <QSettings>

namespace PathsShots {

namespace {

// `depth` is not derived from `parent`: the caller passes the parent's depth plus one, and
// `children` must equal the number of nodes that name this id as their parent. The turn count only
// varies the numbers shown; a path at depth 3 gets 6 + 3 = 9. Paths start out available, and
// sampleCatalog() clears that for one of them.
Domain::StoryPath path(QString id, std::optional<QString> parent, qint64 depth, QString title,
                       qint64 children = 0)
{
    Domain::StoryPath p;
    p.id = std::move(id);
    p.parentID = std::move(parent);
    p.depth = depth;
    p.title = std::move(title);
    p.childCount = children;
    p.available = true;
    p.turnCount = 6 + depth;
    return p;
}

// `title` is the title of the path branched from. The story id is the same for every origin, so it
// does not lead back to a node; that link is parentID.
Domain::StoryOrigin origin(QString title, qint64 sequence)
{
    return {.storyID = QStringLiteral("o"),
            .title = std::move(title),
            .turnID = {},
            .variantID = {},
            .sequence = sequence,
            .excerpt = QStringLiteral("The bell rang twice, and then not at all.")};
}

// The first family is a chain with one side branch: l0 leads to l1, l2, l3, l5 and l6 in turn, and
// l4 hangs directly off l0. That is why l0 is given two children, l1, l2, l3 and l5 one each, and
// l6 and l4 none.
HostAPI::PathCatalog sampleCatalog()
{
    Domain::PathFamily lantern;
    lantern.id = QStringLiteral("lantern");
    lantern.title = QStringLiteral("The Lantern Road");
    Domain::StoryPath root = path("l0", std::nullopt, 0, "The Lantern Road", 2);
    root.excerpt = QStringLiteral(
        "Rain worked at the glass of the lamp room. Below, the harbour bells counted the hour.");
    root.savedPlaceCount = 2;
    Domain::StoryPath ferry = path("l1", "l0", 1, "The Last Ferry", 1);
    ferry.origin = origin("The Lantern Road", 2);
    ferry.alternatePassages = 1;
    Domain::StoryPath sound = path("l2", "l1", 2, "Across the Sound", 1);
    sound.origin = origin("The Last Ferry", 4);
    sound.resting = true;
    Domain::StoryPath light = path("l3", "l2", 3, "The Island Light", 1);
    light.origin = origin("Across the Sound", 3);
    Domain::StoryPath fog = path("l5", "l3", 4, "Fog Bells", 1);
    fog.origin = origin("The Island Light", 5);
    Domain::StoryPath log = path("l6", "l5", 5, "The Keeper's Log");
    log.origin = origin("Fog Bells", 1);
    log.excerpt = QStringLiteral("Every entry ends with the same word.");
    Domain::StoryPath tower = path("l4", "l0", 1, "The Lamp Tower");
    tower.origin = origin("The Lantern Road", 0);
    // Each node comes after its parent. render() picks the ferry by its position, index 1, so
    // inserting a node before it would change which path is previewed.
    lantern.nodes = {root, ferry, sound, light, fog, log, tower};
    lantern.storyCount = lantern.nodes.size();

    Domain::PathFamily ledger;
    ledger.id = QStringLiteral("ledger");
    ledger.title = QStringLiteral("The Salt Ledger");
    Domain::StoryPath gone = path("g0", std::nullopt, 0, "The Salt Ledger", 1);
    // The root of this family is unavailable but stays in the list, since its copy names it as
    // parent. The story count is therefore set to 1 by hand, although there are two nodes; the
    // first family simply counts its nodes, which gives 7.
    gone.available = false;
    Domain::StoryPath copy = path("g1", "g0", 1, "The Ledger Copied");
    copy.origin = origin("The Salt Ledger", 1);
    ledger.nodes = {gone, copy};
    ledger.storyCount = 1;
    return HostAPI::PathCatalog{{lantern, ledger}};
}

// The node is passed in so that the preview describes the same path as the page around it;
// everything else is fixed sample text and counts.
HostAPI::PathPreview samplePreview(const Domain::StoryPath& node)
{
    HostAPI::PathPreview preview;
    preview.path = node;
    preview.premise = QStringLiteral("A lamplighter walks the last road out of the city.");
    Domain::PathPassage latest;
    latest.variantID = QStringLiteral("v9");
    latest.sequence = 9;
    latest.text = QStringLiteral(
        "The ferry's engine coughed and caught. *Not tonight,* you think, and the water "
        "opens ahead of you in a long, **golden** arm.");
    latest.truncated = true;
    preview.latest = latest;
    Domain::Savepoint place;
    place.id = QStringLiteral("sp1");
    place.label = QStringLiteral("Before the crossing");
    place.turnCount = 4;
    preview.savedPlaces = {place};
    preview.versions = {
        Domain::PathVersions{.turnID = QStringLiteral("t3"), .sequence = 3, .count = 2}};
    preview.recoverableChanges = 2;
    return preview;
}

} // namespace

QStringList render(const QString& folder, const QString& scratch)
{
    QStringList written;
    QSettings settings(scratch + QStringLiteral("/paths.json"), JsonSettings::format());
    MemorySecretStore secrets;
    // Loads go to a closed loopback port; the stills take their catalogue as given.
    StoryStore store(
        {.defaults = settings,
         .secrets = secrets,
         .draftFolder = scratch + QStringLiteral("/paths-drafts"),
         .endpoint = HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:1/v1")))});
    const HostAPI::PathCatalog catalog = sampleCatalog();
    // Focused on a deep path, so the way down to it is open.
    const auto sheet = [&](bool) -> QWidget* {
        // The way down to l3 runs through l0, l1 and l2, so changing those parent links changes
        // what is open in the picture.
        auto* made = new PathsSheet(store, QStringLiteral("l3"), {}, {});
        made->root()->adopt(catalog);
        return made;
    };
    // The same builder serves both pictures, so the wide and the narrow map differ only in the
    // size they are given.
    written << Gallery::renderScreen(folder, QStringLiteral("paths"), sheet, QSize(1100, 780));
    written << Gallery::renderScreen(folder, QStringLiteral("paths-narrow"), sheet,
                                     QSize(560, 720));
    // No stories yet: the explanation wraps under the title.
    written << Gallery::renderScreen(
        folder, QStringLiteral("paths-empty"),
        [&](bool) -> QWidget* {
            auto* made = new PathsSheet(store, std::nullopt, {}, {});
            made->root()->adopt(HostAPI::PathCatalog{});
            return made;
        },
        QSize(860, 540));
    // Keyboard focus on the search field and on the refresh button: the
    // kit's ring, unlike the previewed card's fill and the current card's gold.
    written << Gallery::renderScreen(
        folder, QStringLiteral("paths-focus"),
        [&](bool dark) -> QWidget* {
            // Starts from the ordinary sheet and adds rings to the named controls. Only one widget
            // can hold keyboard focus at a time, so placing the rings directly lets several be
            // seen in one picture. A name that matches no child is passed over, which means a
            // renamed control would lose its ring without any error.
            QWidget* made = sheet(dark);
            for (const char* name : {"paths.search", "paths.refresh", "paths.family"})
                if (auto* control = made->findChild<QWidget*>(QLatin1String(name)))
                    new FocusRing(control);
            return made;
        },
        QSize(1100, 780));
    // A reference into `catalog`, which is const and lives until render() returns, so it stays
    // valid while the builder runs.
    const Domain::StoryPath& ferry = catalog.families[0].nodes[1];
    written << Gallery::renderScreen(
        folder, QStringLiteral("pathpreview"),
        [&](bool) -> QWidget* {
            // The node has to belong to the family passed with it. selectAncestor does nothing
            // here, as nobody clicks in a still.
            return new PathPreviewPage({.store = &store,
                                        .node = ferry,
                                        .family = catalog.families[0],
                                        .currentID = std::nullopt,
                                        .selectAncestor = [](QString) {},
                                        .preview = samplePreview(ferry)});
        },
        QSize(520, 760));
    return written;
}

} // namespace PathsShots
