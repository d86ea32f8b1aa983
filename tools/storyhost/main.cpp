// The stand-in story host as a program: serves on 127.0.0.1 until interrupted.
//   storyhost [--port N] [--demo] [--offer-build N]
//     --port N         0 or none: any free port
//     --demo           seed a few stories and print a sign-in link for them
//     --offer-build N  the update manifest offers a ready build N

#include "demo.h"
#include "demoreading.h"
#include "storyhost.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

bool wholeNumber(const char* text, long long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return *text && end && *end == '\0' && errno == 0;
}
} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    bool demo = false;
    long long offered = 0;
    bool offers = false;
    for (int i = 1; i < argc; ++i) {
        long long number = 0;
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc && wholeNumber(argv[i + 1], number)) {
            port = int(number);
            ++i;
        } else if (std::strcmp(argv[i], "--demo") == 0) {
            demo = true;
        } else if (std::strcmp(argv[i], "--offer-build") == 0 && i + 1 < argc && wholeNumber(argv[i + 1], number)) {
            offered = number;
            offers = true;
            ++i;
        } else {
            std::cerr << "usage: storyhost [--port N] [--demo] [--offer-build N]\n";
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
    if (offers) {
        storyhost::offerBuild(host, offered);
        std::cout << "storyhost: the update manifest offers build " << offered << std::endl;
    }
    if (demo) {
        const std::string link = storyhost::seedDemo(host);
        {
            auto guard = host.lock();
            storyhost::seedReadingDemo(host.state());
        }
        std::cout << "storyhost: demo stories seeded; sign in with:\n  " << link << std::endl;
    }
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
