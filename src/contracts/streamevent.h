#pragma once

// One frame of a passage stream. Every key is optional on the wire; "type"
// says which fields carry the frame's content and is kept as it came, so a
// frame of a kind this version does not know still decodes and keeps its name.

#include "domainmodels.h"
#include "errorresponse.h"

#include <optional>

namespace HostAPI {

using wire::operator==;

struct StreamEvent {
    // The kinds this version reads. Obtained only from a raw value, so an
    // unknown "type" (or one in other letter case) gives none.
    enum class Kind { phase, delta, issues, turn, usage, imageJob, notice, done, error, modelAttempt };

    QString type;
    QString phase;
    QString delta;
    QString message;
    std::optional<Domain::Turn> turn;
    std::optional<Domain::Story> story;
    std::optional<qint64> revision;
    std::optional<Domain::ModelUsage> usage;
    QList<Domain::AdvisorIssue> issues;
    std::optional<ErrorResponse> error;
    std::optional<Domain::ModelAttempt> attempt;
    std::optional<Domain::ImageJob> job;

    // The frame's kind, when its type is one this version reads.
    std::optional<Kind> kind() const;

    static constexpr auto wireFields()
    {
        using T = StreamEvent;
        return wire::fields(wire::tolerant("type", &T::type),
                            wire::tolerant("phase", &T::phase),
                            wire::tolerant("delta", &T::delta),
                            wire::tolerant("message", &T::message),
                            wire::optional("turn", &T::turn),
                            wire::optional("story", &T::story),
                            wire::optional("revision", &T::revision),
                            wire::optional("usage", &T::usage),
                            wire::tolerant("issues", &T::issues),
                            wire::optional("error", &T::error),
                            wire::optional("attempt", &T::attempt),
                            wire::optional("job", &T::job));
    }
};

constexpr std::array<wire::Case<StreamEvent::Kind>, 10> wireCases(StreamEvent::Kind)
{
    using enum StreamEvent::Kind;
    return {{{phase, "phase"},
             {delta, "delta"},
             {issues, "issues"},
             {turn, "turn"},
             {usage, "usage"},
             {imageJob, "image_job"},
             {notice, "notice"},
             {done, "done"},
             {error, "error"},
             {modelAttempt, "model_attempt"}}};
}

inline std::optional<StreamEvent::Kind> StreamEvent::kind() const
{
    return wire::fromRaw<Kind>(type);
}

} // namespace HostAPI

// Read, written and compared once, in streamevent.cpp.
extern template struct wire::Codec<HostAPI::StreamEvent>;
