#pragma once

// The rule every editor of text the host keeps follows against a second
// window (or another device), a cut-off answer and a killed process, as one
// plain value.
//
// An editing session holds what the editor opened: the host's copy as it
// was then (none for something being made new) and its identity (an id, or
// another key that stays with it: never its position in a list, which a
// removal elsewhere gives to another). Before every save the editor reads
// the host's copy again and asks `beforeSave`:
// - unchanged: as the editor opened it, so the save goes ahead;
// - readersOwn: it is the reader's text already (a save the host applied
//   whose answer never came): nothing is sent again, it counts as saved;
// - changedElsewhere: someone else changed it: nothing is saved, the other
//   text shows beside the reader's, and once the reader has seen it
//   (`seen`) a second Save may go over it;
// - removed: it is gone from the host: nothing is saved, and the editor says
//   so rather than show anything else as this one.
// After a save whose answer failed or was cut off, `tookSent` says whether a
// fresh read shows the host holding what was sent: the reader's own save,
// not to be sent a second time. A save that went is what the next one
// replaces, once a read finds it on the host. The recovery copy kept while the reader
// types is named by identity (`copyKey`), so it never comes back in the
// editor of another item.

#include "wirefields.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace HostCopy {

enum class Now {
    unchanged,        // as the editor opened it: save
    readersOwn,       // already the reader's text: saved
    changedElsewhere, // changed by someone else: show it, save nothing
    removed,          // no longer on the host: say so, save nothing
};

template <class T, class Same = std::equal_to<>>
Now compare(const T& opened, const T& now, const T& mine, Same same = {})
{
    if (same(now, opened))
        return Now::unchanged;
    if (same(now, mine))
        return Now::readersOwn;
    return Now::changedElsewhere;
}

// What an editor opening on `now` makes of its recovery copy `copy`, made
// against `opened` (copies written before that was kept lack it). A copy
// never typed in gives way to `now`, or it would put back a text changed
// elsewhere since; one typed in is taken, and `now` shows beside it where it
// changed since the copy was made, so no Save goes over it unseen. Blank
// space at the ends is no edit.
struct Recovery {
    bool takesCopy = false;
    bool changedSince = false;
};
inline Recovery recover(const QString& copy, const std::optional<QString>& opened, const QString& now)
{
    const bool typedIn = !opened || copy.trimmed() != opened->trimmed();
    if (!typedIn || copy == now)
        return {};
    return {.takesCopy = true, .changedSince = opened && opened->trimmed() != now.trimmed()};
}

// Texts the host keeps trimmed compare trimmed.
inline bool sameTrimmed(const QString& a, const QString& b)
{
    return a.trimmed() == b.trimmed();
}

} // namespace HostCopy

// The recovery copy of one text: what the reader typed, and the host's copy
// it was typed against (none in copies that predate it).
struct KeptText {
    QString text;
    std::optional<QString> opened = {};

    static constexpr auto wireFields()
    {
        using T = KeptText;
        return wire::fields(wire::required("text", &T::text), wire::optional("opened", &T::opened));
    }
};

template <class T>
class EditSession
{
public:
    using Same = std::function<bool(const T&, const T&)>;

    // `opened`: the host's copy as the editor opened (none: made new).
    EditSession(QString identity, std::optional<T> opened, Same same = std::equal_to<T>())
        : m_identity(std::move(identity)), m_opened(std::move(opened)), m_same(std::move(same))
    {
    }

    const QString& identity() const { return m_identity; }
    const std::optional<T>& opened() const { return m_opened; }
    bool isNew() const { return !m_opened; }

    // Whether `mine` differs from what the editor opened with.
    bool isChanged(const T& mine) const { return !m_opened || !m_same(mine, *m_opened); }

    // What the host's copy `now`, freshly read (none: not there), means for
    // a save of `mine`. For something made new, `now` is what the host holds
    // under its identity that it did not hold when the editor opened.
    // A save that goes ahead (`unchanged`) is remembered as sent: once a
    // later read finds the host holding it, that is the reader's own save and
    // what the next one replaces, so no editor has to say it succeeded.
    HostCopy::Now beforeSave(const std::optional<T>& now, const T& mine)
    {
        if (m_sent && now && m_same(*now, *m_sent)) {
            m_opened = *std::exchange(m_sent, std::nullopt);
            if (m_same(mine, *now))
                return HostCopy::Now::readersOwn;
        }
        m_sent.reset();
        const HostCopy::Now found = compared(now, mine);
        if (found == HostCopy::Now::unchanged)
            m_sent = mine;
        else if (found == HostCopy::Now::readersOwn)
            m_opened = *now;
        return found;
    }

    // After a save whose answer failed or never came: whether the host's
    // copy, read again, is what was sent (the save was applied, and what
    // the next save replaces).
    bool tookSent(const std::optional<T>& now, const T& sent)
    {
        if (!now || !m_same(*now, sent))
            return false;
        saved(*now);
        return true;
    }

    // A save the host answered: what it holds now is the reader's text,
    // and what the next save replaces.
    void saved(T now)
    {
        m_opened = std::move(now);
        m_sent.reset();
    }

    // The host's copy the reader has now seen (beside their text, or as
    // their save): what the next save may replace.
    void seen(T now) { saved(std::move(now)); }

    // The recovery copy's key for `editor`: by identity.
    QString copyKey(const QString& editor) const { return editor + QLatin1Char(':') + m_identity; }

private:
    HostCopy::Now compared(const std::optional<T>& now, const T& mine) const
    {
        if (!m_opened) {
            if (!now)
                return HostCopy::Now::unchanged;
            return m_same(*now, mine) ? HostCopy::Now::readersOwn : HostCopy::Now::changedElsewhere;
        }
        if (!now)
            return HostCopy::Now::removed;
        return HostCopy::compare(*m_opened, *now, mine, m_same);
    }

    QString m_identity;
    std::optional<T> m_opened;
    std::optional<T> m_sent; // the last save that went ahead, until a read finds it
    Same m_same;
};
