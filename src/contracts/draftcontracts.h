#pragma once

// The new-story studio's exchanges with the host: creating a story from a
// finished draft, having the host fill chosen fields of a draft, and the world
// themes offered for new stories.

#include "domainmodels.h"
#include "wirecodec.h"

#include <QMap>

namespace wire {
// The positions of the studio's tone scales: a JSON object of integers.
template <>
struct Codec<QMap<QString, qint64>> {
    static QMap<QString, qint64> read(const Json& j);
    static QMap<QString, qint64> stream(detail::TokenReader& t, detail::JsonToken first)
    {
        return detail::streamMap<qint64>(t, first, detail::streamInteger);
    }
    static JsonOut write(const QMap<QString, qint64>& map);
};
} // namespace wire

namespace HostAPI {

using wire::operator==;

// The draft itself, inside the generate request and its answer. Every key is
// required, so an answer whose draft lacks one fails whole.
struct DraftPayload {
    QString title;
    QString premise;  // the story idea
    QString openingImage;
    QString worldTheme;    // id of the chosen WorldTheme
    QString worldSetting;  // id of the chosen WorldSetting of that theme
    QString world;         // the place
    QString tone;
    QList<QString> themes;
    Domain::CharacterSeed protagonist;
    QList<Domain::CharacterSeed> companions;

    static constexpr auto wireFields()
    {
        using T = DraftPayload;
        return wire::fields(wire::required("title", &T::title),
                            wire::required("premise", &T::premise),
                            wire::required("openingImage", &T::openingImage),
                            wire::required("worldTheme", &T::worldTheme),
                            wire::required("worldSetting", &T::worldSetting),
                            wire::required("world", &T::world),
                            wire::required("tone", &T::tone),
                            wire::required("themes", &T::themes),
                            wire::required("protagonist", &T::protagonist),
                            wire::required("companions", &T::companions));
    }
};

// Body of POST stories?view=paged: the draft and the story's first settings.
// The six optionals are written only when the draft sets them.
struct CreateStoryRequest {
    QString title;
    QString premise;
    QString openingImage;
    QString worldTheme;
    QString worldSetting;
    QString world;
    QString tone;
    QList<QString> themes;
    Domain::CharacterSeed protagonist;
    QList<Domain::CharacterSeed> companions;
    Domain::Perspective perspective = Domain::Perspective::second;
    Domain::RulesMode rules = Domain::RulesMode::freeform;
    std::optional<bool> mature;
    Domain::QualityMode quality = Domain::QualityMode::immersive;
    qint64 responseWords = 0;
    QString imageStyle;
    bool autoIllustrate = false;
    Domain::Expression expression = Domain::Expression::follow;
    bool visualsEnabled = false;
    Domain::ImageFrequency imageFrequency = Domain::ImageFrequency::off;
    Domain::ImageProvider imageProvider = Domain::ImageProvider::auto_;
    QString imageWorkflow;
    QString agency;
    std::optional<QString> current;  // the story focus
    std::optional<QString> gameMode;
    std::optional<QString> storyNotes;
    std::optional<QString> writer;
    std::optional<bool> choices;

    static constexpr auto wireFields()
    {
        using T = CreateStoryRequest;
        return wire::fields(wire::required("title", &T::title),
                            wire::required("premise", &T::premise),
                            wire::required("openingImage", &T::openingImage),
                            wire::required("worldTheme", &T::worldTheme),
                            wire::required("worldSetting", &T::worldSetting),
                            wire::required("world", &T::world),
                            wire::required("tone", &T::tone),
                            wire::required("themes", &T::themes),
                            wire::required("protagonist", &T::protagonist),
                            wire::required("companions", &T::companions),
                            wire::required("perspective", &T::perspective),
                            wire::required("rules", &T::rules),
                            wire::optional("mature", &T::mature),
                            wire::required("quality", &T::quality),
                            wire::required("responseWords", &T::responseWords),
                            wire::required("imageStyle", &T::imageStyle),
                            wire::required("autoIllustrate", &T::autoIllustrate),
                            wire::required("expression", &T::expression),
                            wire::required("visualsEnabled", &T::visualsEnabled),
                            wire::required("imageFrequency", &T::imageFrequency),
                            wire::required("imageProvider", &T::imageProvider),
                            wire::required("imageWorkflow", &T::imageWorkflow),
                            wire::required("agency", &T::agency),
                            wire::optional("current", &T::current),
                            wire::optional("gameMode", &T::gameMode),
                            wire::optional("storyNotes", &T::storyNotes),
                            wire::optional("writer", &T::writer),
                            wire::optional("choices", &T::choices));
    }
};

// The draft fields that the host may fill and the reader may lock.
enum class DraftField {
    title,
    premise,
    world,
    tone,
    themes,
    openingImage,
    protagonistName,
    protagonistAge,
    protagonistRole,
    protagonistAppearance,
    protagonistNature,
    protagonistHistory,
    protagonistDesire,
    protagonistFear,
    protagonistSecrets,
    companions,
};
constexpr std::array<wire::Case<DraftField>, 16> wireCases(DraftField)
{
    using enum DraftField;
    return {{{title, "title"},
             {premise, "premise"},
             {world, "world"},
             {tone, "tone"},
             {themes, "themes"},
             {openingImage, "openingImage"},
             {protagonistName, "protagonist.name"},
             {protagonistAge, "protagonist.age"},
             {protagonistRole, "protagonist.role"},
             {protagonistAppearance, "protagonist.appearance"},
             {protagonistNature, "protagonist.nature"},
             {protagonistHistory, "protagonist.history"},
             {protagonistDesire, "protagonist.desire"},
             {protagonistFear, "protagonist.fear"},
             {protagonistSecrets, "protagonist.secrets"},
             {companions, "companions"}}};
}
// The field's wire text, also its identity in sets and lists.
QString id(DraftField field);
// What the studio calls the field ("Story idea", "Wants", ...).
QString label(DraftField field);

// The studio's two-ended tone scales; raw value and identity are the case name.
enum class DraftControl { groundedFantasy, intimateEpic, hopefulBleak, familiarStrange, quietVolatile };
constexpr std::array<wire::Case<DraftControl>, 5> wireCases(DraftControl)
{
    using enum DraftControl;
    return {{{groundedFantasy, "groundedFantasy"},
             {intimateEpic, "intimateEpic"},
             {hopefulBleak, "hopefulBleak"},
             {familiarStrange, "familiarStrange"},
             {quietVolatile, "quietVolatile"}}};
}
QString id(DraftControl control);

// Body of POST drafts/generate.
struct DraftGenerateRequest {
    DraftPayload draft;
    QList<QString> fields;        // raw values of the DraftFields to fill
    QList<QString> lockedFields;  // raw values of the DraftFields the reader locked
    QString direction;
    QList<QString> genres;
    QMap<QString, qint64> controls;  // keyed by DraftControl raw value
    Domain::RomanceWeight romance = Domain::RomanceWeight::none;

