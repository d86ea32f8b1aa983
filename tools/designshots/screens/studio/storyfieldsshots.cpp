/*
 * Draws the same options block twice, once closed over an untouched draft and once opened over a
 * filled one, on a store with no host to reach. A single lambda makes both kinds of page from two
 * flags and puts each page's draft in a list that lives until `render` returns. The pages are laid
 * out once off the screen before they are handed over, so the renderer starts from settled
 * heights.
 */
#include "studio/storyfieldsshots.h"

#include "disclosure.h"
#include "drafting/bundledlibrary.h"
#include "drafting/sparklibrary.h"
#include "drafting/storydraft.h"
#include "gallery.h"
#include "ink.h"
#include "studio/moreoptions.h"
#include "studio/studiocontext.h"
#include "studio/studioshotkit.h"

#include <QPainter>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace StoryFieldsShots {

namespace {

// The studio's page colour behind the block.
class StudioPage final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::page.resolve());
    }
};

// Gives the draft's text fields sample values, some long and some short. The two locked fields,
// tone and the protagonist's age, both have a value, so locked and unlocked fields appear side by
// side with text in them.
void fill(StoryDraft& draft)
{
    using HostAPI::DraftField;
    draft.setTitle(QStringLiteral("The Last Lamplighter"));
    draft.setWorld(QStringLiteral("A river city in late autumn, gas lamps, no magic"));
    draft.setTone(QStringLiteral("wistful"));
    draft.setThemes({QStringLiteral("duty"), QStringLiteral("small mercies"), QStringLiteral("the old ways")});
    draft.setOpeningImage(QStringLiteral("Fog on the quay, and one lamp still burning."));
    draft.setDirection(QStringLiteral("Short chapters. Keep the city's dialect."));
    draft.setCurrent(QStringLiteral("trust, rivalry"));
    CharacterDraft& me = *draft.protagonist();
    me.setAge(QStringLiteral("late thirties"));
    me.setRole(QStringLiteral("Lamplighter"));
    me.setNature(QStringLiteral("Careful, stubborn, quietly funny."));
    me.setHistory(
        QStringLiteral("Grew up on the east bank, left for the capital, came back when her father fell ill."));
    me.setDesire(QStringLiteral("To keep the last flame"));
    me.setFear(QStringLiteral("Being found out"));
    me.setSecrets({QStringLiteral("She set the warehouse fire")});
    draft.setLocked({DraftField::tone, DraftField::protagonistAge});
}

} // namespace

QStringList render(const QString& folder, const QString& scratch)
{
    QStringList written;
    BundledLibrary content;
    // No host: no themes, no fills.
    StudioShotKit::ShotStore offline(scratch, QStringLiteral("storyfields"));
    // Uses the shot store's settings, so it has to come after `offline`.
    SparkLibrary sparks(offline.settings);
    // The drafts outlive the pages made from them.
    std::vector<std::unique_ptr<StoryDraft>> drafts;
    auto page = [&](bool filled, bool opened) -> QWidget* {
        // The list holds pointers, so when it grows only those move; the drafts stay where they
        // are and the bare pointer taken below remains good.
        drafts.push_back(std::make_unique<StoryDraft>(content));
        StoryDraft* draft = drafts.back().get();
        if (filled)
            fill(*draft);
        auto* screen = new StudioPage;
        auto* column = new QVBoxLayout(screen);
        column->setContentsMargins(18, 18, 18, 28);
        // `write` does nothing, as there is no host to fill fields from. `draft` and `sparks` are
        // lent, and both outlive this call.
        auto* more = new MoreOptions({.store = &offline.store,
                                      .draft = draft,
                                      .sparks = &sparks,
                                      .write = [](QList<HostAPI::DraftField>) {},
                                      .content = &content},
                                     screen);
        column->addWidget(more);
        column->addStretch(1);
        if (opened)
            for (Disclosure* section : more->sections())
                section->header()->click();
        // One layout pass settles the heights of the opened fields; the
        // picture is taken after the next one.
        StudioShotKit::layOut(screen, QSize(720, 100));
        // Already shown, though not on the screen, because layOut calls show(). It has no parent,
        // so it belongs to the caller.
        return screen;
    };
    written << Gallery::renderScreen(
        folder, QStringLiteral("studio-moreoptions"), [&](bool) { return page(false, false); }, QSize(720, 360));
    written << Gallery::renderScreen(
        folder, QStringLiteral("studio-moreoptions-open"), [&](bool) { return page(true, true); }, QSize(720, 2000));
    return written;
}

} // namespace StoryFieldsShots
