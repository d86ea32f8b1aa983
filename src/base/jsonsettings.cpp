/*
 * Gives QSettings a reader and a writer that turn its flat map of keys into one JSON object and
 * back. A grouped key such as "window/width" stays a single member with the slash in its name, not
 * a nested object.
 */
#include "jsonsettings.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(device.readAll(), &error);
    // Valid JSON with an array at the top is refused too, and `map` is left untouched.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false; // an unreadable file reads as no settings
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

} // namespace

namespace JsonSettings {

QSettings::Format format()
{
    // Each registration would yield a new format value, so the first is kept for all callers.
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return registered;
}

} // namespace JsonSettings
