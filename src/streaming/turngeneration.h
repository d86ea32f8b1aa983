#pragma once

// The passage being written: what started it, the writing phases, the prose
// so far, the advisor's notes, the counters and model calls, and whether it
// failed. A plain value; its owner applies each frame of the stream to it.

#include "domainmodels.h"
#include "generationphase.h"
#include "streamingprosebuffer.h"

#include <optional>
#include <variant>

struct TurnGeneration {
    // What started the passage.
    class Origin {
    public:
        struct Action {
            Domain::ActionMode mode = Domain::ActionMode::act;
            QString text;
            std::optional<Domain::DirectorIntent> director;
            std::optional<QString> rollID;
            friend bool operator==(const Action&, const Action&) = default;
        };
        struct Retry {
            std::optional<Domain::DirectorIntent> director;
            std::optional<QString> text;
            friend bool operator==(const Retry&, const Retry&) = default;
        };

        static Origin action(Domain::ActionMode mode, QString text,
                             std::optional<Domain::DirectorIntent> director = std::nullopt,
                             std::optional<QString> rollID = std::nullopt);
        static Origin retry(std::optional<Domain::DirectorIntent> director = std::nullopt,
                            std::optional<QString> text = std::nullopt);

        bool isRetry() const { return std::holds_alternative<Retry>(m_value); }
        const Action* asAction() const { return std::get_if<Action>(&m_value); }
        const Retry* asRetry() const { return std::get_if<Retry>(&m_value); }

        // The word the activity strip shows for what is being written.
        QString verb() const;

        friend bool operator==(const Origin&, const Origin&) = default;

    private:
        explicit Origin(std::variant<Action, Retry> value) : m_value(std::move(value)) {}
        std::variant<Action, Retry> m_value;
    };

    TurnGeneration(Origin origin, qint64 baseRevision) : origin(std::move(origin)), baseRevision(baseRevision) {}

    Origin origin;
    // The revision of the open story when the passage started (0: none open).
    qint64 baseRevision = 0;
    // Taken over as a story opened, rather than started here.
    bool adopted = false;
    GenerationPhase phase;
    // Oldest first, no empty names, never the same name twice in a row.
    QList<GenerationPhase> phaseHistory;
    StreamingProseBuffer prose;
    // The last "issues" frame's list.
    QList<Domain::AdvisorIssue> issues;
    std::optional<Domain::ModelUsage> usage;
    QList<Domain::ModelAttempt> attempts;
    std::optional<QString> failure;
    bool failureIsCalm = false;
    // The failure is the host's refusal for the reader's plan: the trouble
    // shown for it keeps offering the plans.
    bool failureNeedsPlan = false;
    bool waitingForConnection = false;

    // What one passage holds at most of its phases and attempts: past it, the
    // oldest go (a host sending them by the thousand must not fill memory).
    static constexpr qsizetype maxHeldSteps = 256;

    // Makes `next` the current phase and adds it to the history when it has a
    // name that differs from the last one there.
    void observe(const GenerationPhase& next);
    // Adds an attempt of the model, the newest last.
    void noteAttempt(Domain::ModelAttempt attempt);

    friend bool operator==(const TurnGeneration& a, const TurnGeneration& b);
};
