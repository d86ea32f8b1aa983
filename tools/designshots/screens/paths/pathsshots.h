#pragma once

// The story paths sheets of the design shots: the wide map beside its
// preview pane, the narrow map, and a loaded preview, on a sample catalogue.

#include <QString>
#include <QStringList>

namespace PathsShots {

// PNGs of each sheet in dark and light under `folder`; `scratch` holds the settings they need.
QStringList render(const QString& folder, const QString& scratch);

} // namespace PathsShots
