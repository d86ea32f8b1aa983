#pragma once

// Whether the interface should move less: scrolls become instant and pulses
// stop. Qt offers no query of the desktop's reduce-motion setting, so motion
// stays on unless the application (or a test) turns it off here.

class MotionPreference {
public:
    static bool reduceMotion();
    static void setReduceMotion(bool reduce);
};
