#pragma once

// The register of the tests compiled into one program (see batchedtest.h).

namespace testbatch {

using Main = int (*)(int argc, char* argv[]);

// Files a test's main steps under its program's name; true, for a static's value.
bool add(const char* program, Main main);

} // namespace testbatch
