#pragma once

// The story settings sheet for the design shots: the sheet as it opens, the
// whole column with the developer panel revealed, and the telling controls
// (writers, choices, a custom passage length) on their own.

#include "story.h"

#include <QStringList>

namespace SettingsShots {

// Renders each in both schemes into `folder`; scratch files go under `scratch`.
QStringList render(const QString& folder, const QString& scratch, Domain::Story story);

} // namespace SettingsShots
