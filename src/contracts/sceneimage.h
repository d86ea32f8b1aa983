/*
 * Describes pictures and the work behind them as plain records, and pairs their members with JSON
 * keys through `wireFields()`. An ImageJob carries the VisualShot it is to make by value and
 * refers to stories, turns, versions and the finished picture by id only; a VisualBible likewise
 * points to pictures by id. Nothing here resolves those ids, so code that follows one has to cope
 * with an empty id or one without a match. Most keys are read tolerantly, while the dates that
 * place a record in time are required.
 */
#pragma once

// Pictures made by the host's image providers and the jobs that make them.

#include "domainenums.h"

namespace Domain {

using wire::operator==;

// The words every screen names a kind of shot in ("character sheet", "full body", ...).
QString label(ShotKind kind);
// The name this version gives an image runner, whatever the host calls it.
QString builtInName(ImageProvider provider);

// A finished picture kept with the story, tied to a turn and a version.
struct SceneImage {
    QString id;
    QString turnID;
    QString variantID;
    QString caption;
    QString prompt;
    QString style;
    QString mimeType;
    QString path;
    // Unsigned 64 bits: a seed such as 9223372036854775808 fits here but not in the qint64 used
    // for the other numbers. Passing it through a double would lose exactness above
    // 9007199254740992.
    quint64 seed = 0;
    // Optional because there may be no provider to name; `builtInName()` takes a plain value, so
    // check before calling it. The same holds for `shotKind` and `label()`.
    std::optional<ImageProvider> provider;
    QString workflow;
    std::optional<ShotKind> shotKind;
    std::optional<ImageJobStatus> status;
    QList<QString> referenceImageIDs;
    QDateTime createdAt;

    // Pairs JSON keys with members. A member added to the struct but not listed here is neither
    // read nor written. The spellings differ on purpose, as in `turnId` for `turnID`: a member can
    // be renamed freely, but a changed key changes the JSON.
    static constexpr auto wireFields()
    {
        using T = SceneImage;
        // The three enums use `tolerantEnum` rather than the plain `optional`, under which a value
        // unknown to the app fails the whole record. Only `createdAt` is required here.
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("turnId", &T::turnID),
                            wire::tolerant("variantId", &T::variantID),
                            wire::tolerant("caption", &T::caption),
                            wire::tolerant("prompt", &T::prompt),
                            wire::tolerant("style", &T::style),
                            wire::tolerant("mimeType", &T::mimeType),
                            wire::tolerant("path", &T::path),
                            wire::tolerant("seed", &T::seed),
                            wire::tolerantEnum("provider", &T::provider),
                            wire::tolerant("workflow", &T::workflow),
                            wire::tolerantEnum("shotKind", &T::shotKind),
                            wire::tolerantEnum("status", &T::status),
                            wire::tolerant("referenceImageIds", &T::referenceImageIDs),
                            wire::required("createdAt", &T::createdAt));
    }
};

// What a picture is to show.
struct VisualShot {
    QString id;
    // Sent as `kind`, while SceneImage sends the same enum as `shotKind`; the two keys are not
    // interchangeable.
    std::optional<ShotKind> kind;
    QString workflow;
    QList<QString> characters;
    QString location;
    QString composition;
    QString prompt;
    qint64 priority = 0;
    QList<QString> referenceImageIDs;

    static constexpr auto wireFields()
    {
        using T = VisualShot;
        // No key is required, so a shot is not refused merely because one is absent. Code using it
        // has to expect empty texts and lists and a missing kind.
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerantEnum("kind", &T::kind),
                            wire::tolerant("workflow", &T::workflow),
                            wire::tolerant("characters", &T::characters),
                            wire::tolerant("location", &T::location),
                            wire::tolerant("composition", &T::composition),
                            wire::tolerant("prompt", &T::prompt),
                            wire::tolerant("priority", &T::priority),
                            wire::tolerant("referenceImageIds", &T::referenceImageIDs));
    }
};

