// The stand-in story host as a program: serves on 127.0.0.1 until interrupted.
//   storyhost [--port N]      (0 or none: any free port)

#include "storyhost.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else {
            std::cerr << "usage: storyhost [--port N]\n";
            return 2;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    storyhost::StoryHost host;
    if (!host.start(port)) {
        std::cerr << "storyhost: could not listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << "storyhost: listening on " << host.baseUrl() << std::endl;
    size_t printed = 0;
    while (!g_stop) {
        const auto lines = host.logLines();
        for (; printed < lines.size(); ++printed)
            std::cout << "storyhost: " << lines[printed] << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    host.stop();
    return 0;
}
