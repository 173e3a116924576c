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

// Runs cwfs with args and the caller's environment; its standard error goes
// through a file in scratch so that neither pipe can fill and stall it.
CwfsRun Cwfs(const std::vector<std::string>& args, const std::string& scratch);

// Everything left to read from descriptor, which is closed afterwards.
std::string Drain(int descriptor);

}  // namespace NativeTest
