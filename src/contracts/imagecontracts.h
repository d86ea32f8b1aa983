#pragma once

// Bodies and answers of the host's scene images, image jobs and runners, the
// visual director, visual bibles, character portraits and read-aloud voices.

#include "domainmodels.h"

namespace HostAPI {

using wire::operator==;

// Body of POST stories/{id}/images?view=paged: a picture of one passage.
struct GenerateImageRequest {
    QString turnID;
    std::optional<QString> prompt;
    std::optional<QString> style;

    static constexpr auto wireFields()
    {
        using T = GenerateImageRequest;
        return wire::fields(wire::required("turnId", &T::turnID),
                            wire::optional("prompt", &T::prompt),
                            wire::optional("style", &T::style));
    }
};

// The availability of one image runner; an id the host names but this version
// does not know reads as none and counts as `auto`.
struct ImageProviderStatus {
    std::optional<Domain::ImageProvider> id;
    QString name;
    bool available = false;
    QString reason;
    QList<QString> workflows;

    static constexpr auto wireFields()
    {
        using T = ImageProviderStatus;
        return wire::fields(wire::tolerantEnum("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::tolerant("available", &T::available),
                            wire::tolerant("reason", &T::reason),
                            wire::tolerant("workflows", &T::workflows));
    }
};

// A named image workflow that the host publishes.
struct ImageWorkflowInfo {
    QString id;
    QString name;
    std::optional<Domain::ImageProvider> provider;  // none: offered for every runner
    QList<QString> shotKinds;  // as the host sent them, unknown kinds included
    QString note;

    // The recognised shot kinds, in order, repeats kept.
    QList<Domain::ShotKind> kinds() const;
    // The recognised kinds in words, joined by ", "; the note when none is recognised.
    QString kindSummary() const;

    static constexpr auto wireFields()
    {
        using T = ImageWorkflowInfo;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::tolerantEnum("provider", &T::provider),
                            wire::tolerant("shotKinds", &T::shotKinds),
                            wire::tolerant("note", &T::note));
    }
};

// Answer of GET image-capabilities.
struct ImageCapabilitiesResponse {
    QList<ImageProviderStatus> providers;
    QList<ImageWorkflowInfo> workflows;

    // No runners and no workflows: what is known before the host has answered.
    static const ImageCapabilitiesResponse& empty();
    // The first runner whose id (none read as `auto`) is `provider`.
    std::optional<ImageProviderStatus> statusFor(Domain::ImageProvider provider) const;
    // Every workflow for `auto`; otherwise those bound to `provider` or to none.
    QList<ImageWorkflowInfo> workflowsFor(Domain::ImageProvider provider) const;

    static constexpr auto wireFields()
    {
        using T = ImageCapabilitiesResponse;
        return wire::fields(wire::tolerant("providers", &T::providers), wire::tolerant("workflows", &T::workflows));
    }
};

// Answer of GET stories/{id}/image-jobs.
struct ImageJobsResponse {
    QList<Domain::ImageJob> jobs;
    static constexpr auto wireFields() { return wire::fields(wire::tolerant("jobs", &ImageJobsResponse::jobs)); }
};

// Body of POST stories/{id}/visual-director; nothing set is an empty object.
struct VisualDirectorRequest {
    std::optional<QString> turnID;
    std::optional<Domain::ShotKind> shotKind;
    std::optional<QString> characterID;
    std::optional<QString> direction;

    static constexpr auto wireFields()
    {
        using T = VisualDirectorRequest;
        return wire::fields(wire::optional("turnId", &T::turnID),
                            wire::optional("shotKind", &T::shotKind),
                            wire::optional("characterId", &T::characterID),
                            wire::optional("direction", &T::direction));
    }
};

// Answer of the visual director: the planned shots and the queued jobs.
struct VisualDirectorResponse {
    QList<Domain::VisualShot> shots;
    QList<Domain::ImageJob> jobs;
    QString route;
    QString provider;  // plain text here
    QString model;

