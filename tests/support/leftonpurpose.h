#pragma once

// What a test leaves behind on purpose, such as a coroutine it proves is never
// resumed (and so never freed): while a LeftOnPurpose is on, what this thread
// allocates is not reported as leaked. Without LeakSanitizer it does nothing.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

class LeftOnPurpose {
public:
    LeftOnPurpose()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~LeftOnPurpose() { end(); }
    LeftOnPurpose(const LeftOnPurpose&) = delete;
    LeftOnPurpose& operator=(const LeftOnPurpose&) = delete;

    // Allocations from here on are checked again.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }

private:
    bool m_ended = false;
};

} // namespace testsupport
