#pragma once

// Every test program is compiled with this header included (see
// tests/CMakeLists.txt). QtTest runs a test's functions under a watchdog
// thread and, when they are done, tells it to end and waits for its run to
// return, but not for the thread to be gone: the thread frees its own thread
// data on its way out. The sanitizers' leak check at exit stops looking at a
// thread as it leaves, so in the moment between the two it found that data
// held by nothing and failed a passing test now and then. Before the program's
// own statics are destroyed (and so before the leak check), this waits until
// the watchdog has left, for at most a few seconds.

#if defined(__linux__)

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport {

struct WatchdogWait {
    ~WatchdogWait()
    {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + seconds(5);
        while (watchdogRunning() && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
    }

    static bool watchdogRunning()
    {
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks)
            return false;
        bool found = false;
        while (const dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name == "QtTest Watchdog") {
                found = true;
                break;
            }
        }
        closedir(tasks);
        return found;
    }
};

inline const WatchdogWait watchdogWait;

} // namespace testsupport

#endif
