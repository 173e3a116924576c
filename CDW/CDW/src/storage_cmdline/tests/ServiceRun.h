// The staged cwdiscd, started as the disc file system starts it: from the
// program folder, with a log and a command file, in an environment whose
// registry and test driver are the test's own.
#pragma once

#include "TempFolder.h"

#include <string>
#include <vector>

namespace DiscTest {

class ServiceRun {
public:
    // Starts program folder's cwdiscd with args; its standard error goes to
    // a file of scratch.
    ServiceRun(const std::vector<std::string>& args, const std::string& scratch);
    // Ends a service that is still running (SIGKILL) and reaps it.
    ~ServiceRun();
    ServiceRun(const ServiceRun&) = delete;
    ServiceRun& operator=(const ServiceRun&) = delete;

    // Waits for the process to end; its exit status, -1 when it did not end
    // in time or was killed by a signal.
    int Wait();
    bool Running();
    // Sends SIGTERM.
    void Terminate();
    std::string ErrorOutput() const;

private:
    int pid_ = -1;
    int status_ = -1;
    std::string errorFile_;
};

// Writes text as the client does: under a temporary name in the same folder,
// renamed into place, so that the service sees a whole file at once.
void WriteAtomically(const std::string& path, const std::string& text);

}  // namespace DiscTest
