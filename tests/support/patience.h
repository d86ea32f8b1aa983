#pragma once

// Every test program is compiled with this header included first (see
// tests/CMakeLists.txt). A QTRY_ wait is for an event, not a deadline: on a
// saturated machine under the sanitizers an answer that comes in a moment
// when idle can take a minute, and a wait that gives up early reports a fault
// that is not there. Only a failing wait ever runs to the end, so a long one
// costs nothing when the tests pass. Waits that name their own time keep it.

#include <QtTest/qtestcase.h>

#ifndef QUILLMERE_TEST_PATIENCE_MS
#define QUILLMERE_TEST_PATIENCE_MS 60000
#endif

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, QUILLMERE_TEST_PATIENCE_MS)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, QUILLMERE_TEST_PATIENCE_MS)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected)                                                               \
    QTRY_COMPARE_WITH_TIMEOUT(expr, expected, QUILLMERE_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right)                                                               \
    QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, QUILLMERE_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right)                                                               \
    QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, QUILLMERE_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right)                                                               \
    QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, QUILLMERE_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right)                                                               \
    QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, QUILLMERE_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right)                                                               \
    QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, QUILLMERE_TEST_PATIENCE_MS)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right)                                                               \
    QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, QUILLMERE_TEST_PATIENCE_MS)

// A wait that runs out fails at once. Qt's own QTRY_ then waits twice as long
// again only to say whether a longer wait would have passed: with the patience
// above, a failing test reported three minutes after its fault, and a fault
// in a screen left up (a sheet, say) looked like a hang.
#undef QTRY_TIMEOUT_DEBUG_IMPL
#define QTRY_TIMEOUT_DEBUG_IMPL(expr, timeoutValue, step)
