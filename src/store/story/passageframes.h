#pragma once

// One frame of a passage stream applied to the passage being written: the
// generation changes in place, and the copy of the story the host settled on
// is staged (built on the open story) for settling to adopt. What else a
// frame asks for, a notice of the host's, an image job or the notice of a
// kind this version cannot read, is handed back for the store to do. A pure
// step: it touches only what it is given.

#include "domainmodels.h"
#include "streamevent.h"
#include "turngeneration.h"

#include <QString>

#include <optional>

namespace PassageFrames {

struct Outcome {
    // The generation differs from before the frame.
    bool generationChanged = false;
    // The host's notice, trimmed and not empty.
    std::optional<QString> hostNotice;
    // An image job to merge into the story's jobs.
    std::optional<Domain::ImageJob> job;
    // A frame kind this version does not read, as sent.
    std::optional<QString> unknownKind;
};

// Without a generation only a notice counts; `staged` is then left alone.
Outcome consume(const HostAPI::StreamEvent& frame, std::optional<TurnGeneration>& generation,
                std::optional<Domain::Story>& staged, const std::optional<Domain::Story>& open);

// Stages `incoming` on the staged copy, else on the open story.
void stage(Domain::Story incoming, std::optional<Domain::Story>& staged, const std::optional<Domain::Story>& open);

} // namespace PassageFrames
