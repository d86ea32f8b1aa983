#include "pathmaplayout.h"

#include "wirefields.h"

#include <QHash>
#include <algorithm>

namespace PathMapLayout {

QString searchText(const QString& query)
{
    return wire::composed(query.trimmed().toLower());
}

bool matches(const QString& title, const QString& text)
{
    return wire::composed(title.toLower()).contains(text);
}

std::vector<PathMapRow> rows(const Domain::PathFamily& family, const QSet<QString>& collapsed,
                             const QString& query)
{
    const QString text = searchText(query);
    const bool searching = !text.isEmpty();
    const auto& nodes = family.nodes;
    const qsizetype count = nodes.size();

    // Which paths a search keeps: the matches and, by one backward scan, their ancestors.
    std::vector<bool> candidate(size_t(count), true);
    if (searching && !matches(family.title, text)) {
        QSet<QString> kept;
        for (qsizetype i = count - 1; i >= 0; --i) {
            const Domain::StoryPath& node = nodes[i];
            if (matches(node.title, text))
                kept.insert(node.id);
            if (node.parentID && kept.contains(node.id))
                kept.insert(*node.parentID);
        }
        for (qsizetype i = 0; i < count; ++i)
            candidate[size_t(i)] = kept.contains(nodes[i].id);
    }

    // The depth each path is laid out at: the host's, but never deeper than
    // one below its parent as laid out, and 0 for a path whose parent has not
    // come before it. A depth the parent chain cannot back (a million levels
    // under a root) would otherwise cost work and memory by its size.
    std::vector<qint64> depths(size_t(count), 0);
    {
        QHash<QString, qint64> laidOut;
        laidOut.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            const Domain::StoryPath& node = nodes[i];
            qint64 ceiling = 0;
            if (node.parentID) {
                const auto parent = laidOut.constFind(*node.parentID);
                if (parent != laidOut.constEnd())
                    ceiling = *parent + 1;
            }
            const qint64 depth = std::clamp<qint64>(node.depth, 0, ceiling);
            depths[size_t(i)] = depth;
            // The first of duplicate ids stands for them all.
            if (!laidOut.contains(node.id))
                laidOut.insert(node.id, depth);
        }
    }

    // One forward scan: folds hide what follows a folded path at a greater depth.
    std::vector<qsizetype> shown;
    shown.reserve(size_t(count));
    bool skipping = false;
    qint64 foldDepth = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (!candidate[size_t(i)])
            continue;
        const qint64 depth = depths[size_t(i)];
        if (skipping && depth > foldDepth)
            continue;
        skipping = false;
        shown.push_back(i);
        if (!searching && collapsed.contains(nodes[i].id)) {
            skipping = true;
            foldDepth = depth;
        }
    }

    QHash<QString, QString> lastChild;
    lastChild.reserve(qsizetype(shown.size()));
    for (qsizetype i : shown)
        lastChild.insert(nodes[i].parentID.value_or(QString()), nodes[i].id);

    // The rail stack, kept as the shown rows that still stand in it: entry
    // k - 1 of the stack is the negation of `last` of the latest row at depth
    // k, as long as no shallower row came after it (a row at depth d cuts the
    // stack to d entries). Those rows have strictly growing depths; a row pops
    // the ones as deep as itself or deeper and reads its deepest rails from
    // the top, so each row costs a constant amount however deep it is.
    struct Standing {
        qint64 depth;
        bool runsOn;
    };
    std::vector<Standing> standing;
    std::vector<PathMapRow> out;
    out.reserve(shown.size());
    for (qsizetype i : shown) {
        const Domain::StoryPath& node = nodes[i];
        const qint64 depth = depths[size_t(i)];
        const bool last = lastChild.value(node.parentID.value_or(QString())) == node.id;
        while (!standing.empty() && standing.back().depth >= depth)
            standing.pop_back();
        PathMapRow row{.node = node, .rails = {}, .last = last};
        row.node.depth = depth;
        // Columns depth - 1 - held … depth - 2, nearest the root first; a
        // column whose ancestor row is not standing (a skipped level) is false.
        // A row too deep for all of them keeps column 0 in the first place:
        // the rail nearest the root runs on beside rows of every depth.
        const qint64 held = std::clamp<qint64>(depth - 1, 0, qint64(kRailsKept));
        const bool cut = depth - 1 > qint64(kRailsKept);
        row.rails.assign(size_t(held), false);
        if (cut && !standing.empty() && standing.front().depth == 1)
            row.rails[0] = standing.front().runsOn;
        auto from = standing.rbegin();
        for (qint64 k = 0; k < held - (cut ? 1 : 0); ++k) {
            const qint64 column = depth - 2 - k; // the ancestor at depth column + 1
            while (from != standing.rend() && from->depth > column + 1)
                ++from;
            if (from != standing.rend() && from->depth == column + 1)
                row.rails[size_t(held - 1 - k)] = from->runsOn;
        }
        if (depth >= 1)
            standing.push_back({depth, !last});
        out.push_back(std::move(row));
    }
    return out;
}

QList<Domain::StoryPath> ancestry(const Domain::PathFamily& family,
                                  const std::optional<QString>& id)
{
    if (!id)
        return {};
    QHash<QString, qsizetype> index;
    index.reserve(family.nodes.size());
    // Backwards, so the first of duplicate ids is the one kept.
    for (qsizetype i = family.nodes.size() - 1; i >= 0; --i)
        index.insert(family.nodes[i].id, i);

    QList<Domain::StoryPath> chain;
    QSet<QString> visited;
    auto at = index.constFind(*id);
    while (at != index.constEnd()) {
        const Domain::StoryPath& node = family.nodes[*at];
        if (visited.contains(node.id))
            break;
        visited.insert(node.id);
        chain.append(node);
        if (!node.parentID)
            break;
        at = index.constFind(*node.parentID);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

QSet<QString> ancestryIDs(const Domain::PathFamily& family, const std::optional<QString>& id)
{
    QSet<QString> ids;
    for (const Domain::StoryPath& node : ancestry(family, id))
        ids.insert(node.id);
    return ids;
}

} // namespace PathMapLayout
