#pragma once

// What the story paths page remembers while it is shown: the catalogue, the
// family the reader chose, the selection, the folds and which default folds
// were applied, the search, the load's trouble and the counters that restart
// the load and ask the tree to bring a path into view. A plain value; the
// rules that take the focus or open story's id take it as an argument.

#include "pathcontracts.h"

#include <QSet>
#include <QString>
#include <optional>

struct PathsPageState {
    std::optional<HostAPI::PathCatalog> catalog;
    QString familyID;
    std::optional<QString> selectedID;
    QSet<QString> collapsed;
    // Family ids folded once, and "family:story" ways unfolded once.
    QSet<QString> initialized;
    QString query;
    QString trouble;
    bool loading = false;
    int reload = 0;
    int locate = 0;
    std::optional<QString> focusedNode;

    // The family shown: the chosen one, else the focus story's, else the first;
    // while a search is active, the chosen one only while it has rows, else the
    // first that has. `familyID` is never changed by it.
    const Domain::PathFamily* family(const std::optional<QString>& focusID) const;
    // One family of one story.
    bool singlePath() const;
    // Folds the shown family the first time it shows (roots, leaves and the
    // way to `focusID` stay open) and opens the way to `focusID` once per
    // family and story.
    void initializeFamily(const std::optional<QString>& focusID);
    // Shows the family of the open story with the search cleared, selects the
    // story, unfolds the way to it and asks to locate; false when it changed nothing.
    bool findCurrent(const std::optional<QString>& openStoryID);
    // The family change of the picker.
    void chooseFamily(const QString& id, const std::optional<QString>& focusID);
    // Opens every path of the family; folds of other families stay.
    void expandAll(const Domain::PathFamily& family);
    void toggleFold(const QString& id);
};

// The previewed node of a family: the selection, else the open story, else the first node.
const Domain::StoryPath* previewedNode(const Domain::PathFamily& family,
                                       const std::optional<QString>& selectedID,
                                       const std::optional<QString>& openStoryID);
