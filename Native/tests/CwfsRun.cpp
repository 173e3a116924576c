#include "CwfsRun.h"

#include "Object/Exception.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace NativeTest {

std::string Drain(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(descriptor);
    return text;
}

CwfsRun Cwfs(const std::vector<std::string>& args, const std::string& scratch) {
    const std::string program = std::string(Core::GetAppPath()) + "cwfs";
    const std::string errPath = scratch + "/cwfs.err";
    int out[2];
    if (::pipe(out) != 0) return {-1, "", ""};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    CwfsRun run{0, Drain(out[0]), ""};
    ::waitpid(child, &run.status, 0);
    run.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    run.err = CoreTest::ReadFile(errPath);
    return run;
}

}  // namespace NativeTest
