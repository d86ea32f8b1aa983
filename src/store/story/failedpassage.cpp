#include "story/failedpassage.h"

namespace FailedPassage {

Store::Trouble whileChecking(const TurnGeneration& ended)
{
    return Store::Trouble{ended.failure.value_or(QString()), QStringLiteral("Checking your saved story…"),
                          ended.failureNeedsPlan, ended.failureIsCalm};
}

Store::Trouble nothingWritten(const TurnGeneration& ended)
{
    // A refusal for want of a plan and a calm failure left the story as it was.
    const bool leftAsItWas = ended.failureNeedsPlan || ended.failureIsCalm;
    return Store::Trouble{ended.failure.value_or(QString()),
                          leftAsItWas ? QStringLiteral("Your story is as you left it.")
                                      : QStringLiteral("Your saved story is shown. We’ll check it again before retrying."),
                          ended.failureNeedsPlan, ended.failureIsCalm};
}

bool storyChanged(std::optional<qint64> failedRevision, qint64 savedRevision)
{
    return !failedRevision || savedRevision != *failedRevision;
}

} // namespace FailedPassage
