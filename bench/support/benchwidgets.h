#pragma once

// The main of the benchmarks that show widgets: an offscreen application
// with the kit installed, as the app has it, in the dark scheme.

#include "kitinstall.h"
#include "theme.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>

namespace benchapp {

// The calling thread's own CPU time, in milliseconds: the main thread's, so a
// figure leaves out the host and the network threads.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The page faults of the calling thread so far: memory touched for the first time.
inline long threadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// A benchmark may keep widgets in a static made once for all its cases (a
// whole app and its host); destroyed after the application object they would
// crash the exit. The process ends here instead, its figures flushed first:
// quick exit flushes no stream.
[[noreturn]] inline void endWithFiguresOut()
{
    std::fflush(nullptr);
    std::quick_exit(0);
}

inline int runWithWidgets(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Kit::install(app);
    Theme::instance().setPreferredDark(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    endWithFiguresOut();
}

} // namespace benchapp
