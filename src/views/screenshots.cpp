#include "screenshots.h"

#include "appearance.h"
#include "gallery.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "settings/appearanceview.h"
#include "storystore.h"
#include "welcome/openingstoryview.h"
#include "welcome/shelfwelcomeview.h"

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
    {
        // The welcome before the first probe: its line, "Try again" and the status line.
        QSettings settings(settingsDir.filePath(QStringLiteral("store.json")), JsonSettings::format());
        MemorySecretStore secrets;
        StoryStore store(StoryStore::Environment{.defaults = settings,
                                                 .secrets = secrets,
                                                 .draftFolder = settingsDir.filePath(QStringLiteral("drafts"))});
        written << Gallery::renderScreen(
            folder, QStringLiteral("welcome"), [&](bool) -> QWidget* { return new ShelfWelcomeView(store); },
            QSize(860, 620));
        written << Gallery::renderScreen(
            folder, QStringLiteral("opening"), [](bool) -> QWidget* { return new OpeningStoryView; }, QSize(860, 620));
    }
    return written;
}

} // namespace ScreenShots
