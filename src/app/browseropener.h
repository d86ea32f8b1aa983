#pragma once

// Opens links in the reader's default browser and tells whether it did. The
// desktop's opener (xdg-open) is run and watched: when it ends at once with a
// failure (no browser, no handler for web links) the link did not open; when
// it ends well, or still runs after several seconds because it waits on a
// browser it started, the browser has the link. Without that opener the
// platform's own way (QDesktopServices) answers.

#include "clock.h"
#include "common/linkopener.h"

#include <QString>

namespace BrowserOpener {

// How long the opener is watched before a running one counts as a browser that
// took the link. xdg-open is a shell script that tries one candidate after
// another: on a busy machine its "no method available" comes only after
// several seconds, and a failure reported as success is the worse mistake.
constexpr qint64 watchMs = 15000;

// `program`: the opener to run, found on the PATH when it has no folder.
LinkOpener make(Clock& clock, QString program = QStringLiteral("xdg-open"));

} // namespace BrowserOpener
