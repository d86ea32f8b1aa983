#pragma once

// The rows of the library list: the store's stories that match the search,
// in the store's order. The pure rules (the filter and the header texts) are
// static so they are tested without a list.

#include "clock.h"
#include "storypage.h"

#include <QAbstractListModel>
#include <QList>

class LibraryModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        // "library.story." followed by the story's id: how tests and tools find a row.
        IdentifierRole,
    };

    // The summaries whose lowercased title as the row shows it ("Untitled"
    // for an empty one), else premise, else last excerpt (both without their
    // emphasis marks, as shown) contains the trimmed, lowercased query; all
    // of them for a blank query. Order kept, nothing ranked; accented letters
    // stay distinct.
    static QList<HostAPI::StorySummary> filtered(const QList<HostAPI::StorySummary>& library, const QString& query);
    // "1 story", else the count and " stories".
    static QString storyCount(qsizetype count);
    // The header above story rows: the story count for an empty query (as
    // typed), else the number found.
    static QString rowsHeader(qsizetype libraryCount, const QString& query, qsizetype foundCount);
    // The header above the empty shelf: "Library", or "Nothing found" while searching.
    static QString emptyHeader(const QString& query);

    // `clock` dates the accessible text of each row.
    explicit LibraryModel(Clock& clock = Clock::system(), QObject* parent = nullptr);

    // Resets the list to `rows`; the same rows again change nothing.
    void setRows(QList<HostAPI::StorySummary> rows);
    const QList<HostAPI::StorySummary>& rows() const { return m_rows; }
    const HostAPI::StorySummary* summary(const QModelIndex& index) const;
    // The row of a story id, or -1.
    int rowOf(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Clock& m_clock;
    QList<HostAPI::StorySummary> m_rows;
};
