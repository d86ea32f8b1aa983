#pragma once

// The direction page's recovery copy of the reader's direction, kept per
// story under the editor key "direction": {"text"}, required, and, for a
// sent direction handed back with its passage unsettled (the session ended,
// or the store gave the stored move up), "director", the intent it was sent
// with, and "afterTurn", the sequence of the story's last passage when it
// was sent, so that the story read again tells whether the host wrote it
// after all. A rewrite handed back while the host may still have written it
// is marked the same way, "afterTurn" being the passage it rewrites, and
// "versions", how many versions that passage had when it was asked: a read
// that shows the passage with more tells it written. One the host is known
// not to have written comes back unmarked, as words the reader typed: no
// later version of the passage is it. The page writes the copy as the reader
// types, and so does the store when it hands a direction back.

#include "domainenums.h"
#include "wirecodec.h"

#include <QString>

#include <optional>

struct DirectionDraft {
    QString text;
    std::optional<Domain::DirectorIntent> director = {};
    std::optional<qint64> afterTurn = {};
    std::optional<qint64> versions = {};

    static constexpr auto wireFields()
    {
        using T = DirectionDraft;
        return std::tuple{wire::required("text", &T::text), wire::optional("director", &T::director),
                          wire::optional("afterTurn", &T::afterTurn), wire::optional("versions", &T::versions)};
    }
    friend bool operator==(const DirectionDraft&, const DirectionDraft&) = default;
};
