#pragma once

// Renders every control of the kit, in dark and light and in its main states,
// to PNG files, without a display (for reviewing the look). Used by the
// designshots tool and by a test that keeps it working.

#include <QString>
#include <QStringList>

namespace Gallery {

// Writes one PNG per section and scheme ("buttons-dark.png", …) into `folder`
// (created when missing) and returns the paths written.
QStringList renderAll(const QString& folder);

} // namespace Gallery
