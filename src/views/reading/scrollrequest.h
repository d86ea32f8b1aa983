#pragma once

// Every scroll the reading screen makes: bring the view carrying `target` (a
// turn id, the foot or the bottom band) into view, aligning its top or bottom
// with the same edge of the visible area. Each request's serial is one above
// the last, so asking twice for the same place is still two scrolls.

#include <QString>

struct ScrollRequest {
    enum class Anchor { top, bottom };

    QString target = {};
    Anchor anchor = Anchor::top;
    bool animated = false;
    int serial = 0;

    friend bool operator==(const ScrollRequest&, const ScrollRequest&) = default;
};

namespace ReaderIDs {
// The empty band that ends the column, and the foot above it.
inline const QString bottomAnchor = QStringLiteral("reader.bottom");
inline const QString footID = QStringLiteral("reader.foot");
// The band's height: a held foot of (area − this) plus the band fill the view.
constexpr int bottomBand = 27;
} // namespace ReaderIDs
