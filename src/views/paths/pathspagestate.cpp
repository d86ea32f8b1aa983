/*
 * Decides which family and node the paths page shows and keeps its folds in step with the focus
 * and open stories. family() is the central rule and works from the catalogue, the chosen id and
 * the query, so the methods that change the choice write those fields first and apply folds
 * afterwards. Folds are held as one set of node ids across families. The pointers handed out point
 * into the catalogue or the family passed in and last no longer than it does.
 */
#include "pathspagestate.h"

#include "pathmaplayout.h"

namespace {

const Domain::PathFamily* familyHolding(const QList<Domain::PathFamily>& families,
                                        const QString& id)
{
    for (const Domain::PathFamily& family : families)
        for (const Domain::StoryPath& node : family.nodes)
            if (node.id == id)
                return &family;
    return nullptr;
}

} // namespace

const Domain::PathFamily* PathsPageState::family(const std::optional<QString>& focusID) const
{
    if (!catalog)
        return nullptr;
    const QList<Domain::PathFamily>& families = catalog->families;
    const Domain::PathFamily* chosen = nullptr;
    for (const Domain::PathFamily& family : families) {
        if (family.id == familyID) {
            chosen = &family;
            break;
        }
    }
    // An id that is no longer in the catalogue lands here too, so a stale choice falls back to the
    // focus story's family.
    if (!chosen && focusID)
        chosen = familyHolding(families, *focusID);
    if (!chosen && !families.isEmpty())
        chosen = &families.front();
    if (PathMapLayout::searchText(query).isEmpty())
        return chosen;
    // The empty fold set makes this test independent of what the reader has folded.
    if (chosen && !PathMapLayout::rows(*chosen, {}, query).empty())
        return chosen;
    for (const Domain::PathFamily& family : families)
        if (!PathMapLayout::rows(family, {}, query).empty())
            return &family;
    return nullptr;
}

bool PathsPageState::singlePath() const
{
    return catalog && catalog->families.size() == 1 && catalog->families.front().storyCount == 1;
}

void PathsPageState::initializeFamily(const std::optional<QString>& focusID)
{
    const Domain::PathFamily* shown = family(focusID);
    if (!shown)
        return;
    const QSet<QString> chain = PathMapLayout::ancestryIDs(*shown, focusID);
    // Default folds go in once per family, so paths the reader opens later are not folded again on
    // the next call.
    if (!initialized.contains(shown->id)) {
        initialized.insert(shown->id);
        for (const Domain::StoryPath& node : shown->nodes)
            if (node.depth > 0 && node.childCount > 0 && !chain.contains(node.id))
                collapsed.insert(node.id);
    }
    if (!focusID || chain.isEmpty())
        return;
    // A family already set up can receive a new focus story, whose way may be folded by then. The
    // combined key opens it once, and a fold the reader makes on that way afterwards stays.
    const QString key = shown->id + QLatin1Char(':') + *focusID;
    if (!initialized.contains(key)) {
        initialized.insert(key);
        for (const QString& id : chain)
            collapsed.remove(id);
    }
}

bool PathsPageState::findCurrent(const std::optional<QString>& openStoryID)
{
    if (!openStoryID || !catalog)
        return false;
    const Domain::PathFamily* holding = familyHolding(catalog->families, *openStoryID);
    if (!holding)
        return false;
    familyID = holding->id;
    // A remaining search could filter the story out of the tree or make family() pick another
    // family.
    query.clear();
    selectedID = openStoryID;
    for (const Domain::StoryPath& node : PathMapLayout::ancestry(*holding, openStoryID))
        collapsed.remove(node.id);
    ++locate;
    return true;
}

void PathsPageState::chooseFamily(const QString& id, const std::optional<QString>& focusID)
{
    familyID = id;
    selectedID.reset();
    query.clear();
    // Needs the new familyID and the cleared query, because it asks family() which family to fold.
    initializeFamily(focusID);
    ++locate;
}

void PathsPageState::expandAll(const Domain::PathFamily& family)
{
    for (const Domain::StoryPath& node : family.nodes)
        collapsed.remove(node.id);
}

void PathsPageState::toggleFold(const QString& id)
{
    // QSet::remove reports whether the id was there, so one lookup decides between unfolding and
    // folding.
    if (!collapsed.remove(id))
        collapsed.insert(id);
}

const Domain::StoryPath* previewedNode(const Domain::PathFamily& family,
                                       const std::optional<QString>& selectedID,
                                       const std::optional<QString>& openStoryID)
{
    // A selection left over from another family matches no node here and gives way to the open
    // story.
    for (const std::optional<QString>& wanted : {selectedID, openStoryID}) {
        if (!wanted)
            continue;
        for (const Domain::StoryPath& node : family.nodes)
            if (node.id == *wanted)
                return &node;
    }
    return family.nodes.isEmpty() ? nullptr : &family.nodes.front();
}
