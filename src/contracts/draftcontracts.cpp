/*
 * Holds the parts of the draft exchange that need code of their own: the codec for the integer map
 * of tone scales, the texts of draft fields and controls, and the lookup of a setting within a
 * theme. It also instantiates the record codecs that the header declares extern.
 */
#include "draftcontracts.h"

namespace wire {

QMap<QString, qint64> Codec<QMap<QString, qint64>>::read(const Json& j)
{
    // Comes first because the loop reads keys, which only an object has.
    requireObject(j);
    QMap<QString, qint64> map;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        try {
            map.insert(key, readInteger(it.value()));
        } catch (DecodeError& e) {
            // Adds the failing key in front of the path and rethrows the same error. The catch
            // must be by reference, or the change would be lost with the copy.
            e.path.prepend(key);
            throw;
        }
    }
    return map;
}

JsonOut Codec<QMap<QString, qint64>>::write(const QMap<QString, qint64>& map)
{
    // Starting from an explicit object makes an empty map come out as {} instead of null.
    JsonOut out = JsonOut::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out[it.key().toStdString()] = std::int64_t(it.value());
    return out;
}

} // namespace wire

namespace HostAPI {

QString id(DraftField field)
{
    // The wire text can differ from the case name: protagonistName gives "protagonist.name".
    return wire::rawValue(field);
}

QString label(DraftField field)
{
    switch (field) {
    case DraftField::title: return QStringLiteral("Title");
    case DraftField::premise: return QStringLiteral("Story idea");
    case DraftField::world: return QStringLiteral("Place");
    case DraftField::tone: return QStringLiteral("Tone");
    case DraftField::themes: return QStringLiteral("Themes");
    case DraftField::openingImage: return QStringLiteral("Opening image");
    case DraftField::protagonistName: return QStringLiteral("Name");
    case DraftField::protagonistAge: return QStringLiteral("Age");
    case DraftField::protagonistRole: return QStringLiteral("Role");
    case DraftField::protagonistAppearance: return QStringLiteral("Appearance");
    case DraftField::protagonistNature: return QStringLiteral("Nature");
    case DraftField::protagonistHistory: return QStringLiteral("History");
    case DraftField::protagonistDesire: return QStringLiteral("Wants");
    case DraftField::protagonistFear: return QStringLiteral("Fears");
    case DraftField::protagonistSecrets: return QStringLiteral("Secrets");
    case DraftField::companions: return QStringLiteral("Companions");
    }
    return {};
}

QString id(DraftControl control)
{
    return wire::rawValue(control);
}

std::optional<WorldSetting> WorldTheme::setting(const QString& settingID) const
{
    // Returns a copy, so changing the result leaves the theme as it was.
    for (const WorldSetting& s : settings) {
        if (s.id == settingID)
            return s;
    }
    return std::nullopt;
}

} // namespace HostAPI

// Each extern template in the header needs its counterpart here, or code that uses that codec may
// fail to link.
template struct wire::Codec<HostAPI::DraftPayload>;
template struct wire::Codec<HostAPI::CreateStoryRequest>;
template struct wire::Codec<HostAPI::DraftGenerateRequest>;
template struct wire::Codec<HostAPI::DraftGenerateResponse>;
template struct wire::Codec<HostAPI::WorldSetting>;
template struct wire::Codec<HostAPI::WorldTheme>;
template struct wire::Codec<HostAPI::WorldThemesResponse>;
