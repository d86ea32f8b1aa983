#pragma once

// The people of a story and how they sound: character seeds, voice profiles,
// the host's read-aloud voices and portrait handles.

#include "wirefields.h"

namespace Domain {

using wire::operator==;

// How a character talks.
struct VoiceProfile {
    QString cadence;
    QString diction;
    QString figurativeLanguage;
    QString humor;
    QString emotionalLeakage;
    QString conflictStyle;
    QList<QString> physicalTells;
    QList<QString> signatureMoves;
    QList<QString> avoid;
    QList<QString> inventedSampleLines;

    static constexpr auto wireFields()
    {
        using T = VoiceProfile;
        return wire::fields(wire::tolerant("cadence", &T::cadence),
                            wire::tolerant("diction", &T::diction),
                            wire::tolerant("figurativeLanguage", &T::figurativeLanguage),
                            wire::tolerant("humor", &T::humor),
                            wire::tolerant("emotionalLeakage", &T::emotionalLeakage),
                            wire::tolerant("conflictStyle", &T::conflictStyle),
                            wire::tolerant("physicalTells", &T::physicalTells),
                            wire::tolerant("signatureMoves", &T::signatureMoves),
                            wire::tolerant("avoid", &T::avoid),
                            wire::tolerant("inventedSampleLines", &T::inventedSampleLines));
    }
};

// A character as the reader writes it, or as the host suggests it.
struct CharacterSeed {
    QString name;
    QString pronouns;
    QString age;
    QString role;
    QString appearance;
    QString nature;
    QString history;
    QString desire;
    QString fear;
    QList<QString> secrets;
    VoiceProfile voice;
    QList<QString> archetypes;
    bool playerOwned = false;
    // The memory cast member this seed stands for; empty for a new character.
    QString storytellerID;

    static constexpr auto wireFields()
    {
        using T = CharacterSeed;
        return wire::fields(wire::tolerant("name", &T::name),
                            wire::tolerant("pronouns", &T::pronouns),
                            wire::tolerant("age", &T::age),
                            wire::tolerant("role", &T::role),
                            wire::tolerant("appearance", &T::appearance),
                            wire::tolerant("nature", &T::nature),
                            wire::tolerant("history", &T::history),
                            wire::tolerant("desire", &T::desire),
                            wire::tolerant("fear", &T::fear),
                            wire::tolerant("secrets", &T::secrets),
                            wire::required("voice", &T::voice),
                            wire::tolerant("archetypes", &T::archetypes),
                            wire::tolerant("playerOwned", &T::playerOwned),
                            wire::tolerant("storytellerId", &T::storytellerID));
    }
};

// One read-aloud voice offered by the host.
struct SpokenVoice {
    QString id;
    QString name;
    QString category;
    QString shelf;
    QString description;
    QMap<QString, QString> labels;
    QString previewURL;

    // The name before its description ("Harbor - warm and low" -> "Harbor").
    QString displayName() const;
    // The description carried in the name, or empty.
    QString tagline() const;
    // Accent, use and age in words, from the labels ("british · conversational · middle-aged").
    QString soundsLike() const;

    static constexpr auto wireFields()
    {
        using T = SpokenVoice;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::tolerant("category", &T::category),
                            wire::tolerant("shelf", &T::shelf),
                            wire::tolerant("description", &T::description),
                            wire::tolerant("labels", &T::labels),
                            wire::tolerant("previewUrl", &T::previewURL));
    }
};

// The handle of one cast member's portrait; identity is `characterID`.
struct CharacterPortrait {
    QString characterID;
    quint64 seed = 0;
    QString version;

    static constexpr auto wireFields()
    {
        using T = CharacterPortrait;
        return wire::fields(wire::required("characterId", &T::characterID),
                            wire::required("seed", &T::seed),
                            wire::required("version", &T::version));
    }
};

// Consistent with equality: texts are hashed in their canonical composed form.
size_t qHash(const CharacterPortrait& portrait, size_t seed = 0);

} // namespace Domain

// Read, written and compared once, in characterseed.cpp.
extern template struct wire::Codec<Domain::VoiceProfile>;
extern template struct wire::Codec<Domain::CharacterSeed>;
extern template struct wire::Codec<Domain::SpokenVoice>;
extern template struct wire::Codec<Domain::CharacterPortrait>;
