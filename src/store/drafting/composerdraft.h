#pragma once

// The composer's recovery copy of an unsent move, kept per story under the
// editor key "composer": {"text", "mode"}, both required, and "afterTurn"
// for a sent move handed back with its passage unsettled (the session ended,
// or the store gave the stored move up): the sequence of the story's last
// passage when it was sent, so that the story read again tells whether the
// host wrote it after all. The composer writes it, and so does the store
// when it hands a move back.

#include "domainenums.h"
#include "wirecodec.h"

#include <QString>

#include <optional>

struct ComposerDraft {
    QString text;
    Domain::ActionMode mode = Domain::ActionMode::act;
    std::optional<qint64> afterTurn = {};

    static constexpr auto wireFields()
    {
        using T = ComposerDraft;
        return std::tuple{wire::required("text", &T::text), wire::required("mode", &T::mode),
                          wire::optional("afterTurn", &T::afterTurn)};
    }
    friend bool operator==(const ComposerDraft&, const ComposerDraft&) = default;
};
