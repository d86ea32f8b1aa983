#pragma once

// The world pickers and the idea rail in the design shots: the studio with
// the host's themes and ideas, and the pickers, suggestion rows and a fully
// hidden idea list on their own.

#include <QString>
#include <QStringList>

namespace WorldsShots {

// PNGs of each in dark and light under `folder`; `scratch` holds the settings they need.
QStringList render(const QString& folder, const QString& scratch);

} // namespace WorldsShots
