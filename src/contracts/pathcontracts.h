#pragma once

// The families of story paths (a story and the stories split from it) and the
// preview of one path, as the host's catalog and preview answers carry them.
// Nodes are held in the host's order with the tree figures it sent.

#include "readerstate.h"

namespace Domain {

using wire::operator==;

// One story of a family, as a node of its tree.
struct StoryPath {
    QString id;
    std::optional<QString> parentID;
    QString title;
    bool available = false;
    std::optional<StoryOrigin> origin;
    QString excerpt;
    qint64 turnCount = 0;
    qint64 savedPlaceCount = 0;
    qint64 alternatePassages = 0;
    bool resting = false;
    QDateTime createdAt;
    qint64 depth = 0;
    qint64 childCount = 0;
    bool lastSibling = false;
    bool brokenLink = false;

    static constexpr auto wireFields()
    {
        using T = StoryPath;
        return wire::fields(wire::required("id", &T::id),
                            wire::optional("parentId", &T::parentID),
                            wire::required("title", &T::title),
                            wire::required("available", &T::available),
                            wire::optional("origin", &T::origin),
                            wire::tolerant("excerpt", &T::excerpt),
                            wire::required("turnCount", &T::turnCount),
                            wire::required("savedPlaceCount", &T::savedPlaceCount),
                            wire::required("alternatePassages", &T::alternatePassages),
                            wire::required("resting", &T::resting),
                            wire::required("createdAt", &T::createdAt),
                            wire::required("depth", &T::depth),
                            wire::required("childCount", &T::childCount),
                            wire::required("lastSibling", &T::lastSibling),
                            wire::tolerant("brokenLink", &T::brokenLink));
    }
};

struct PathFamily {
    QString id;
    QString title;
    qint64 storyCount = 0;
    QList<StoryPath> nodes;

    static constexpr auto wireFields()
    {
        using T = PathFamily;
        return wire::fields(wire::required("id", &T::id),
                            wire::required("title", &T::title),
                            wire::required("storyCount", &T::storyCount),
                            wire::tolerant("nodes", &T::nodes));
    }
};

// A passage excerpt in a preview.
struct PathPassage {
    QString turnID;
    QString variantID;
    qint64 sequence = 0;
    QString text;
    bool truncated = false;

    static constexpr auto wireFields()
    {
        using T = PathPassage;
        return wire::fields(wire::required("turnId", &T::turnID),
                            wire::required("variantId", &T::variantID),
                            wire::required("sequence", &T::sequence),
                            wire::required("text", &T::text),
                            wire::required("truncated", &T::truncated));
    }
};

// One passage and how many versions it keeps; identity is `turnID`.
struct PathVersions {
    QString turnID;
    qint64 sequence = 0;
    qint64 count = 0;

    static constexpr auto wireFields()
    {
        using T = PathVersions;
        return wire::fields(wire::required("turnId", &T::turnID),
                            wire::required("sequence", &T::sequence),
                            wire::required("count", &T::count));
    }
};

} // namespace Domain

namespace HostAPI {

using wire::operator==;

// Every family of the reader's stories.
struct PathCatalog {
    QList<Domain::PathFamily> families;

    static constexpr auto wireFields()
    {
        using T = PathCatalog;
        return wire::fields(wire::tolerant("families", &T::families));
    }
};

// The preview of one story of a family.
struct PathPreview {
    Domain::StoryPath path;
    qint64 revision = 0;
    QString premise;
    std::optional<Domain::PathPassage> latest;
    QList<Domain::Savepoint> savedPlaces;
    QList<Domain::PathVersions> versions;
    qint64 recoverableChanges = 0;

    static constexpr auto wireFields()
    {
        using T = PathPreview;
        return wire::fields(wire::required("path", &T::path),
                            wire::required("revision", &T::revision),
                            wire::required("premise", &T::premise),
                            wire::optional("latest", &T::latest),
                            wire::tolerant("savedPlaces", &T::savedPlaces),
                            wire::tolerant("versions", &T::versions),
                            wire::required("recoverableChanges", &T::recoverableChanges));
    }
};

} // namespace HostAPI

// Read, written and compared once, in pathcontracts.cpp.
extern template struct wire::Codec<Domain::StoryPath>;
extern template struct wire::Codec<Domain::PathFamily>;
extern template struct wire::Codec<Domain::PathPassage>;
extern template struct wire::Codec<Domain::PathVersions>;
extern template struct wire::Codec<HostAPI::PathCatalog>;
extern template struct wire::Codec<HostAPI::PathPreview>;
