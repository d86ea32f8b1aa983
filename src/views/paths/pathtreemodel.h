#pragma once

// The visible rows of one family as a list model, for the path tree. Rows
// come from PathMapLayout once per change of the family, folds, search,
// selection or open story; folds and searches move rows by inserted and
// removed ranges, selection and open-story changes by dataChanged, so the
// view keeps its scroll position and current row. Card heights are cached
// per path and width.

#include "pathmaplayout.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <optional>
#include <vector>

class PathTreeModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdentifierRole = Qt::UserRole + 1, // "paths.node." + id
        FoldIdentifierRole,                // "paths.fold." + id, empty without a control
        FoldLabelRole,                     // "Show"/"Hide" + " branches of " + title
        NodeIDRole,
    };

    struct Inputs {
        std::optional<Domain::PathFamily> family;
        QSet<QString> collapsed;
        QString query;
        std::optional<QString> selectedID;
        std::optional<QString> openID;
        bool wide = true;
    };

    explicit PathTreeModel(QObject* parent = nullptr);

    void update(Inputs inputs);
    const Inputs& inputs() const { return m_in; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const PathMapRow& row(int i) const { return m_rows[size_t(i)]; }
    int rowOf(const QString& id) const;
    bool isCurrent(const QString& id) const { return m_in.openID && *m_in.openID == id; }
    bool isPreviewed(const QString& id) const
    {
        return m_in.wide && m_in.selectedID && *m_in.selectedID == id;
    }
    bool isOnOpenChain(const QString& id) const { return m_chain.contains(id); }
    bool isFolded(const QString& id) const { return m_in.collapsed.contains(id); }
    bool showsFold(const PathMapRow& row) const;
    bool wide() const { return m_in.wide; }
    // The card's height at a row width, cached.
    int cardHeight(int i, int rowWidth) const;

private:
    void diffRows(std::vector<PathMapRow> next);

    Inputs m_in;
    std::vector<PathMapRow> m_rows;
    QSet<QString> m_chain;
    mutable QHash<QString, QHash<int, int>> m_heights;
};
