#pragma once

// The test programs of the kit, the screens and the shell are compiled with
// this header included first (see tests/CMakeLists.txt): their QApplication
// has the kit installed right after it is made, as the app's has, so every
// control is tested with the look, focus ring, double-press guard and wheel
// rule the reader gets.

#include "kitinstall.h"

#include <QtTest/qtest.h>

#undef QTEST_MAIN_SETUP
#define QTEST_MAIN_SETUP()                                                                         \
    QTEST_QAPP_SETUP(QApplication)                                                                 \
    QTEST_DISABLE_KEYPAD_NAVIGATION                                                                \
    Kit::install(app);
