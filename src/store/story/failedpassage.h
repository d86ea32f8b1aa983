#pragma once

// What the reader is told of a passage that ended in a failure, first while
// the saved story is checked and then when the check finds the host wrote
// nothing, and when "Try again" counts the story as changed since.

#include "trouble.h"
#include "turngeneration.h"

#include <optional>

namespace FailedPassage {

// The failure, while the saved story is checked.
Store::Trouble whileChecking(const TurnGeneration& ended);

// The failure once the saved story shows nothing written: a refusal for want
// of a plan offers only the plans; a calm failure says the story is as the
// reader left it; any other says the saved story is shown.
Store::Trouble nothingWritten(const TurnGeneration& ended);

// Whether the saved story at `savedRevision` differs from the one the
// passage failed at; with no revision noted it counts as changed.
bool storyChanged(std::optional<qint64> failedRevision, qint64 savedRevision);

} // namespace FailedPassage
