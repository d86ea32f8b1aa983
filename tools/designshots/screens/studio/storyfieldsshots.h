#pragma once

// "More options" of the new-story studio in the design shots: closed as a
// new studio shows it, and with every section open over a filled draft.

#include <QString>
#include <QStringList>

namespace StoryFieldsShots {

// PNGs of each in dark and light under `folder`; `scratch` holds the settings they need.
QStringList render(const QString& folder, const QString& scratch);

} // namespace StoryFieldsShots
