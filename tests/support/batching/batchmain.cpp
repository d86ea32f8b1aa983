// The main() of a batch of tests (see batchedtest.h): runs the one test its
// first argument names, with the arguments after it.

#include "testbatch.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<std::string, testbatch::Main>& filed()
{
    static std::map<std::string, testbatch::Main> tests;
    return tests;
}

} // namespace

bool testbatch::add(const char* program, Main main)
{
    filed().emplace(program, main);
    return true;
}

int main(int argc, char* argv[])
{
    const auto test = argc > 1 ? filed().find(argv[1]) : filed().end();
    if (test == filed().end()) {
        std::fprintf(stderr, "Usage: %s <test> [QtTest arguments]; the tests here:\n", argv[0]);
        for (const auto& [name, main] : filed())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The test runs under its own program's name, as it would built alone:
    // the application's name (which names its settings and data folders,
    // kept apart between tests running side by side) comes from it.
    std::string self = argv[0];
    const auto slash = self.rfind('/');
    self = (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + test->first;
    argv[1] = self.data();
    return test->second(argc - 1, argv + 1);
}
