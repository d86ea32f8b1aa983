#pragma once

// Partial changes of a story made outside the reading loop: some of its
// settings, or one member of its cast. Absent fields are left out of the JSON.

#include "domainmodels.h"

namespace HostAPI {

using wire::operator==;

// Body of PATCH stories/{id}/settings?view=paged. A present field sets that
// setting; an absent one leaves it as it is.
struct UpdateSettingsRequest {
    std::optional<Domain::Perspective> perspective;
    std::optional<QString> agency;
    std::optional<QString> writer;
    std::optional<Domain::RulesMode> rules;
    std::optional<bool> mature;
    std::optional<Domain::QualityMode> quality;
    std::optional<qint64> responseWords;  // passage length in words
    std::optional<QString> imageStyle;
    std::optional<bool> autoIllustrate;
    std::optional<Domain::Expression> expression;
    std::optional<bool> visualsEnabled;
    std::optional<Domain::ImageFrequency> imageFrequency;
    std::optional<Domain::ImageProvider> imageProvider;
    std::optional<QString> imageWorkflow;
    std::optional<bool> voiceEnabled;
    std::optional<QString> narratorVoiceID;
    std::optional<QMap<QString, QString>> characterVoices;  // voice id by character id
    std::optional<bool> autoNarrate;
    std::optional<bool> autoPortraits;
    std::optional<bool> choices;
    std::optional<QString> storyNotes;  // the reader's notes for the writer
    std::optional<QString> current;     // the story's focus
    std::optional<QString> gameMode;

    // True exactly when no field is present; such a request is never sent.
    bool isEmpty() const;

    static constexpr auto wireFields()
    {
        using T = UpdateSettingsRequest;
        return wire::fields(wire::optional("perspective", &T::perspective),
                            wire::optional("agency", &T::agency),
                            wire::optional("writer", &T::writer),
                            wire::optional("rules", &T::rules),
                            wire::optional("mature", &T::mature),
                            wire::optional("quality", &T::quality),
                            wire::optional("responseWords", &T::responseWords),
                            wire::optional("imageStyle", &T::imageStyle),
                            wire::optional("autoIllustrate", &T::autoIllustrate),
                            wire::optional("expression", &T::expression),
                            wire::optional("visualsEnabled", &T::visualsEnabled),
                            wire::optional("imageFrequency", &T::imageFrequency),
                            wire::optional("imageProvider", &T::imageProvider),
                            wire::optional("imageWorkflow", &T::imageWorkflow),
                            wire::optional("voiceEnabled", &T::voiceEnabled),
                            wire::optional("narratorVoiceId", &T::narratorVoiceID),
                            wire::optional("characterVoices", &T::characterVoices),
                            wire::optional("autoNarrate", &T::autoNarrate),
                            wire::optional("autoPortraits", &T::autoPortraits),
                            wire::optional("choices", &T::choices),
                            wire::optional("storyNotes", &T::storyNotes),
                            wire::optional("current", &T::current),
                            wire::optional("gameMode", &T::gameMode));
    }
};

// Body of PATCH stories/{id}/cast?view=paged: a change of one cast member.
struct UpdateCastRequest {
    // Which part of the cast the change addresses.
    enum class Target { protagonist, companion, other };

    std::optional<qint64> expectedRevision;
    Target target = Target::protagonist;
    std::optional<qint64> index;  // position among the companions or the other characters
    std::optional<bool> remove;
    std::optional<Domain::CharacterSeed> character;  // the member's whole new description

    static constexpr auto wireFields()
    {
        using T = UpdateCastRequest;
        return wire::fields(wire::optional("expectedRevision", &T::expectedRevision),
                            wire::required("target", &T::target),
                            wire::optional("index", &T::index),
                            wire::optional("remove", &T::remove),
                            wire::optional("character", &T::character));
    }
};
constexpr std::array<wire::Case<UpdateCastRequest::Target>, 3> wireCases(UpdateCastRequest::Target)
{
    using enum UpdateCastRequest::Target;
    return {{{protagonist, "protagonist"}, {companion, "companion"}, {other, "other"}}};
}

inline bool UpdateSettingsRequest::isEmpty() const
{
    return *this == UpdateSettingsRequest{};
}

} // namespace HostAPI

// Read, written and compared once, in settingscontracts.cpp.
extern template struct wire::Codec<HostAPI::UpdateSettingsRequest>;
extern template struct wire::Codec<HostAPI::UpdateCastRequest>;
