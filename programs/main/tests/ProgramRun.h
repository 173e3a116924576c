// Runs the staged main program (or a copy of it in a program folder of the
// test's own) in a child process whose registry, data, home and lock folders
// lie in one work folder, so that runs never meet the machine's own or each
// other's.
#pragma once

#include "TempFolder.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace MainTest {

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// Whether something (a link too, even a dangling one) is at path.
inline bool Exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

struct ProgramResult {
    int status = -1;  // exit status; 128 + n when ended by signal n; -1 not ended in time
    std::string err;  // standard error
};

class ProgramWorld {
public:
    // Runs the program folder of the build.
    ProgramWorld();
    // Runs a copy of cwmain in a program folder of the test's own that holds
    // none of the plug-ins; extra files can be put beside it (ProgramFolder).
    static ProgramWorld WithEmptyProgramFolder();

    // The folder the program lies in, ending in "/".
    const std::string& ProgramFolder() const { return programFolder_; }
    // The data folder: its settings, its logs and the default job and
    // temporary folders.
    std::string DataFolder() const;
    const std::string& Root() const { return root_.Path(); }

    // Sets an environment variable for the runs (an empty value unsets it).
    void SetEnvironment(const std::string& name, const std::string& value) { environment_[name] = value; }

    // Runs program ("cwmain" or "cwjob") with arguments, from the work
    // folder's "run/start" folder, and waits up to timeoutMs for its end.
    ProgramResult Run(const std::string& program, const std::vector<std::string>& arguments,
                      unsigned timeoutMs = 60000) const;

    // Starts the run without waiting: the child's pid; Finish waits for it.
    int Start(const std::string& program, const std::vector<std::string>& arguments) const;
    // The same with standard input and error on the terminal whose
    // subordinate side is terminal (a session of its own, the terminal its
    // controlling one), as a person runs it in a terminal window.
    int StartAtTerminal(const std::string& program, const std::vector<std::string>& arguments, int terminal) const;
    ProgramResult Finish(int pid, unsigned timeoutMs = 60000) const;

private:
    explicit ProgramWorld(bool ownProgramFolder);

    CoreTest::TempFolder root_;
    std::string programFolder_;
    std::map<std::string, std::string> environment_;
};

}  // namespace MainTest
