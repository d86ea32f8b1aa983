/*
 * Works out which passages are drawn by looking up two remembered ids in the current list. Paging
 * and jumping change those ids and then issue a scroll request, while drawn() turns them back into
 * positions whenever asked. The other questions, the foot's included, build on drawn(), so they
 * agree on one run.
 */
#include "passagewindow.h"

#include <algorithm>

void PassageWindow::setVisibleIDs(QStringList ids)
{
    m_ids = std::move(ids);
    m_positions.clear();
    m_positions.reserve(m_ids.size());
    // The first turn with an id wins, as a search from the front would find it.
    for (int i = int(m_ids.size()) - 1; i >= 0; --i)
        m_positions.insert(m_ids[i], i);
}

std::optional<int> PassageWindow::position(const QString& id) const
{
    const auto found = m_positions.constFind(id);
    if (found == m_positions.constEnd())
        return std::nullopt;
    return *found;
}

int PassageWindow::defaultStart() const
{
    return std::max(0, int(m_ids.size()) - 3);
}

PassageWindow::Range PassageWindow::drawn() const
{
    const int n = int(m_ids.size());
    if (n == 0)
        return {};
    // An id that is unset or no longer in the list falls back: the start to the latest three, the
    // end to the newest turn.
    const int start = (m_start ? position(*m_start) : std::nullopt).value_or(defaultStart());
    int end = (m_end ? position(*m_end) : std::nullopt).value_or(n - 1);
    // The fallback start can land past a remembered end: of 10 turns, start 7 with end 4 becomes 7
    // to 9.
    if (end < start)
        end = n - 1;
    return {start, end - start + 1};
}

bool PassageWindow::drawsLatest() const
{
    const Range range = drawn();
    // With no turns, the empty run counts as drawing the latest.
    if (range.isEmpty() || m_ids.isEmpty())
        return range.isEmpty() && m_ids.isEmpty();
    return m_ids[range.last()] == m_ids.last();
}

std::optional<QString> PassageWindow::firstDrawnID() const
{
    const Range range = drawn();
    if (range.isEmpty())
        return std::nullopt;
    return m_ids[range.first];
}

bool PassageWindow::earlierNeedsFetch() const
{
    const Range range = drawn();
    return !range.isEmpty() && range.first == 0;
}

void PassageWindow::showEarlier(const QString& rememberedFirst)
{
    const std::optional<int> found = position(rememberedFirst);
    if (!found || *found == 0)
        return;
    // Taken before m_start moves, as the old end decides whether the window must be cut.
    const Range before = drawn();
    // At least 3, so that s - 3 stays a valid index.
    const int s = std::max(*found, 3);
    const int end = before.isEmpty() ? 0 : before.last() + 1;
    m_start = m_ids[s - 3];
    // Keeps three passages from s on. With 6 to 11 drawn and s = 6, the window becomes 3 to 8;
    // with 6 to 8 drawn, the end can stay.
    if (end - s >= 4)
        m_end = m_ids[s + 2];
    // Scrolls to the passage that was first, now that others stand above it.
    issue(rememberedFirst, ScrollRequest::Anchor::top, false);
}

void PassageWindow::showLater()
{
    const Range range = drawn();
    const int n = int(m_ids.size());
    if (range.isEmpty() || n == 0)
        return;
    const int j = range.last();
    if (j + 1 >= n)
        return;
    int newEnd;
    // Near the newest turn the end is left unset, so the window follows later arrivals.
    if (j + 3 < n - 1) {
        m_end = m_ids[j + 3];
        newEnd = j + 3;
    } else {
        m_end.reset();
        newEnd = n - 1;
    }
    // Of 12 turns with 3 to 8 drawn, the new end is 11 and would make nine, so the start moves to
    // 6.
    if (newEnd - range.first + 1 >= 7)
        m_start = m_ids[newEnd - 5];
    issue(m_ids[j + 1], ScrollRequest::Anchor::top, false);
}

void PassageWindow::showPassage(const QString& turnID, bool animated)
{
    const std::optional<int> k = position(turnID);
    if (!k)
        return;
    const int n = int(m_ids.size());
    m_start = turnID;
    // Of 10 turns, passage 6 draws 6 to 8; passage 7 reaches the newest, so its end stays open.
    if (*k + 3 < n)
        m_end = m_ids[*k + 2];
    else
        m_end.reset();
    issue(turnID, ScrollRequest::Anchor::top, animated);
}

void PassageWindow::drawTheEnd(bool always)
{
    if (!always && drawsLatest())
        return;
    openAtLatest();
}

void PassageWindow::openAtLatest()
{
    // A pinned start lets the window grow as turns arrive, where an unset one would slide along
    // with the latest three.
    m_start = m_ids.isEmpty() ? std::nullopt : std::optional<QString>(m_ids[defaultStart()]);
    m_end.reset();
}

std::optional<int> PassageWindow::footPosition(const Writing& writing) const
{
    const Range range = drawn();
    if (writing.generating || range.isEmpty() || !drawsLatest())
        return std::nullopt;
    return range.last();
}

PassageWindow::Range PassageWindow::passagesAboveTheFoot(const Writing& writing) const
{
    Range range = drawn();
    if (footPosition(writing)) {
        --range.count;
        return range;
    }
    if (writing.generating && writing.retry) {
        const std::optional<QString> lastDrawn =
            range.isEmpty() ? std::nullopt : std::optional<QString>(m_ids[range.last()]);
        // A retry replaces the story's last turn, so its old row is left out. Two absent ids also
        // compare equal, and the emptiness check keeps the count from going below 0.
        if (lastDrawn == writing.lastStoryTurnID && !range.isEmpty())
            --range.count;
    }
    return range;
}

void PassageWindow::issue(const QString& target, ScrollRequest::Anchor anchor, bool animated)
{
    // The serial rises with each request, so asking twice for the same passage still gives two
    // different requests.
    const int serial = (m_request ? m_request->serial : 0) + 1;
    m_request = ScrollRequest{.target = target, .anchor = anchor, .animated = animated, .serial = serial};
}

std::optional<qreal> PassageWindow::footRoom(bool holdsFoot, qreal readingArea)
{
    if (!holdsFoot || readingArea <= 0)
        return std::nullopt;
    return std::max<qreal>(0, readingArea - ReaderIDs::bottomBand);
}
