/*
 * Builds the origin of a passage, words it for display, and records phases and model attempts as
 * they arrive. An origin is either an action or a retry, and verb chooses its text from that and
 * from the director intent. Both records are capped at maxHeldSteps, so they hold the recent steps
 * and not necessarily the whole run.
 */
#include "turngeneration.h"

TurnGeneration::Origin TurnGeneration::Origin::action(Domain::ActionMode mode, QString text,
                                                      std::optional<Domain::DirectorIntent> director,
                                                      std::optional<QString> rollID)
{
    return Origin(Action{mode, std::move(text), director, std::move(rollID)});
}

TurnGeneration::Origin TurnGeneration::Origin::retry(std::optional<Domain::DirectorIntent> director,
                                                     std::optional<QString> text)
{
    return Origin(Retry{director, std::move(text)});
}

QString TurnGeneration::Origin::verb() const
{
    if (isRetry())
        return QStringLiteral("Rewriting");
    // Not null here, since the retry case has already returned.
    const auto& director = asAction()->director;
    if (!director)
        return QStringLiteral("Writing");
    switch (*director) {
    case Domain::DirectorIntent::stay:
        return QStringLiteral("Stay here");
    case Domain::DirectorIntent::delegate:
        return QStringLiteral("Let them decide");
    case Domain::DirectorIntent::retone:
        return QStringLiteral("Rewrite this passage");
    case Domain::DirectorIntent::quieter:
        return QStringLiteral("Lower the intensity");
    case Domain::DirectorIntent::rest:
        return QStringLiteral("Pause here");
    }
    // Reached only by a value outside the listed intents.
    return QStringLiteral("Writing");
}

void TurnGeneration::observe(const GenerationPhase& next)
{
    phase = next;
    // Only the last entry is compared: writing, writing, reviewing, writing is kept as writing,
    // reviewing, writing. An empty name still becomes the current phase.
    if (!next.raw.isEmpty() && (phaseHistory.isEmpty() || phaseHistory.last().raw != next.raw)) {
        // Dropping before adding keeps the limit exact: 256 entries become 255, then 256 again.
        if (phaseHistory.size() >= maxHeldSteps)
            phaseHistory.removeFirst();
        phaseHistory.append(next);
    }
}

void TurnGeneration::noteAttempt(Domain::ModelAttempt attempt)
{
    if (attempts.size() >= maxHeldSteps)
        attempts.removeFirst();
    attempts.append(std::move(attempt));
}

// Written out by hand, so a new field takes no part in equality until it is added here. The prose
// comparison leaves out its replacements count.
bool operator==(const TurnGeneration& a, const TurnGeneration& b)
{
    return a.origin == b.origin && a.baseRevision == b.baseRevision && a.adopted == b.adopted &&
           a.phase == b.phase && a.phaseHistory == b.phaseHistory && a.prose == b.prose &&
           wire::equal(a.issues, b.issues) && wire::equal(a.usage, b.usage) && wire::equal(a.attempts, b.attempts) &&
           a.failure == b.failure && a.failureIsCalm == b.failureIsCalm &&
           a.failureNeedsPlan == b.failureNeedsPlan && a.waitingForConnection == b.waitingForConnection;
}
