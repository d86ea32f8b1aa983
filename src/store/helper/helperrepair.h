#pragma once

// What the helper changed in the story, and the sentence said for it under
// the answer. Read from the note the host keeps with a stored exchange, or
// found by comparing the story before and after an answer that changed it.

#include "story.h"

#include <QString>
#include <optional>

class HelperRepair
{
public:
    enum class Kind { passagesRemoved, notesUpdated, castUpdated, unnamed };

    static HelperRepair passagesRemoved(qint64 count);
    static HelperRepair notesUpdated() { return HelperRepair(Kind::notesUpdated); }
    static HelperRepair castUpdated() { return HelperRepair(Kind::castUpdated); }
    static HelperRepair unnamed() { return HelperRepair(Kind::unnamed); }

    Kind kind() const { return m_kind; }
    // The passages removed; 0 for the other kinds.
    qint64 count() const { return m_count; }

    // The stored note taken exactly as it came: "notes", "cast",
    // "removed:<count>" (the last number after a colon counts), anything else
    // some other change, absent or empty no change.
    static std::optional<HelperRepair> fromRecord(const std::optional<QString>& note);
    // The first difference that holds: fewer passages, other notes for the
    // writer, another cast, another revision.
    static std::optional<HelperRepair> between(const Domain::Story& before,
                                               const Domain::Story& after);

    QString sentence() const;

    friend bool operator==(const HelperRepair&, const HelperRepair&) = default;

private:
    explicit HelperRepair(Kind kind, qint64 count = 0) : m_kind(kind), m_count(count) {}
    Kind m_kind;
    qint64 m_count;
};
