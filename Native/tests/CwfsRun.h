// Runs the cwfs tool of the program folder in a child process, as the end to
// end tests of the file systems drive it.
#pragma once

#include <string>
#include <vector>

namespace NativeTest {

struct CwfsRun {
    int status;  // the exit status; -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// What a run of cwfs gets besides its arguments.
struct CwfsInput {
    std::string standardInput;  // its standard input (empty: an empty one)
    // Runs it without CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER, so
    // that root meets file modes as an ordinary user does.
    bool withoutFileCapabilities = false;
};

// Runs cwfs with args and the caller's environment; its standard input and
// standard error go through files in scratch so that no pipe can fill and
// stall it.
CwfsRun Cwfs(const std::vector<std::string>& args, const std::string& scratch, const CwfsInput& input = {});

// Everything left to read from descriptor, which is closed afterwards.
std::string Drain(int descriptor);

}  // namespace NativeTest
