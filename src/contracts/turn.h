#pragma once

// A turn of the story: the reader's move and the written versions of its passage.

#include "domainenums.h"
#include "modelattempt.h"
#include "readerstate.h"
#include "statepatch.h"

namespace Domain {

using wire::operator==;

// The reader's move. `director` is a plain optional: an unknown direction
// fails the turn, while an unknown mode only leaves the mode at none.
struct PlayerAction {
    std::optional<ActionMode> mode;
    QString text;
    std::optional<DirectorIntent> director;
    std::optional<QString> rollID;

    static constexpr auto wireFields()
    {
        using T = PlayerAction;
        return wire::fields(wire::tolerantEnum("mode", &T::mode),
                            wire::tolerant("text", &T::text),
                            wire::optional("director", &T::director),
                            wire::optional("rollId", &T::rollID));
    }
};

// One next move offered under a passage.
struct PassageChoice {
    QString label;
    QString description;

    static constexpr auto wireFields()
    {
        using T = PassageChoice;
        return wire::fields(wire::tolerant("label", &T::label), wire::tolerant("description", &T::description));
    }
};

// One written version of a passage; the prose travels under "quillmere".
struct QuillmereVariant {
    QString id;
    QString quillmere;
    QString memory;
    QString writerRoute;
    QString writerModel;
    QString advisorRoute;
    QList<AdvisorIssue> advisorNotes;
    StatePatch patch;
    ModelUsage usage;
    QList<ModelAttempt> modelAttempts;
    QDateTime createdAt;
    bool manual = false;
    std::optional<VariantExperience> experience;
    QList<PassageChoice> choices;

    static constexpr auto wireFields()
    {
        using T = QuillmereVariant;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("quillmere", &T::quillmere),
                            wire::tolerant("memory", &T::memory),
                            wire::tolerant("writerRoute", &T::writerRoute),
                            wire::tolerant("writerModel", &T::writerModel),
                            wire::tolerant("advisorRoute", &T::advisorRoute),
                            wire::tolerant("advisorNotes", &T::advisorNotes),
                            wire::required("patch", &T::patch),
                            wire::required("usage", &T::usage),
                            wire::tolerant("modelAttempts", &T::modelAttempts),
                            wire::required("createdAt", &T::createdAt),
                            wire::tolerant("manual", &T::manual),
                            wire::optional("experience", &T::experience),
                            wire::tolerant("choices", &T::choices));
    }
};

struct Turn {
    QString id;
    qint64 sequence = 0;
    PlayerAction action;
    QList<QuillmereVariant> variants;
    QString selectedVariantID;
    QDateTime createdAt;
    QDateTime updatedAt;

    // The first version whose id is the selected id, else the last version,
    // else none.
    std::optional<QuillmereVariant> selectedVariant() const;

    static constexpr auto wireFields()
    {
        using T = Turn;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("sequence", &T::sequence),
                            wire::required("action", &T::action),
                            wire::tolerant("variants", &T::variants),
                            wire::tolerant("selectedVariantId", &T::selectedVariantID),
                            wire::required("createdAt", &T::createdAt),
                            wire::required("updatedAt", &T::updatedAt));
    }
};

} // namespace Domain

// Read, written and compared once, in turn.cpp.
extern template struct wire::Codec<Domain::PlayerAction>;
extern template struct wire::Codec<Domain::PassageChoice>;
extern template struct wire::Codec<Domain::QuillmereVariant>;
extern template struct wire::Codec<Domain::Turn>;