    static constexpr auto wireFields()
    {
        using T = DraftGenerateRequest;
        return wire::fields(wire::required("draft", &T::draft),
                            wire::required("fields", &T::fields),
                            wire::required("lockedFields", &T::lockedFields),
                            wire::required("direction", &T::direction),
                            wire::required("genres", &T::genres),
                            wire::required("controls", &T::controls),
                            wire::required("romance", &T::romance));
    }
};

// Answer of POST drafts/generate.
struct DraftGenerateResponse {
    DraftPayload draft;
    QString route;
    QString provider;
    QString model;
    std::optional<Domain::ModelUsage> usage;
    QList<Domain::CharacterSeed> suggestedCompanions;

    static constexpr auto wireFields()
    {
        using T = DraftGenerateResponse;
        return wire::fields(wire::required("draft", &T::draft),
                            wire::tolerant("route", &T::route),
                            wire::tolerant("provider", &T::provider),
                            wire::tolerant("model", &T::model),
                            wire::optional("usage", &T::usage),
                            wire::tolerant("suggestedCompanions", &T::suggestedCompanions));
    }
};

// One setting of a world theme; identity is `id`.
struct WorldSetting {
    QString id;
    QString label;
    QString blurb;
    QList<QString> conventions;
    QList<QString> primers;

    static constexpr auto wireFields()
    {
        using T = WorldSetting;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("label", &T::label),
                            wire::tolerant("blurb", &T::blurb),
                            wire::tolerant("conventions", &T::conventions),
                            wire::tolerant("primers", &T::primers));
    }
};

// One world theme offered for new stories; identity is `id`.
struct WorldTheme {
    QString id;
    QString label;
    QString blurb;
    QList<WorldSetting> settings;
    QList<QString> archetypes;
    QList<QString> sparks;  // story ideas offered with the theme
    QList<QString> tones;
    QString imageStyle;

    // The first setting whose id equals `settingID` exactly; none otherwise.
    std::optional<WorldSetting> setting(const QString& settingID) const;

    static constexpr auto wireFields()
    {
        using T = WorldTheme;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("label", &T::label),
                            wire::tolerant("blurb", &T::blurb),
                            wire::tolerant("settings", &T::settings),
                            wire::tolerant("archetypes", &T::archetypes),
                            wire::tolerant("sparks", &T::sparks),
                            wire::tolerant("tones", &T::tones),
                            wire::tolerant("imageStyle", &T::imageStyle));
    }
};

// Answer of GET world-themes.
struct WorldThemesResponse {
    QList<WorldTheme> themes;
    static constexpr auto wireFields() { return wire::fields(wire::tolerant("themes", &WorldThemesResponse::themes)); }
};

} // namespace HostAPI

// Read, written and compared once, in draftcontracts.cpp.
extern template struct wire::Codec<HostAPI::DraftPayload>;
extern template struct wire::Codec<HostAPI::CreateStoryRequest>;
extern template struct wire::Codec<HostAPI::DraftGenerateRequest>;
extern template struct wire::Codec<HostAPI::DraftGenerateResponse>;
extern template struct wire::Codec<HostAPI::WorldSetting>;
extern template struct wire::Codec<HostAPI::WorldTheme>;
extern template struct wire::Codec<HostAPI::WorldThemesResponse>;
