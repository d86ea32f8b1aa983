#pragma once

// A paged change that the host accepted but whose story could not be read
// back afterwards. It is the re-read's error (its texts are that error's), and
// it also carries the host's accepted answer, so that a caller can tell "saved,
// but not re-read" from "not saved" and never repeats a change that was made.

#include "storyclienterror.h"
#include "storypage.h"

class ChangeNotReread : public StoryClientError {
public:
    ChangeNotReread(const StoryClientError& rereadError, HostAPI::StoryMutationResponse accepted)
        : StoryClientError(rereadError), accepted(std::move(accepted))
    {
    }

    // The story id and revision the host answered the change with.
    HostAPI::StoryMutationResponse accepted;
};
