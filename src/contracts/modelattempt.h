#pragma once

// The host's report on how a passage was written: usage counters, the model
// calls it made and the advisor's notes.

#include "domainenums.h"

namespace Domain {

using wire::operator==;

struct ModelUsage {
    QString provider;
    QString model;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 cacheRead = 0;
    qint64 cacheWrite = 0;
    double cost = 0;
    double durationMS = 0;
    double ttftMS = 0;

    static constexpr auto wireFields()
    {
        using T = ModelUsage;
        return wire::fields(wire::tolerant("provider", &T::provider),
                            wire::tolerant("model", &T::model),
                            wire::tolerant("inputTokens", &T::inputTokens),
                            wire::tolerant("outputTokens", &T::outputTokens),
                            wire::tolerant("cacheRead", &T::cacheRead),
                            wire::tolerant("cacheWrite", &T::cacheWrite),
                            wire::tolerant("cost", &T::cost),
                            wire::tolerant("durationMs", &T::durationMS),
                            wire::tolerant("ttftMs", &T::ttftMS));
    }
};

// One model call of the host.
struct ModelAttempt {
    std::optional<ModelRole> role;
    QString requestedRoute;
    QString provider;
    QString model;
    bool success = false;
    std::optional<ModelFailureCategory> failureCategory;
    QString detail;
    ModelUsage usage;
    QDateTime startedAt;
    QDateTime completedAt;

    // "role|route|seconds since 1970" with the seconds as the shortest decimal
    // that reads back the same, always with a point ("writer|r1|125.0").
    QString id() const;

    static constexpr auto wireFields()
    {
        using T = ModelAttempt;
        return wire::fields(wire::tolerantEnum("role", &T::role),
                            wire::tolerant("requestedRoute", &T::requestedRoute),
                            wire::tolerant("provider", &T::provider),
                            wire::tolerant("model", &T::model),
                            wire::tolerant("success", &T::success),
                            wire::tolerantEnum("failureCategory", &T::failureCategory),
                            wire::tolerant("detail", &T::detail),
                            wire::required("usage", &T::usage),
                            wire::required("startedAt", &T::startedAt),
                            wire::required("completedAt", &T::completedAt));
    }
};

// One note the advisor raised about a passage.
struct AdvisorIssue {
    QString severity;
    QString code;
    QString detail;
    QString fix;

    // "severity|code|detail"; the fix takes no part.
    QString id() const;

    static constexpr auto wireFields()
    {
        using T = AdvisorIssue;
        return wire::fields(wire::tolerant("severity", &T::severity),
                            wire::tolerant("code", &T::code),
                            wire::tolerant("detail", &T::detail),
                            wire::tolerant("fix", &T::fix));
    }
};

} // namespace Domain

// Read, written and compared once, in modelattempt.cpp.
extern template struct wire::Codec<Domain::ModelUsage>;
extern template struct wire::Codec<Domain::ModelAttempt>;
extern template struct wire::Codec<Domain::AdvisorIssue>;