    static constexpr auto wireFields()
    {
        using T = VisualDirectorResponse;
        return wire::fields(wire::tolerant("shots", &T::shots),
                            wire::tolerant("jobs", &T::jobs),
                            wire::tolerant("route", &T::route),
                            wire::tolerant("provider", &T::provider),
                            wire::tolerant("model", &T::model));
    }
};

// Body of PATCH stories/{id}/characters/{id}/visual-bible: only what is set is sent.
struct UpdateVisualBibleRequest {
    std::optional<QString> canonicalAppearance;
    std::optional<QString> approvedPortraitImageID;
    std::optional<QString> approvedFullBodyImageID;
    std::optional<QString> approvedSheetImageID;
    std::optional<QList<QString>> clothingVariants;
    std::optional<QList<QString>> props;
    std::optional<QList<QString>> avoidTraits;
    std::optional<QString> preferredWorkflow;
    std::optional<QList<QString>> referenceImageIDs;

    // Approves `imageID` for a sheet, portrait or full-body shot; any other
    // kind gives the empty change, which is never sent.
    static UpdateVisualBibleRequest approve(Domain::ShotKind kind, const QString& imageID);
    bool isEmpty() const;

    static constexpr auto wireFields()
    {
        using T = UpdateVisualBibleRequest;
        return wire::fields(wire::optional("canonicalAppearance", &T::canonicalAppearance),
                            wire::optional("approvedPortraitImageId", &T::approvedPortraitImageID),
                            wire::optional("approvedFullBodyImageId", &T::approvedFullBodyImageID),
                            wire::optional("approvedSheetImageId", &T::approvedSheetImageID),
                            wire::optional("clothingVariants", &T::clothingVariants),
                            wire::optional("props", &T::props),
                            wire::optional("avoidTraits", &T::avoidTraits),
                            wire::optional("preferredWorkflow", &T::preferredWorkflow),
                            wire::optional("referenceImageIds", &T::referenceImageIDs));
    }
};

// Answer of GET stories/{id}/portraits; every key is required.
struct PortraitsResponse {
    bool available = false;
    bool autoPortraits = false;  // "auto"
    QList<Domain::CharacterPortrait> portraits;
    QList<QString> pending;  // character ids whose portraits are still being made

    static constexpr auto wireFields()
    {
        using T = PortraitsResponse;
        return wire::fields(wire::required("available", &T::available),
                            wire::required("auto", &T::autoPortraits),
                            wire::required("portraits", &T::portraits),
                            wire::required("pending", &T::pending));
    }
};

// Body of POST stories/{id}/portraits.
struct MakePortraitRequest {
    QString characterID;
    bool redraw = false;

    static constexpr auto wireFields()
    {
        using T = MakePortraitRequest;
        return wire::fields(wire::required("characterId", &T::characterID), wire::required("redraw", &T::redraw));
    }
};

// Answer of POST stories/{id}/portraits.
struct MakePortraitResponse {
    Domain::CharacterPortrait portrait;
    static constexpr auto wireFields() { return wire::fields(wire::required("portrait", &MakePortraitResponse::portrait)); }
};

// Answer of GET voices.
struct VoicesResponse {
    bool enabled = false;
    QString reason;
    QList<Domain::SpokenVoice> voices;

    static constexpr auto wireFields()
    {
        using T = VoicesResponse;
        return wire::fields(wire::tolerant("enabled", &T::enabled),
                            wire::tolerant("reason", &T::reason),
                            wire::tolerant("voices", &T::voices));
    }
};

// Body of POST tts; both keys are always written, empty text included.
struct SpeakRequest {
    QString text;
    QString voiceID;

    static constexpr auto wireFields()
    {
        using T = SpeakRequest;
        return wire::fields(wire::required("text", &T::text), wire::required("voiceId", &T::voiceID));
    }
};

} // namespace HostAPI

// Read, written and compared once, in imagecontracts.cpp.
extern template struct wire::Codec<HostAPI::GenerateImageRequest>;
extern template struct wire::Codec<HostAPI::ImageProviderStatus>;
extern template struct wire::Codec<HostAPI::ImageWorkflowInfo>;
extern template struct wire::Codec<HostAPI::ImageCapabilitiesResponse>;
extern template struct wire::Codec<HostAPI::ImageJobsResponse>;
extern template struct wire::Codec<HostAPI::VisualDirectorRequest>;
extern template struct wire::Codec<HostAPI::VisualDirectorResponse>;
extern template struct wire::Codec<HostAPI::UpdateVisualBibleRequest>;
extern template struct wire::Codec<HostAPI::PortraitsResponse>;
extern template struct wire::Codec<HostAPI::MakePortraitRequest>;
extern template struct wire::Codec<HostAPI::MakePortraitResponse>;
extern template struct wire::Codec<HostAPI::VoicesResponse>;
extern template struct wire::Codec<HostAPI::SpeakRequest>;
