#pragma once

// The companion and telling blocks of the new-story studio in the design
// shots: a companion card with the host's suggestions below it, and the
// telling block of a host that can draw, with visuals on.

#include <QString>
#include <QStringList>

namespace CompanionsShots {

// PNGs of each in dark and light under `folder`; `scratch` holds the settings they need.
QStringList render(const QString& folder, const QString& scratch);

} // namespace CompanionsShots
