#include "motionpreference.h"

namespace {
bool g_reduce = false; // main thread only, as every widget
} // namespace

bool MotionPreference::reduceMotion()
{
    return g_reduce;
}

void MotionPreference::setReduceMotion(bool reduce)
{
    g_reduce = reduce;
}
