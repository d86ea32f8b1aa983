#pragma once

// A read sent before the step that needs it has come (the start-up's account
// and library, sent beside the health probe as soon as the saved key is
// known). Its answer waits, with the key, host and session it was sent for,
// until that step takes it, or leaves it when any of them has changed.

#include "attempt.h"
#include "hostendpoint.h"

#include <QString>

#include <optional>

template <class T>
struct EarlyRead {
    // False when nothing was sent (no key, or the store went first).
    bool sent = false;
    QString key;
    std::optional<HostEndpoint> endpoint;
    quint64 sessionEpoch = 0;
    Attempt<T> attempt;
};
