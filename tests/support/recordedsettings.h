#pragma once

// A settings format, JSON as the application's own, that counts the writes of
// its files by the thread that made them: on the thread named main, or
// elsewhere. While `refusing`, every write fails as on a full or read-only
// disk (and is counted all the same); the file keeps what it held.

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <mutex>
#include <thread>

namespace testsupport {

struct SettingsWrites {
    std::mutex mutex;
    std::thread::id main = std::this_thread::get_id();
    int onMain = 0;
    int elsewhere = 0;
    bool refusing = false;
};

inline SettingsWrites& settingsWrites()
{
    static SettingsWrites writes;
    return writes;
}

// Every write so far, on any thread.
inline int settingsWritesSoFar()
{
    SettingsWrites& writes = settingsWrites();
    std::lock_guard lock(writes.mutex);
    return writes.onMain + writes.elsewhere;
}

// Makes the files refuse every write, or take them again.
inline void refuseSettingsWrites(bool refusing)
{
    SettingsWrites& writes = settingsWrites();
    std::lock_guard lock(writes.mutex);
    writes.refusing = refusing;
}

inline QSettings::Format recordedSettingsFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("recorded"),
        [](QIODevice& device, QSettings::SettingsMap& map) {
            const QJsonObject object = QJsonDocument::fromJson(device.readAll()).object();
            for (auto it = object.begin(); it != object.end(); ++it)
                map.insert(it.key(), it.value().toVariant());
            return true;
        },
        [](QIODevice& device, const QSettings::SettingsMap& map) {
            {
                SettingsWrites& writes = settingsWrites();
                std::lock_guard lock(writes.mutex);
                ++(std::this_thread::get_id() == writes.main ? writes.onMain : writes.elsewhere);
                if (writes.refusing)
                    return false;
            }
            return device.write(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson()) >= 0;
        });
    return format;
}

} // namespace testsupport
