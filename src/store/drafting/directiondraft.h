#pragma once

// The direction page's recovery copy of the reader's direction, kept per
// story under the editor key "direction": {"text"}, required, and, for a
// sent direction handed back with its passage unsettled (the session ended,
// or the store gave the stored move up), "director", the intent it was sent
// with, and "afterTurn", the sequence of the story's last passage when it
// was sent, so that the story read again tells whether the host wrote it
// after all. The page writes it as the reader types, and so does the store
// when it hands a direction back.

#include "domainenums.h"
#include "wirecodec.h"

#include <QString>

#include <optional>

struct DirectionDraft {
    QString text;
    std::optional<Domain::DirectorIntent> director = {};
    std::optional<qint64> afterTurn = {};

    static constexpr auto wireFields()
    {
        using T = DirectionDraft;
        return std::tuple{wire::required("text", &T::text), wire::optional("director", &T::director),
                          wire::optional("afterTurn", &T::afterTurn)};
    }
    friend bool operator==(const DirectionDraft&, const DirectionDraft&) = default;
};
