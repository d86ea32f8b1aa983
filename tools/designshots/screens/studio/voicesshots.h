#pragma once

// The voices of a new story's characters in the design shots: the archetype
// picker with one row's details open, scrolled under a pinned heading and
// with nothing matching, and the voice section of a character.

#include <QString>
#include <QStringList>

namespace VoicesShots {

// PNGs of each in dark and light under `folder`; `scratch` is not needed.
QStringList render(const QString& folder, const QString& scratch);

} // namespace VoicesShots
