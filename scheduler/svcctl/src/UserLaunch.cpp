/*
 * Starts a job's command line as a given account and, if asked, reports its end. LaunchAsUser
 * finds the passwd entry, refuses another user's job unless the process is root, gathers the
 * session variables, builds a fresh environment and starts the program in a session of its own.
 * The child is then either detached or handed to a thread that waits for it and calls back.
 */
#include "UserLaunch.h"

#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "ServiceIdentity.h"
#include "SessionEnvironment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace UserLaunch {

namespace {

constexpr char kOwnPrefix[] = "CAIRNSTOW_";
constexpr char kOwnDataFolderVariable[] = "CAIRNSTOW_COMMON_APPDATA";

// The passwd lookups return 0 with a null result when no entry matches, so both values need a
// check. The fields are copied into account's strings because they point into the caller's buffer,
// which is gone once the lookup returns.
int FromEntry(int rc, const passwd* found, Account& account) {
    if (rc != 0) return rc;
    if (found == nullptr) return ENOENT;
    account.uid = found->pw_uid;
    account.name = found->pw_name;
    account.home = found->pw_dir ? found->pw_dir : "";
    account.shell = found->pw_shell ? found->pw_shell : "";
    return 0;
}

// One line to standard output in one write, so that lines of launcher
// threads never mix.
void Line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int LookUpAccount(const std::string& name, Account& account) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    return FromEntry(rc, found, account);
}

int LookUpAccount(uid_t uid, Account& account) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    return FromEntry(rc, found, account);
}

std::vector<std::string> LaunchEnvironment(const Account& account, const std::vector<std::string>& session,
                                           char* const* serviceEnvironment) {
    std::vector<std::string> variables{"HOME=" + account.home,
                                       "USER=" + account.name,
                                       "LOGNAME=" + account.name,
                                       "SHELL=" + account.shell,
                                       "XDG_CONFIG_HOME=" + account.home + "/.config",
                                       "XDG_DATA_HOME=" + account.home + "/.local/share",
                                       std::string("PATH=") + kLaunchPath};
    variables.insert(variables.end(), session.begin(), session.end());
    // The "=" belongs to the comparison: without it, a variable whose name merely begins with the
    // marker's name would be dropped too.
    const std::string marker = std::string(ServiceIdentity::kServiceMarker) + "=";
    // It names the service user's data folder, never another user's.
    const std::string ownDataFolder = std::string(kOwnDataFolderVariable) + "=";
    const bool serviceUser = account.uid == ::geteuid();
    for (char* const* entry = serviceEnvironment; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        // Passing by prefix, not by a list of forbidden names, keeps variables such as LD_PRELOAD
        // away from the job without naming them.
        if (text.rfind(kOwnPrefix, 0) != 0 || text.rfind(marker, 0) == 0) continue;
        if (!serviceUser && text.rfind(ownDataFolder, 0) == 0) continue;
        variables.emplace_back(text);
    }
    return variables;
}

int LaunchAsUser(const std::string& commandLine, const std::string& accountName, const EndedCallback& ended) {
    Line("[cwsvcctl] execute_schedule()\n");
    Line("[cwsvcctl] begin_impersonation()\n");
    Account account;
    const int found = accountName.empty() ? LookUpAccount(::geteuid(), account) : LookUpAccount(accountName, account);
    if (found != 0) {
        Line("[cwsvcctl] begin_impersonation() no account {" + accountName + "}: " +
             Core::Platform::SystemErrorText(found) + "\n");
        return found;
    }
    // Users are compared by uid, so two login names that share one uid count as the same user.
    if (::geteuid() != 0 && account.uid != ::geteuid()) {
        Account self;
        // Wanted only for the line below; if the lookup fails, the name is printed empty and the
        // refusal stands.
        LookUpAccount(::geteuid(), self);
        Line("[cwsvcctl] begin_impersonation() refusing {" + account.name + "}: the service runs as {" + self.name +
             "}\n");
        return EPERM;
    }
    Line("[cwsvcctl] get_process_user()\n");
    const std::vector<std::string> session = SessionEnvironment::JobSession(
        account.uid, SessionEnvironment::DesktopShellNames(SessionEnvironment::DesktopShellsSetting()));

    Core::Platform::StartOptions options;
    options.user = account.uid;
    options.environment = LaunchEnvironment(account, session, environ);
    // The job runs on when the service stops or restarts.
    options.newSession = true;
    char folder[4096];
    // When the current folder cannot be read or its path does not fit, the option is left unset
    // and the launch goes on.
    if (::getcwd(folder, sizeof folder) != nullptr) options.workingFolder = folder;
    Core::Platform::ChildProcess child =
        Core::Platform::ChildProcess::Start(Core::Platform::SplitCommandLine(commandLine), options);
    if (!child.Started()) return child.StartError();
    Line("[cwsvcctl] execute_schedule() Process created\n");
    if (!ended) {
        child.Detach();
        return 0;
    }
    // Read before child is moved into the lambda, since the catch block below needs it too.
    const pid_t pid = child.Pid();
    try {
        // Everything is captured by value: the detached thread outlives this call, and with it the
        // references commandLine and ended. The thread owns the child from here on.
        std::thread([child = std::move(child), ended, pid, commandLine]() mutable {
            const int status = child.Wait();
            Line("[cwsvcctl] execute_schedule() Process " + std::to_string(pid) + " <" + commandLine +
                 "> ended with exit status " + std::to_string(status) + "\n");
            ended(status);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to wait with: the reaper collects the job, unannounced.
        Line("[cwsvcctl] execute_schedule() Process " + std::to_string(pid) + " is not waited for\n");
    }
    return 0;
}

}  // namespace UserLaunch
