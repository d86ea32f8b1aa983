#pragma once

// How one story family is drawn as a map: the rows that show under the
// reader's folds or search, each with the ancestor columns a line passes
// through and whether it closes its parent's branch, and the chain of paths
// from the family's root down to one path. Pure functions of their arguments,
// linear in the number of paths, built for the host's depth-first order.

#include "pathcontracts.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

struct PathMapRow {
    Domain::StoryPath node;
    // One entry per ancestor column (depth - 1 of them, none at depth 0 or 1),
    // nearest the root first: true where that ancestor's line runs on through this row.
    std::vector<bool> rails;
    // The last shown row among the rows of the same parent (roots: among the roots).
    bool last = false;
};

namespace PathMapLayout {

// The query as matched: trimmed, lower-cased without a locale, then in
// composed (NFC) form. Empty: no search.
QString searchText(const QString& query);
// Whether `title` holds `text` (a searchText) once lower-cased and composed.
bool matches(const QString& title, const QString& text);

// The rows to draw, in the family's order. While a search is active the folds
// are ignored and a match keeps its ancestors; a matching family title keeps
// every path. A negative depth counts as 0.
std::vector<PathMapRow> rows(const Domain::PathFamily& family, const QSet<QString>& collapsed,
                             const QString& query);

// The family's paths from the topmost reachable ancestor down to `id`, root
// first; empty for no id or an unknown one. The first of duplicate ids stands
// for them all; a loop stops at the first repeated id.
QList<Domain::StoryPath> ancestry(const Domain::PathFamily& family,
                                  const std::optional<QString>& id);
// The ids of that chain, as a set.
QSet<QString> ancestryIDs(const Domain::PathFamily& family, const std::optional<QString>& id);

} // namespace PathMapLayout
