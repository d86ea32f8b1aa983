#pragma once

// The tests of a folder are compiled in batches, several tst_<name>.cpp to one
// program (see tests/CMakeLists.txt), and every test still runs in a process
// of its own: the program runs the one test named by its first argument. This
// header is forced into a batch before its tests; a test's QTEST_MAIN,
// QTEST_GUILESS_MAIN or QTEST_APPLESS_MAIN then makes no main() but files the
// same steps (the same application object, attributes and source path) under
// the test's name, which the batch source defines as QUILLMERE_BATCHED_TEST
// around each test it includes.

#include "testbatch.h"

#include <QtTest/qtest.h>

#define QUILLMERE_BATCH_JOIN2(a, b) a##b
#define QUILLMERE_BATCH_JOIN(a, b) QUILLMERE_BATCH_JOIN2(a, b)
#define QUILLMERE_BATCH_TEXT2(a) #a
#define QUILLMERE_BATCH_TEXT(a) QUILLMERE_BATCH_TEXT2(a)

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                        \
    static int QUILLMERE_BATCH_JOIN(quillmere_main_, QUILLMERE_BATCHED_TEST)(int argc, char* argv[]) \
    {                                                                                              \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                    \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    static const bool QUILLMERE_BATCH_JOIN(quillmere_filed_, QUILLMERE_BATCHED_TEST) =             \
        testbatch::add(QUILLMERE_TEST_FOLDER "_" QUILLMERE_BATCH_TEXT(QUILLMERE_BATCHED_TEST),     \
                       &QUILLMERE_BATCH_JOIN(quillmere_main_, QUILLMERE_BATCHED_TEST));
