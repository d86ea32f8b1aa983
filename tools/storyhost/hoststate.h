#pragma once

// What the stand-in host remembers between requests. Route files read and
// change it under StoryHost::lock().

#include <string>

namespace storyhost {

struct HostState {
    // Health as reported by GET /v1/health.
    bool writerAvailable = true;
    bool helperAvailable = true;
    bool portraitsReady = true;
    bool comfyReady = false;
};

} // namespace storyhost
