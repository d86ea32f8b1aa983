#pragma once

// The composer's recovery copy of an unsent move, kept per story under the
// editor key "composer": {"text", "mode"}, both required.

#include "domainenums.h"
#include "wirecodec.h"

#include <QString>

struct ComposerDraft {
    QString text;
    Domain::ActionMode mode = Domain::ActionMode::act;

    static constexpr auto wireFields()
    {
        using T = ComposerDraft;
        return std::tuple{wire::required("text", &T::text), wire::required("mode", &T::mode)};
    }
    friend bool operator==(const ComposerDraft&, const ComposerDraft&) = default;
};
