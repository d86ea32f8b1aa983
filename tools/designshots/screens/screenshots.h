#pragma once

// Renders every screen, in dark and light, to PNG files for reviewing the
// look (the designshots tool and a test that keeps it working).

#include <QString>
#include <QStringList>

namespace ScreenShots {

// One PNG per screen and scheme into `folder`; the paths written.
QStringList renderAll(const QString& folder);

} // namespace ScreenShots
