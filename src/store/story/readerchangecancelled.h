#pragma once

// What a reader change or a fork throws when its answer arrives after the
// reader moved to another story: the answer is dropped, yet the host has
// usually made the change, so the screen must not offer it again as if
// nothing had happened.

#include "trouble.h"

namespace Store {

class ReaderChangeCancelled : public DescribedError {
public:
    ReaderChangeCancelled()
        : DescribedError(QStringLiteral("This may already be saved in the story you left. Check it before doing it again."))
    {
    }
};

} // namespace Store
