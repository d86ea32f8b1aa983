#pragma once

// The story memory as one text document, and the helper chat's question and
// stored conversation. These records read strictly: nothing is tolerant here.

#include "wirefields.h"

#include <QList>
#include <QString>

#include <optional>

namespace HostAPI {

using wire::operator==;

// The story memory as the host holds it, with the revision it belongs to.
struct StoryMemoryResponse {
    QString memory;
    qint64 revision = 0;
    qint64 throughSequence = 0; // the last passage the memory takes in

    static constexpr auto wireFields()
    {
        using T = StoryMemoryResponse;
        return wire::fields(wire::required("memory", &T::memory),
                            wire::required("revision", &T::revision),
                            wire::required("throughSequence", &T::throughSequence));
    }
};

// The whole replacement memory, against the revision the client last saw.
struct UpdateMemoryRequest {
    QString memory;
    qint64 revision = 0;

    static constexpr auto wireFields()
    {
        using T = UpdateMemoryRequest;
        return wire::fields(wire::required("memory", &T::memory),
                            wire::required("revision", &T::revision));
    }
};

// A question to the helper about one story.
struct AssistRequest {
    QString storyID;
    QString message;

    static constexpr auto wireFields()
    {
        using T = AssistRequest;
        return wire::fields(wire::required("storyId", &T::storyID),
                            wire::required("message", &T::message));
    }
};

// One stored exchange of the helper conversation. `repair` tags what the helper
// changed: "notes", "cast", "removed:<count>", other text for another change,
// absent or empty for none.
struct HelperRecord {
    qint64 seq = 0;
    QString asked;
    QString answered;
    std::optional<QList<QString>> steps;
    std::optional<QString> repair;

    static constexpr auto wireFields()
    {
        using T = HelperRecord;
        return wire::fields(wire::required("seq", &T::seq), wire::required("asked", &T::asked),
                            wire::required("answered", &T::answered),
                            wire::optional("steps", &T::steps), wire::optional("repair", &T::repair));
    }
};

// The stored helper conversation of a story, in the order of the thread.
struct HelperThread {
    QList<HelperRecord> exchanges;

    static constexpr auto wireFields()
    {
        return wire::fields(wire::required("exchanges", &HelperThread::exchanges));
    }
};

} // namespace HostAPI

// Read, written and compared once, in helperthread.cpp.
extern template struct wire::Codec<HostAPI::StoryMemoryResponse>;
extern template struct wire::Codec<HostAPI::UpdateMemoryRequest>;
extern template struct wire::Codec<HostAPI::AssistRequest>;
extern template struct wire::Codec<HostAPI::HelperRecord>;
extern template struct wire::Codec<HostAPI::HelperThread>;
