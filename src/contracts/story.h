/*
 * Lays out one whole story as plain value types, each with a wireFields() table that pairs JSON
 * keys with members. Story holds its seed, settings, turns, continuity and images by value, so one
 * decode fills the entire tree. The codecs declared extern at the end work from these tables, so a
 * member left out of its table is neither read, written nor compared. Each extern line needs its
 * matching instantiation in story.cpp, or the program does not link.
 */
#pragma once

// One story as the host sends it.

#include "characterseed.h"
#include "continuitystate.h"
#include "domainenums.h"
#include "readerstate.h"
#include "sceneimage.h"
#include "statepatch.h"
#include "turn.h"

namespace Domain {

using wire::operator==;

// What the story was created from.
struct StorySeed {
    QString premise;
    QString openingImage;
    QString direction;
    QString current;
    QString worldTheme;
    QString worldSetting;
    QString world;
    QString tone;
    QList<QString> themes;
    CharacterSeed protagonist;
    QList<CharacterSeed> companions;
    QList<CharacterSeed> others;
    QList<QString> castChanges;

    // The quoted keys are the contract with the host. A member can be renamed freely as long as
    // its key stays the same.
    static constexpr auto wireFields()
    {
        using T = StorySeed;
        // Only the protagonist is required, so a seed without one fails to decode. The other keys
        // may be missing and then leave the member at its default.
        return wire::fields(wire::tolerant("premise", &T::premise),
                            wire::tolerant("openingImage", &T::openingImage),
                            wire::tolerant("direction", &T::direction),
                            wire::tolerant("current", &T::current),
                            wire::tolerant("worldTheme", &T::worldTheme),
                            wire::tolerant("worldSetting", &T::worldSetting),
                            wire::tolerant("world", &T::world),
                            wire::tolerant("tone", &T::tone),
                            wire::tolerant("themes", &T::themes),
                            wire::required("protagonist", &T::protagonist),
                            wire::tolerant("companions", &T::companions),
                            wire::tolerant("others", &T::others),
                            wire::tolerant("castChanges", &T::castChanges));
    }
};

// The story's telling, image and voice settings.
struct StorySettings {
    // None covers two cases that cannot be told apart later: the host sent no value, or it sent
    // one this version does not know.
    std::optional<Perspective> perspective;
    QString agency;
    QString writer;
    std::optional<RulesMode> rules;
    // Plain text rather than an enum, so a value this version does not know is kept and written
    // back instead of becoming none.
    QString gameMode;
    bool mature = false;
    std::optional<QualityMode> quality;
    qint64 responseWords = 0;
    QString imageStyle;
    bool autoIllustrate = false;
    std::optional<Expression> expression;
    bool visualsEnabled = false;
    std::optional<ImageFrequency> imageFrequency;
    std::optional<ImageProvider> imageProvider;
    QString imageWorkflow;
    bool voiceEnabled = false;
    // Travels as "narratorVoiceId", with a small d, unlike the member's own spelling.
    QString narratorVoiceID;
    QMap<QString, QString> characterVoices;
    bool autoNarrate = false;
    bool autoPortraits = false;
    bool choices = false;

    static constexpr auto wireFields()
    {
        using T = StorySettings;
        // No setting is required. The enum members go through tolerantEnum, so one unknown value
        // leaves that member at none and does not fail the whole story.
        return wire::fields(wire::tolerantEnum("perspective", &T::perspective),
                            wire::tolerant("agency", &T::agency),
                            wire::tolerant("writer", &T::writer),
                            wire::tolerantEnum("rules", &T::rules),
                            wire::tolerant("gameMode", &T::gameMode),
                            wire::tolerant("mature", &T::mature),
                            wire::tolerantEnum("quality", &T::quality),
                            wire::tolerant("responseWords", &T::responseWords),
                            wire::tolerant("imageStyle", &T::imageStyle),
                            wire::tolerant("autoIllustrate", &T::autoIllustrate),
                            wire::tolerantEnum("expression", &T::expression),
                            wire::tolerant("visualsEnabled", &T::visualsEnabled),
                            wire::tolerantEnum("imageFrequency", &T::imageFrequency),
                            wire::tolerantEnum("imageProvider", &T::imageProvider),
                            wire::tolerant("imageWorkflow", &T::imageWorkflow),
                            wire::tolerant("voiceEnabled", &T::voiceEnabled),
                            wire::tolerant("narratorVoiceId", &T::narratorVoiceID),
                            wire::tolerant("characterVoices", &T::characterVoices),
                            wire::tolerant("autoNarrate", &T::autoNarrate),
                            wire::tolerant("autoPortraits", &T::autoPortraits),
                            wire::tolerant("choices", &T::choices));
    }
};

// The root of the document. TurnPageResponse carries the same type as an optional member.
struct Story {
    qint64 schemaVersion = 0;
    QString id;
    // A paged change is answered with a StoryMutationResponse that holds just the story's id and
    // its revision, not the story.
    qint64 revision = 0;
    QString title;
    StorySeed seed;
    StorySettings settings;
    QList<Turn> turns;
    ContinuityState continuity;
    QList<ContinuityOverride> continuityOverrides;
    QList<SceneImage> images;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Optional, so a story sent without reader state can be told from one whose state holds only
    // defaults.
    std::optional<ReaderState> reader;

    // The picture shown under `turn`: the latest image for the turn's id and
    // its stored selected-version id whose status is none or complete.
    std::optional<SceneImage> image(const Turn& turn) const;

    static constexpr auto wireFields()
    {
        using T = Story;
        return wire::fields(wire::tolerant("schemaVersion", &T::schemaVersion),
                            wire::tolerant("id", &T::id),
                            wire::tolerant("revision", &T::revision),
                            wire::tolerant("title", &T::title),
                            wire::required("seed", &T::seed),
                            wire::required("settings", &T::settings),
                            wire::tolerant("turns", &T::turns),
                            wire::required("continuity", &T::continuity),
                            wire::tolerant("continuityOverrides", &T::continuityOverrides),
                            wire::tolerant("images", &T::images),
                            wire::required("createdAt", &T::createdAt),
                            wire::required("updatedAt", &T::updatedAt),
                            wire::optional("reader", &T::reader));
    }
};

} // namespace Domain

// Read, written and compared once, in story.cpp.
extern template struct wire::Codec<Domain::StorySeed>;
extern template struct wire::Codec<Domain::StorySettings>;
extern template struct wire::Codec<Domain::Story>;
