#pragma once

// The production host refuses the session's key, as every store call and
// every screen's own host call hands such a failure on (StoryStore::report):
// the session ends at once, with the notice that says why. Nothing is sent.

#include "storyclienterror.h"
#include "storystore.h"

#include <QtGlobal>

#include <exception>

namespace testsupport {

inline void refuseTheKey(StoryStore& store)
{
    // Without a key there is no session for the refusal to end.
    if (store.accessKey().isEmpty())
        qFatal("No key is held: a refusal ends nothing.");
    store.report(std::make_exception_ptr(
        StoryClientError::host(401, QStringLiteral("unauthorized"), QStringLiteral("Sign in again."))));
    if (!store.accessKey().isEmpty())
        qFatal("The refused key was kept.");
}

} // namespace testsupport
