#pragma once

// The main of the benchmarks that show widgets: an offscreen application
// with the kit installed, as the app has it, in the dark scheme.

#include "kitinstall.h"
#include "theme.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace benchapp {

inline int runWithWidgets(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Kit::install(app);
    Theme::instance().setPreferredDark(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchapp
