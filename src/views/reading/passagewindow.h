#pragma once

// The run of consecutive visible passages the reading column draws, held as
// the ids of its first and last passage so that it stays on the same passages
// while older turns are paged in ahead and new ones arrive behind. By default
// the latest three; paging moves three at a time and keeps at most six.
//
// A pure value over the ordered ids of the visible turns: the id→position
// index is built once per change of those ids, so every question is a look-up.
// It also issues the column's scroll requests.

#include "scrollrequest.h"

#include <QHash>
#include <QStringList>

#include <optional>

class PassageWindow {
public:
    // Positions [first, first + count) of the visible turns.
    struct Range {
        int first = 0;
        int count = 0;
        int last() const { return first + count - 1; }
        bool isEmpty() const { return count == 0; }
        friend bool operator==(const Range&, const Range&) = default;
    };
    // What the foot needs to know of the passage being written.
    struct Writing {
        bool generating = false;
        // The passage being written rewrites the latest one.
        bool retry = false;
        // Whether the screen's story has turns and the id of its last one.
        std::optional<QString> lastStoryTurnID = {};
    };

    // The visible turns' ids in order (the index is rebuilt here, once).
    void setVisibleIDs(QStringList ids);
    const QStringList& visibleIDs() const { return m_ids; }
    // Position of an id among the visible turns.
    std::optional<int> position(const QString& id) const;

    const std::optional<QString>& windowEnd() const { return m_end; }

    Range drawn() const;
    bool drawsLatest() const;
    // The id of the first drawn passage, while one is drawn.
    std::optional<QString> firstDrawnID() const;

    // "Earlier passages", in two steps: whether older turns must be fetched
    // first (the window starts at the first loaded turn), then the re-window
    // located by the first drawn id remembered before the fetch.
    bool earlierNeedsFetch() const;
    void showEarlier(const QString& rememberedFirst);
    void showLater();
    void showPassage(const QString& turnID, bool animated);
    void drawTheEnd(bool always);
    // The latest three with the start pinned, as a story opens.
    void openAtLatest();
    // Sets both ids as given, as a window that stood so before.
    void place(std::optional<QString> start, std::optional<QString> end)
    {
        m_start = std::move(start);
        m_end = std::move(end);
    }

    // The passage at the foot, and the run drawn as rows above it.
    std::optional<int> footPosition(const Writing& writing) const;
    Range passagesAboveTheFoot(const Writing& writing) const;

    void issue(const QString& target, ScrollRequest::Anchor anchor, bool animated);
    const std::optional<ScrollRequest>& scrollRequest() const { return m_request; }

    // The least height of a held foot: the area less the bottom band, never
    // below 0; none while not held or not measured.
    static std::optional<qreal> footRoom(bool holdsFoot, qreal readingArea);

private:
    int defaultStart() const;

    QStringList m_ids;
    QHash<QString, int> m_positions;
    std::optional<QString> m_start;
    std::optional<QString> m_end;
    std::optional<ScrollRequest> m_request;
};