// One picture being made on the host.
struct ImageJob {
    QString id;
    QString storyID;
    QString turnID;
    QString variantID;
    // Held by value, so a job always has a shot object. The `shot` key must be present, although
    // none of the keys inside it is required.
    VisualShot shot;
    std::optional<ImageProvider> provider;
    QString workflow;
    std::optional<ImageJobStatus> status;
    // The type sets no range or unit, so code showing it cannot take 0 to 100 for granted.
    qint64 progress = 0;
    // An absent category stays distinct from every known one. `errorDetail` is a plain text, which
    // cannot tell a missing detail from an empty one.
    std::optional<ImageErrorCategory> errorCategory;
    QString errorDetail;
    // Starts empty rather than absent, so test it with `isEmpty()` before looking up a picture.
    // The same goes for `retryOf`.
    QString imageID;
    QString retryOf;
    qint64 attempt = 0;
    QDateTime createdAt;
    // These three moments are optional so that a step not reached has no date, instead of an
    // invalid QDateTime that callers would have to recognise.
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    std::optional<QDateTime> cancelledAt;
    QDateTime updatedAt;

    // Only a failed or cancelled job can be retried.
    bool canRetry() const;

    static constexpr auto wireFields()
    {
        using T = ImageJob;
        // Three keys are required: `shot`, `createdAt` and `updatedAt`. Making a further key
        // required would refuse jobs from a host that leaves it out.
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("storyId", &T::storyID),
                            wire::tolerant("turnId", &T::turnID),
                            wire::tolerant("variantId", &T::variantID),
                            wire::required("shot", &T::shot),
                            wire::tolerantEnum("provider", &T::provider),
                            wire::tolerant("workflow", &T::workflow),
                            wire::tolerantEnum("status", &T::status),
                            wire::tolerant("progress", &T::progress),
                            wire::tolerantEnum("errorCategory", &T::errorCategory),
                            wire::tolerant("errorDetail", &T::errorDetail),
                            wire::tolerant("imageId", &T::imageID),
                            wire::tolerant("retryOf", &T::retryOf),
                            wire::tolerant("attempt", &T::attempt),
                            wire::required("createdAt", &T::createdAt),
                            wire::optional("startedAt", &T::startedAt),
                            wire::optional("completedAt", &T::completedAt),
                            wire::optional("cancelledAt", &T::cancelledAt),
                            wire::required("updatedAt", &T::updatedAt));
    }
};

// The approved look of one character; identity is `characterID`.
struct VisualBible {
    // Read tolerantly although it is the identity, so it can be empty; two such records would then
    // share the same empty key in a map.
    QString characterID;
    QString canonicalAppearance;
    // The three approved pictures have separate ids, empty where none is set. Nothing in the
    // record ties them to `referenceImageIDs`, so an id in one place need not appear in the other.
    QString approvedPortraitImageID;
    QString approvedFullBodyImageID;
    QString approvedSheetImageID;
    QList<QString> clothingVariants;
    QList<QString> props;
    QList<QString> avoidTraits;
    QString preferredWorkflow;
    QList<QString> referenceImageIDs;
    QDateTime createdAt;
    QDateTime updatedAt;

    static constexpr auto wireFields()
    {
        using T = VisualBible;
        // Only the two dates are required; a look with no pictures, clothing or props yet is still
        // a valid record.
        return wire::fields(wire::tolerant("characterId", &T::characterID),
                            wire::tolerant("canonicalAppearance", &T::canonicalAppearance),
                            wire::tolerant("approvedPortraitImageId", &T::approvedPortraitImageID),
                            wire::tolerant("approvedFullBodyImageId", &T::approvedFullBodyImageID),
                            wire::tolerant("approvedSheetImageId", &T::approvedSheetImageID),
                            wire::tolerant("clothingVariants", &T::clothingVariants),
                            wire::tolerant("props", &T::props),
                            wire::tolerant("avoidTraits", &T::avoidTraits),
                            wire::tolerant("preferredWorkflow", &T::preferredWorkflow),
                            wire::tolerant("referenceImageIds", &T::referenceImageIDs),
                            wire::required("createdAt", &T::createdAt),
                            wire::required("updatedAt", &T::updatedAt));
    }
};

} // namespace Domain

// Read, written and compared once, in sceneimage.cpp.
extern template struct wire::Codec<Domain::SceneImage>;
extern template struct wire::Codec<Domain::VisualShot>;
extern template struct wire::Codec<Domain::ImageJob>;
extern template struct wire::Codec<Domain::VisualBible>;
