#pragma once

// Every test program is compiled with this header included (see
// tests/CMakeLists.txt). Two of Qt's own threads are told to end and waited
// for, but not until they are gone: QtTest's watchdog, when a test's
// functions are done, and the D-Bus connection thread (which the keychain's
// calls start), when its global is destroyed at exit. Each frees its own
// thread data on its way out, and the sanitizers' leak check at exit stops
// looking at a thread as it leaves, so in the moment between the two it
// found that data held by nothing and failed a passing test now and then.
// This is destroyed after those two (it is made before either starts) and
// before the leak check, and waits until both threads have left, for at most
// a few seconds.

#if defined(__linux__)

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport {

struct QtThreadsWait {
    ~QtThreadsWait()
    {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + seconds(5);
        while (anyRunning() && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
    }

    static bool anyRunning()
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
            // A thread's name is cut at 15 bytes; both fit.
            if (name == "QtTest Watchdog" || name == "QDBusConnection") {
                found = true;
                break;
            }
        }
        closedir(tasks);
        return found;
    }
};

inline const QtThreadsWait qtThreadsWait;

} // namespace testsupport

#endif
