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
    // The path, its depth as laid out (see PathMapLayout::rows).
    Domain::StoryPath node;
    // The ancestor columns drawn, at most PathMapLayout::kRailsKept of them
    // (depth - 1 when fewer; none at depth 0 or 1), nearest the root first and
    // ending with the parent's column: true where that ancestor's line runs
    // on through this row. A deeper row holds column 0 and the deepest
    // others; the columns between are never drawn, and holding them would
    // make a deep chain's rows grow with its depth.
    std::vector<bool> rails;
    // The last shown row among the rows of the same parent (roots: among the roots).
    bool last = false;
};

namespace PathMapLayout {

// The ancestor columns a row holds: those a row drawn at the depth cap shows.
inline constexpr size_t kRailsKept = 3;

// The query as matched: trimmed, lower-cased without a locale, then in
// composed (NFC) form. Empty: no search.
QString searchText(const QString& query);
// Whether `title` holds `text` (a searchText) once lower-cased and composed.
bool matches(const QString& title, const QString& text);

// The rows to draw, in the family's order. While a search is active the folds
// are ignored and a match keeps its ancestors; a matching family title keeps
// every path. Each row's node carries the depth it is laid out at: the host's
// depth, but no deeper than one below its parent as laid out, and 0 for a
// negative depth or a path whose parent does not come before it. Linear in
// the number of paths whatever depths the host states; no path is dropped.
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
