#pragma once

// Renders every control of the kit, in dark and light and in its main states,
// to PNG files, without a display (for reviewing the look). Used by the
// designshots tool and by a test that keeps it working.

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Gallery {

// Writes one PNG per section and scheme ("buttons-dark.png", …) into `folder`
// (created when missing) and returns the paths written.
QStringList renderAll(const QString& folder);

// Renders one screen in dark and then light ("<name>-dark.png",
// "<name>-light.png"): `make` builds it after the scheme is set; it is shown
// offscreen at `size`, grabbed and deleted. Returns the paths written.
QStringList renderScreen(const QString& folder, const QString& name, const std::function<QWidget*(bool dark)>& make,
                         QSize size);

} // namespace Gallery
