#pragma once

// The library, a story's pages of turns, and the short answer of a paged change.

#include "story.h"
#include "turn.h"
#include "wirefields.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace HostAPI {

using wire::operator==;

// One library entry; identified by `id`.
struct StorySummary {
    QString id;
    QString title;
    QString premise;
    qint64 turnCount = 0;
    QString lastExcerpt;
    bool hasImage = false;
    QDateTime createdAt;
    QDateTime updatedAt;

    static constexpr auto wireFields()
    {
        using T = StorySummary;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("title", &T::title),
                            wire::tolerant("premise", &T::premise),
                            wire::tolerant("turnCount", &T::turnCount),
                            wire::tolerant("lastExcerpt", &T::lastExcerpt),
                            wire::tolerant("hasImage", &T::hasImage),
                            wire::required("createdAt", &T::createdAt),
                            wire::required("updatedAt", &T::updatedAt));
    }
};

// The library: every story of the reader.
struct StoriesResponse {
    QList<StorySummary> stories;

    static constexpr auto wireFields()
    {
        return wire::fields(wire::tolerant("stories", &StoriesResponse::stories));
    }
};

// One page of at most 24 turns. The newest page carries the whole story; an
// older page does not. `nextBefore` names the next older page, if any.
struct TurnPageResponse {
    std::optional<Domain::Story> story;
    QList<Domain::Turn> turns;
    qint64 revision = 0;
    std::optional<qint64> nextBefore;

    static constexpr auto wireFields()
    {
        using T = TurnPageResponse;
        return wire::fields(wire::optional("story", &T::story), wire::tolerant("turns", &T::turns),
                            wire::tolerant("revision", &T::revision),
                            wire::optional("nextBefore", &T::nextBefore));
    }
};

// The host's answer to a paged change: which story, at which revision.
struct StoryMutationResponse {
    QString storyID;
    qint64 revision = 0;

    static constexpr auto wireFields()
    {
        using T = StoryMutationResponse;
        return wire::fields(wire::tolerant("storyId", &T::storyID),
                            wire::tolerant("revision", &T::revision));
    }
};

// One hit of a search inside a story; identified by `turnID`.
struct StorySearchMatch {
    QString turnID;
    qint64 sequence = 0;
    QString excerpt;

    static constexpr auto wireFields()
    {
        using T = StorySearchMatch;
        return wire::fields(wire::required("turnId", &T::turnID),
                            wire::required("sequence", &T::sequence),
                            wire::required("excerpt", &T::excerpt));
    }
};

} // namespace HostAPI

// Read, written and compared once, in storypage.cpp.
extern template struct wire::Codec<HostAPI::StorySummary>;
extern template struct wire::Codec<HostAPI::StoriesResponse>;
extern template struct wire::Codec<HostAPI::TurnPageResponse>;
extern template struct wire::Codec<HostAPI::StoryMutationResponse>;
extern template struct wire::Codec<HostAPI::StorySearchMatch>;
