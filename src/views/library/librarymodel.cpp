#include "library/librarymodel.h"

#include "library/libraryrowdelegate.h"

QList<HostAPI::StorySummary> LibraryModel::filtered(const QList<HostAPI::StorySummary>& library, const QString& query)
{
    // QString::toLower is the full Unicode mapping and ignores the locale.
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return library;
    QList<HostAPI::StorySummary> kept;
    for (const auto& summary : library) {
        // What the row shows: "Untitled" for an empty title, texts without their emphasis marks.
        if (LibraryRowDelegate::title(summary).toLower().contains(needle) ||
            LibraryRowDelegate::shownText(summary.premise).toLower().contains(needle) ||
            LibraryRowDelegate::shownText(summary.lastExcerpt).toLower().contains(needle))
            kept.append(summary);
    }
    return kept;
}

QString LibraryModel::storyCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 story") : QString::number(count) + QStringLiteral(" stories");
}

QString LibraryModel::rowsHeader(qsizetype libraryCount, const QString& query, qsizetype foundCount)
{
    if (query.isEmpty())
        return storyCount(libraryCount);
    return QString::number(foundCount) + QStringLiteral(" found");
}

QString LibraryModel::emptyHeader(const QString& query)
{
    return query.isEmpty() ? QStringLiteral("Library") : QStringLiteral("Nothing found");
}

LibraryModel::LibraryModel(Clock& clock, QObject* parent) : QAbstractListModel(parent), m_clock(clock) {}

void LibraryModel::setRows(QList<HostAPI::StorySummary> rows)
{
    // The same rows again are no change: a reset would lay the list out and
    // draw it again for nothing (the library's load ending and its rows
    // arriving tell the view twice), and a layout left for the list's next
    // paint asks for a second paint of the whole list.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

const HostAPI::StorySummary* LibraryModel::summary(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= m_rows.size())
        return nullptr;
    return &m_rows[index.row()];
}

int LibraryModel::rowOf(const QString& id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return i;
    return -1;
}

int LibraryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryModel::data(const QModelIndex& index, int role) const
{
    const HostAPI::StorySummary* s = summary(index);
    if (!s)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return LibraryRowDelegate::title(*s);
    case Qt::AccessibleTextRole:
        return LibraryRowDelegate::texts(*s, m_clock.now(), QLocale()).accessible;
    case IdRole:
        return s->id;
    case IdentifierRole:
        return QStringLiteral("library.story.") + s->id;
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names[IdRole] = "storyId";
    names[IdentifierRole] = "identifier";
    return names;
}
