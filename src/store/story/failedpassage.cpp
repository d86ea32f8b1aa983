#include "story/failedpassage.h"

namespace FailedPassage {

Store::Trouble whileChecking(const TurnGeneration& ended)
{
    return Store::Trouble{ended.failure.value_or(QString()), QStringLiteral("Checking your saved story…"),
                          ended.failureNeedsPlan, ended.failureIsCalm};
}

Store::Trouble nothingWritten(const TurnGeneration& ended)
{
    const QString failure = ended.failure.value_or(QString());
    if (ended.failureNeedsPlan)
        return Store::Trouble{failure, QStringLiteral("Your story is as you left it."), true, ended.failureIsCalm};
    return Store::Trouble{failure,
                          ended.failureIsCalm
                              ? QStringLiteral("Your story is as you left it.")
                              : QStringLiteral("Your saved story is shown. We’ll check it again before retrying."),
                          false, ended.failureIsCalm};
}

bool storyChanged(std::optional<qint64> failedRevision, qint64 savedRevision)
{
    return !failedRevision || savedRevision != *failedRevision;
}

} // namespace FailedPassage
