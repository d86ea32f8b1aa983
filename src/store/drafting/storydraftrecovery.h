#pragma once

// The recovery copy of a new-story draft: a snapshot of everything the studio
// holds, with the characters as full seeds. Kept by the draft store under the
// editor key "creation". Every key is required except "perspective",
// "writer", "choices" and the two keys of the characters' own voice notes;
// an enumeration text that names no case fails the copy.

#include "domainmodels.h"
#include "draftcontracts.h"

struct StoryDraftRecovery {
    QString title;
    QString premise;
    QString world;
    QString worldTheme;
    QString worldSetting;
    QString worldImageStyle;
    QString tone;
    QList<QString> themes;
    QString openingImage;
    Domain::CharacterSeed protagonist;
    QString protagonistPronouns;
    QList<Domain::CharacterSeed> companions;
    QString direction;
    QString current;
    QString gameMode;
    QList<QString> genres;
    QMap<QString, qint64> controls;  // keyed by the tone scale's raw value
    Domain::RomanceWeight romance = Domain::RomanceWeight::none;
    QList<QString> locked;  // raw values of the locked fields, sorted
    QList<Domain::CharacterSeed> suggestedCompanions;
    QString lastGenerationRoute;
    QString lastGenerationModel;
    std::optional<Domain::Perspective> perspective;
    QString agency;
    Domain::RulesMode rules = Domain::RulesMode::gentle;
    Domain::QualityMode quality = Domain::QualityMode::immersive;
    qint64 responseWords = 0;
    QString imageStyle;
    bool autoIllustrate = false;
    Domain::Expression expression = Domain::Expression::follow;
    bool visualsEnabled = false;
    Domain::ImageFrequency imageFrequency = Domain::ImageFrequency::cinematic;
    Domain::ImageProvider imageProvider = Domain::ImageProvider::auto_;
    QString imageWorkflow;
    std::optional<QString> writer;
    std::optional<bool> choices;
    // The reader's own notes on how each character talks: a seed holds them
    // only blended with the chosen archetypes. Left out while no character
    // has notes; the companions' list follows "companions".
    std::optional<Domain::VoiceProfile> protagonistVoice;
    std::optional<QList<Domain::VoiceProfile>> companionVoices;

    static constexpr auto wireFields()
    {
        using T = StoryDraftRecovery;
        return std::tuple{wire::required("title", &T::title),
                          wire::required("premise", &T::premise),
                          wire::required("world", &T::world),
                          wire::required("worldTheme", &T::worldTheme),
                          wire::required("worldSetting", &T::worldSetting),
                          wire::required("worldImageStyle", &T::worldImageStyle),
                          wire::required("tone", &T::tone),
                          wire::required("themes", &T::themes),
                          wire::required("openingImage", &T::openingImage),
                          wire::required("protagonist", &T::protagonist),
                          wire::required("protagonistPronouns", &T::protagonistPronouns),
                          wire::required("companions", &T::companions),
                          wire::required("direction", &T::direction),
                          wire::required("current", &T::current),
                          wire::required("gameMode", &T::gameMode),
                          wire::required("genres", &T::genres),
                          wire::required("controls", &T::controls),
                          wire::required("romance", &T::romance),
                          wire::required("locked", &T::locked),
                          wire::required("suggestedCompanions", &T::suggestedCompanions),
                          wire::required("lastGenerationRoute", &T::lastGenerationRoute),
                          wire::required("lastGenerationModel", &T::lastGenerationModel),
                          wire::optional("perspective", &T::perspective),
                          wire::required("agency", &T::agency),
                          wire::required("rules", &T::rules),
                          wire::required("quality", &T::quality),
                          wire::required("responseWords", &T::responseWords),
                          wire::required("imageStyle", &T::imageStyle),
                          wire::required("autoIllustrate", &T::autoIllustrate),
                          wire::required("expression", &T::expression),
                          wire::required("visualsEnabled", &T::visualsEnabled),
                          wire::required("imageFrequency", &T::imageFrequency),
                          wire::required("imageProvider", &T::imageProvider),
                          wire::required("imageWorkflow", &T::imageWorkflow),
                          wire::optional("writer", &T::writer),
                          wire::optional("choices", &T::choices),
                          wire::optional("protagonistVoice", &T::protagonistVoice),
                          wire::optional("companionVoices", &T::companionVoices)};
    }
    friend bool operator==(const StoryDraftRecovery& a, const StoryDraftRecovery& b) { return wire::equal(a, b); }
};
