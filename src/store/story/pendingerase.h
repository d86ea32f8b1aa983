#pragma once

// The last passage being erased while its undo window is open: the reading
// screen hides that turn and offers undo while the store holds one.

#include <QString>

namespace Store {

struct PendingErase {
    QString turnID = {};
    qint64 sequence = 0;
    // The story's revision when the erase began; the erase expects it.
    qint64 revision = 0;
    // The story the erase was made in: it goes to that story, whichever is open then.
    QString storyID = {};

    const QString& id() const { return turnID; }
    friend bool operator==(const PendingErase&, const PendingErase&) = default;
};

} // namespace Store
