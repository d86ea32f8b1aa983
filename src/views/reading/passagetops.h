#pragma once

// Per drawn passage, whether its row reaches below the top of the visible
// area. The column writes it after each scroll or layout change, and drops a
// passage's entry when its row goes; the reader's place reads it.

#include <QHash>
#include <QStringList>

#include <optional>

class PassageTops {
public:
    void set(const QString& turnID, bool reachesBelowTop) { m_reaches.insert(turnID, reachesBelowTop); }
    void remove(const QString& turnID) { m_reaches.remove(turnID); }
    std::optional<bool> entry(const QString& turnID) const
    {
        const auto found = m_reaches.constFind(turnID);
        return found == m_reaches.constEnd() ? std::nullopt : std::optional<bool>(*found);
    }
    int size() const { return int(m_reaches.size()); }
    // The first of `ids` (in column order) whose row reaches below the top.
    std::optional<QString> top(const QStringList& ids) const
    {
        for (const QString& id : ids)
            if (entry(id).value_or(false))
                return id;
        return std::nullopt;
    }

private:
    QHash<QString, bool> m_reaches;
};
