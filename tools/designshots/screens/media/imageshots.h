#pragma once

// The picture sheets of the design shots: the image studio, its job rows and
// settings controls, and the visual bible's rows and token lists, on sample
// records (no host: the studio shows its "unavailable" state).

#include <QString>
#include <QStringList>

namespace ImageShots {

// PNGs of each sheet in dark and light under `folder`; `scratch` holds the settings they need.
QStringList render(const QString& folder, const QString& scratch);

} // namespace ImageShots
