#include "screenshots.h"

#include "appearance.h"
#include "gallery.h"
#include "jsonsettings.h"
#include "settings/appearanceview.h"

#include <QSettings>
#include <QTemporaryDir>

namespace ScreenShots {

QStringList renderAll(const QString& folder)
{
    QStringList written;
    QTemporaryDir settingsDir;
    {
        // Each scheme gets its own appearance, kept alive with the view it shows.
        QSettings settings(settingsDir.filePath(QStringLiteral("appearance.json")), JsonSettings::format());
        std::unique_ptr<Appearance> appearance;
        written << Gallery::renderScreen(
            folder, QStringLiteral("appearance"),
            [&](bool dark) -> QWidget* {
                appearance = std::make_unique<Appearance>(settings);
                appearance->use(dark ? Appearance::Stock::dark : Appearance::Stock::system);
                appearance->useAccentHex(dark ? 0xD4BA92 : 0x4E9FB5);
                return new AppearanceView(*appearance);
            },
            QSize(540, 470));
    }
    return written;
}

} // namespace ScreenShots
