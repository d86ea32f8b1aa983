#pragma once

// The new-story studio and the voice casting views in the design shots: a
// new draft, a filled one after a host fill, the voice shelves, cast rows and
// an empty picker.

#include <QString>
#include <QStringList>

namespace StudioShots {

// PNGs of each in dark and light under `folder`; `scratch` holds the settings they need.
QStringList render(const QString& folder, const QString& scratch);

} // namespace StudioShots
