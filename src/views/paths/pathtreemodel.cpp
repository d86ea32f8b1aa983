/*
 * Holds the visible rows of one family and tells the view exactly how they change. update()
 * compares the new inputs with the old ones and picks the mildest signal: nothing, dataChanged,
 * row ranges from diffRows(), or a reset for a different family. The inputs are replaced before
 * signals go out, because data() and the state queries read them while the view reacts. Card
 * heights are measured on demand and dropped when something they depend on changes.
 */
#include "pathtreemodel.h"

#include "pathcard.h"
#include "pathrowgeometry.h"

namespace {

// Each row's position in the family's node list (rows are a subsequence of it).
std::vector<qsizetype> positions(const Domain::PathFamily& family,
                                 const std::vector<PathMapRow>& rows)
{
    std::vector<qsizetype> out;
    out.reserve(rows.size());
    // One forward pass is enough because rows keep the family's order. For nodes A B C D and rows
    // A C D the result is 0, 2, 3.
    qsizetype k = 0;
    for (const PathMapRow& row : rows) {
        while (k < family.nodes.size() && family.nodes[k].id != row.node.id)
            ++k;
        out.push_back(k++);
    }
    return out;
}

} // namespace

PathTreeModel::PathTreeModel(QObject* parent) : QAbstractListModel(parent) {}

int PathTreeModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool PathTreeModel::showsFold(const PathMapRow& row) const
{
    // While a search is active, rows have no fold control. A query of blanks does not count as a
    // search.
    return row.node.childCount > 0 && m_in.query.trimmed().isEmpty();
}

QVariant PathTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PathMapRow& r = m_rows[size_t(index.row())];
    const QString& id = r.node.id;
    const QString foldLabel = (isFolded(id) ? QStringLiteral("Show") : QStringLiteral("Hide")) +
                              QStringLiteral(" branches of ") + r.node.title;
    switch (role) {
    case Qt::DisplayRole:
        return r.node.title;
    case NodeIDRole:
        return id;
    case IdentifierRole:
        return QStringLiteral("paths.node.") + id;
    case FoldIdentifierRole:
        return showsFold(r) ? QStringLiteral("paths.fold.") + id : QString();
    case FoldLabelRole:
        return showsFold(r) ? foldLabel : QString();
    case Qt::AccessibleTextRole:
        return PathCard::texts(r.node, isCurrent(id)).join(QStringLiteral(", "));
    case Qt::AccessibleDescriptionRole:
        return showsFold(r) ? foldLabel : QString();
    default:
        return {};
    }
}

int PathTreeModel::rowOf(const QString& id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].node.id == id)
            return int(i);
    // Also the answer for a path that exists but is folded away or filtered out.
    return -1;
}

int PathTreeModel::cardHeight(int i, int rowWidth) const
{
    const PathMapRow& r = m_rows[size_t(i)];
    const int width = PathRowGeometry::cardWidth(r.node.depth, m_in.wide, rowWidth);
    // Keyed by path and then by width, so a resize adds an entry and returning to an earlier width
    // finds the old one.
    auto& byWidth = m_heights[r.node.id];
    auto found = byWidth.constFind(width);
    if (found != byWidth.constEnd())
        return *found;
    const int height = PathCard::height(r.node, isCurrent(r.node.id), width);
    byWidth.insert(width, height);
    return height;
}

void PathTreeModel::update(Inputs next)
{
    const bool sameFamily = m_in.family.has_value() == next.family.has_value() &&
                            (!next.family || *m_in.family == *next.family);
    // Folds and the search decide which rows exist; the remaining inputs change only how existing
    // rows look.
    const bool rowsChange =
        !sameFamily || m_in.collapsed != next.collapsed || m_in.query != next.query;
    const bool marksChange =
        m_in.selectedID != next.selectedID || m_in.openID != next.openID || m_in.wide != next.wide;
    if (!rowsChange && !marksChange)
        return;
    // The open path goes into the height calculation, so a new open story makes cached heights
    // stale. Selection does not, and keeps them.
    if (!sameFamily || m_in.openID != next.openID || m_in.wide != next.wide)
        m_heights.clear();
    const Inputs previous = std::exchange(m_in, std::move(next));
    if (!sameFamily || previous.openID != m_in.openID)
        m_chain =
            m_in.family ? PathMapLayout::ancestryIDs(*m_in.family, m_in.openID) : QSet<QString>();
    if (!sameFamily) {
        beginResetModel();
        m_rows = m_in.family ? PathMapLayout::rows(*m_in.family, m_in.collapsed, m_in.query)
                             : std::vector<PathMapRow>();
        endResetModel();
        // A reset makes the view read everything again, so no dataChanged is needed after it.
        return;
    }
    if (rowsChange)
        diffRows(PathMapLayout::rows(*m_in.family, m_in.collapsed, m_in.query));
    // diffRows() overwrites shared rows without a signal, so this one covers their new rails and
    // last marks as well as changed marks and fold labels.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

void PathTreeModel::diffRows(std::vector<PathMapRow> next)
{
    const Domain::PathFamily& family = *m_in.family;
    std::vector<qsizetype> oldPos = positions(family, m_rows);
    const std::vector<qsizetype> newPos = positions(family, next);
    // Walk both in family order: rows only in the old list go, rows only in
    // the new one come, shared rows take their new rails and last mark.
    size_t i = 0, j = 0;
    while (i < m_rows.size() || j < next.size()) {
        // Equal positions mean the same node in both lists.
        if (i < m_rows.size() && j < next.size() && oldPos[i] == newPos[j]) {
            m_rows[i] = next[j];
            ++i;
            ++j;
            continue;
        }
        // Folding B in A B C D, where C is its branch, compares old positions 0 1 2 3 with new 0 1
        // 3. At i = j = 2 the old 2 is below the new 3, so row 2 is removed and D then matches.
        if (j >= next.size() || (i < m_rows.size() && oldPos[i] < newPos[j])) {
            size_t end = i;
            while (end < m_rows.size() && (j >= next.size() || oldPos[end] < newPos[j]))
                ++end;
            beginRemoveRows({}, int(i), int(end) - 1);
            m_rows.erase(m_rows.begin() + std::ptrdiff_t(i), m_rows.begin() + std::ptrdiff_t(end));
            // The positions are edited along with the rows, because i indexes both.
            oldPos.erase(oldPos.begin() + std::ptrdiff_t(i), oldPos.begin() + std::ptrdiff_t(end));
            endRemoveRows();
            continue;
        }
        // Reached only when next[j] comes before the old row at i or the old rows have run out, so
        // the range holds at least one row. Neighbouring new rows are joined into one insertion.
        size_t end = j;
        while (end < next.size() && (i >= m_rows.size() || newPos[end] < oldPos[i]))
            ++end;
        // Qt takes the last row inclusively: one row at i = 2 is announced as 2 to 2.
        beginInsertRows({}, int(i), int(i + (end - j)) - 1);
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(i), next.begin() + std::ptrdiff_t(j),
                      next.begin() + std::ptrdiff_t(end));
        oldPos.insert(oldPos.begin() + std::ptrdiff_t(i), newPos.begin() + std::ptrdiff_t(j),
                      newPos.begin() + std::ptrdiff_t(end));
        endInsertRows();
        i += end - j;
        j = end;
    }
}
