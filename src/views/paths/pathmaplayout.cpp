#include "pathmaplayout.h"

#include <QHash>
#include <algorithm>

namespace PathMapLayout {

namespace {

qint64 depthOf(const Domain::StoryPath& node)
{
    return std::max<qint64>(node.depth, 0);
}

} // namespace

QString searchText(const QString& query)
{
    return query.trimmed().toLower().normalized(QString::NormalizationForm_C);
}

bool matches(const QString& title, const QString& text)
{
    return title.toLower().normalized(QString::NormalizationForm_C).contains(text);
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

    // One forward scan: folds hide what follows a folded path at a greater depth.
    std::vector<qsizetype> shown;
    shown.reserve(size_t(count));
    bool skipping = false;
    qint64 foldDepth = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (!candidate[size_t(i)])
            continue;
        const Domain::StoryPath& node = nodes[i];
        const qint64 depth = depthOf(node);
        if (skipping && depth > foldDepth)
            continue;
        skipping = false;
        shown.push_back(i);
        if (!searching && collapsed.contains(node.id)) {
            skipping = true;
            foldDepth = depth;
        }
    }

    QHash<QString, QString> lastChild;
    lastChild.reserve(qsizetype(shown.size()));
    for (qsizetype i : shown)
        lastChild.insert(nodes[i].parentID.value_or(QString()), nodes[i].id);

    std::vector<PathMapRow> out;
    out.reserve(shown.size());
    std::vector<bool> stack;
    for (qsizetype i : shown) {
        const Domain::StoryPath& node = nodes[i];
        const size_t depth = size_t(depthOf(node));
        const bool last = lastChild.value(node.parentID.value_or(QString())) == node.id;
        stack.resize(depth, false);
        PathMapRow row{.node = node, .rails = {}, .last = last};
        if (depth > 1)
            row.rails.assign(stack.begin(), stack.begin() + std::ptrdiff_t(depth - 1));
        if (depth >= 1)
            stack[depth - 1] = !last;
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
