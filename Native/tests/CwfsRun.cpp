/*
 * Starts the tool with fork and exec and collects its exit status, output and errors. The order
 * matters: the input file is complete before the fork, the parent closes its write end of the pipe
 * so that Drain can meet the end, and it drains before it waits, since a child blocked on a full
 * pipe would never exit. The file names in scratch are fixed, so runs that share a scratch folder
 * must not overlap.
 */
#include "CwfsRun.h"

#include "Object/Exception.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace NativeTest {

std::string Drain(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(descriptor);
    return text;
}

CwfsRun Cwfs(const std::vector<std::string>& args, const std::string& scratch, const CwfsInput& input) {
    const std::string program = std::string(Core::GetAppPath()) + "cwfs";
    const std::string errPath = scratch + "/cwfs.err";
    const std::string inPath = scratch + "/cwfs.in";
    {
        // The enclosing block closes the stream, which flushes it before the child opens the file.
        std::ofstream in(inPath, std::ios::binary | std::ios::trunc);
        in << input.standardInput;
    }
    int out[2];
    if (::pipe(out) != 0) return {-1, "", ""};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::dup2(::open(inPath.c_str(), O_RDONLY), 0);
        // Dropped from the bounding set, they stay dropped across the exec.
        if (input.withoutFileCapabilities)
            for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    CwfsRun run{0, Drain(out[0]), ""};
    ::waitpid(child, &run.status, 0);
    // An exit status of 126 or 127 can come from the child before the tool ran: a capability not
    // dropped, or a failed exec.
    run.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    run.err = CoreTest::ReadFile(errPath);
    return run;
}

}  // namespace NativeTest
