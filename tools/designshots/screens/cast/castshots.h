#pragma once

// The cast sheets of the design shots: the inspector's cast pane on a sample
// cast, the cast editor, and the player-memory editor with a record shown.

#include <QString>
#include <QStringList>

namespace CastShots {

// PNGs of each sheet in dark and light under `folder`; `scratch` holds the settings they need.
QStringList render(const QString& folder, const QString& scratch);

} // namespace CastShots
