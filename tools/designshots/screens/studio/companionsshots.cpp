/*
 * Takes pictures of two studio blocks against a small HTTP host that runs inside the program and
 * gives canned answers. The store probes that host once, before any page exists, and both pictures
 * then share it. The draft behind a page is made anew whenever a page is asked for, filled with
 * sample values, and lent to the block as a bare pointer, while `render` keeps it alive.
 */
#include "studio/companionsshots.h"

#include "disclosure.h"
#include "drafting/bundledlibrary.h"
#include "drafting/storydraft.h"
#include "gallery.h"
#include "studio/companionblock.h"
#include "studio/companioncard.h"
#include "studio/studioshotkit.h"
#include "studio/tellingblock.h"
#include "surfacefill.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

#include <memory>

namespace CompanionsShots {

namespace {

using namespace StudioShotKit;

QJsonObject writer(const char* id, const char* name, const char* style, const char* description)
{
    return QJsonObject{{"id", id}, {"name", name}, {"style", style}, {"description", description}};
}

// What the telling block reads: a health answer with two writers and
// pictures ready, and the image runners.
QList<LoopbackHost::Route> tellingRoutes()
{
    // LoopbackHost compares these prefixes with the start of the request's path, so they carry the
    // "/v1" that its endpoint ends in. A path that matches neither is answered with 404.
    return {
        {"/v1/health",
         QJsonObject{{"status", "ok"},
                     {"comfyReady", true},
                     {"writerAvailable", true},
                     {"writers",
                      QJsonArray{writer("current", "Current", "Steady", "The house writer."),
                                 writer("quill", "Quill", "Measured", "A patient, even hand.")}}}},
        {"/v1/image-capabilities",
         QJsonObject{
             {"providers",
              QJsonArray{QJsonObject{{"id", "auto"}, {"name", "Automatic"}, {"available", true}},
                         QJsonObject{{"id", "comfy"}, {"name", "Comfy"}, {"available", true}}}},
             {"workflows", QJsonArray{QJsonObject{{"id", "scene"},
                                                  {"name", "Scene"},
                                                  {"provider", "comfy"},
                                                  {"shotKinds", QJsonArray{"scene"}}}}}}}};
}

Domain::CharacterSeed suggestion(const QString& name, const QString& role)
{
    Domain::CharacterSeed seed;
    seed.name = name;
    seed.role = role;
    return seed;
}

// The page becomes the block's parent, so whoever deletes the page deletes the block with it. The
// stretch holds the block at the top at its own height.
QWidget* page(QWidget* block)
{
    auto* page = new SurfaceFill;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 18, 18, 18);
    block->setParent(page);
    column->addWidget(block);
    column->addStretch(1);
    return page;
}
} // namespace

QStringList render(const QString& folder, const QString& scratch)
{
    QStringList written;
    BundledLibrary content;
    // Declared before the store that talks to it, so the host is still there when the store is
    // destroyed.
    const LoopbackHost host(tellingRoutes());
    ShotStore shot(scratch, QStringLiteral("companions"), host.endpoint());
    // The host answers from this thread's event loop, so the probe can get its answer only while
    // events are processed. It comes before the pages, which are then built on a store that has
    // already asked.
    await(shot.store.probe({}));
    // Drops any failure the probe left behind, so that it can't show up in the pictures.
    shot.store.clearLastFailure();

    // Kept outside the lambdas because the blocks hold only a pointer to it. Each new page
    // replaces the draft and so destroys the one before: an earlier page must not be used after
    // that.
    std::unique_ptr<StoryDraft> draft;
    written << Gallery::renderScreen(
        folder, QStringLiteral("studio-companions"),
        [&](bool) -> QWidget* {
            draft = std::make_unique<StoryDraft>(content);
            draft->addCompanion();
            const StoryDraft::Character& wren = draft->companions().front();
            wren->setName(QStringLiteral("  Wren Alder "));
            wren->setAge(QStringLiteral("late twenties"));
            wren->setPronouns(QStringLiteral("they/them"));
            wren->setRole(QStringLiteral("ferry hand"));
            wren->setNature(QStringLiteral("Quick to laugh, slow to trust."));
            // Three shapes of suggestion: name and role, a name alone, and a role alone.
            draft->setSuggestedCompanions({suggestion(QStringLiteral("Cora"), QStringLiteral("cartographer")),
                                           suggestion(QStringLiteral("Bram"), QString()),
                                           suggestion(QString(), QStringLiteral("a voice on the radio"))});
            return page(new CompanionBlock({.store = &shot.store, .draft = draft.get(), .content = &content}));
        },
        QSize(620, 980));
    written << Gallery::renderScreen(
        folder, QStringLiteral("studio-telling"),
        [&](bool) -> QWidget* {
            draft = std::make_unique<StoryDraft>(content);
            draft->protagonist()->setName(QStringLiteral("Mara"));
            draft->setVisualsEnabled(true);
            draft->setGameMode(QStringLiteral("tabletop"));
            HostAPI::WorldTheme theme;
            theme.id = QStringLiteral("coastal");
            theme.imageStyle = QStringLiteral("woodcut, salt-faded");
            draft->choose(theme);
            auto* block = new TellingBlock({.store = &shot.store, .draft = draft.get()});
            // Opens the images section by a click on its header, as a reader would, before the
            // picture is taken.
            block->images()->header()->click();
            return page(block);
        },
        QSize(620, 1700));
    return written;
}

} // namespace CompanionsShots
