#include "turngeneration.h"

#include <QStringList>

// ---- GenerationPhase ----------------------------------------------------------

QString GenerationPhase::label() const
{
    if (raw.isEmpty())
        return QStringLiteral("Connecting");
    if (raw == QLatin1String("writing"))
        return QStringLiteral("Writing the passage");
    if (raw == QLatin1String("reviewing"))
        return QStringLiteral("Reviewing the passage");
    if (raw == QLatin1String("revising"))
        return QStringLiteral("Revising one detail");
    if (raw == QLatin1String("settling"))
        return QStringLiteral("Updating story memory");
    if (raw == QLatin1String("illustrating"))
        return QStringLiteral("Preparing the illustration");
    if (raw == QLatin1String("retrying"))
        return QStringLiteral("Starting the passage again");
    return humanised(raw);
}

QString GenerationPhase::humanised(const QString& name)
{
    QString spaced = name;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    spaced.replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList words = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return name;
    QString& first = words.first();
    first = first.left(1).toUpper() + first.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

// ---- StreamingProseBuffer -------------------------------------------------------

void StreamingProseBuffer::append(const QString& delta)
{
    if (!isOpen || delta.isEmpty())
        return;
    if (!replayed) {
        revealed += delta;
        return;
    }
    const QString candidate = *replayed + delta;
    // Lengths are measured in UTF-8 bytes, as the host counts them.
    if (candidate.toUtf8().size() > revealed.toUtf8().size()) {
        // The replay caught up with what was shown and goes further.
        revealed = candidate;
        replayed.reset();
    } else if (revealed.startsWith(candidate)) {
        // Still repeating what the reader has seen: keep it hidden.
        replayed = candidate;
    } else {
        // The replay differs from what was shown: show it instead.
        revealed = candidate;
        replayed.reset();
    }
}

// ---- TurnGeneration ---------------------------------------------------------------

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
    return QStringLiteral("Writing");
}

void TurnGeneration::observe(const GenerationPhase& next)
{
    phase = next;
    if (!next.raw.isEmpty() && (phaseHistory.isEmpty() || phaseHistory.last().raw != next.raw))
        phaseHistory.append(next);
}

bool operator==(const TurnGeneration& a, const TurnGeneration& b)
{
    return a.origin == b.origin && a.baseRevision == b.baseRevision && a.adopted == b.adopted &&
           a.phase == b.phase && a.phaseHistory == b.phaseHistory && a.prose == b.prose &&
           wire::equal(a.issues, b.issues) && wire::equal(a.usage, b.usage) && wire::equal(a.attempts, b.attempts) &&
           a.failure == b.failure && a.failureIsCalm == b.failureIsCalm &&
           a.waitingForConnection == b.waitingForConnection;
}
