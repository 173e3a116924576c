// Starting a scheduled job's command line as the user it belongs to.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace UserLaunch {

// A user as his passwd entry gives him.
struct Account {
    uid_t uid = 0;
    std::string name;
    std::string home;
    std::string shell;
};

// The account of that login name: 0, or ENOENT (or the lookup's errno).
int LookUpAccount(const std::string& name, Account& account);
int LookUpAccount(uid_t uid, Account& account);

// The search path every launched program gets.
inline constexpr char kLaunchPath[] = "/usr/local/bin:/usr/bin:/bin";

// The whole environment of a program started for account: HOME, USER,
// LOGNAME and SHELL from his entry, XDG_CONFIG_HOME and XDG_DATA_HOME at
// their defaults below his home (where his programs keep his settings and
// jobs, and where the scheduler looks for them), the fixed PATH, the session
// variables, and the CAIRNSTOW_* variables of serviceEnvironment except the
// service's own marker and, for another user than the service's, the one
// that moves the service user's own data folder. Nothing else of the
// service's environment passes on.
std::vector<std::string> LaunchEnvironment(const Account& account, const std::vector<std::string>& session,
                                           char* const* serviceEnvironment);

// Starts commandLine (split as the desktop systems split it) as the user
// named account, in this process's current folder, and does not wait for it.
// A service that is not root starts only its own user's jobs. 0, or the errno
// of the refusal or of the failed start, each after its line. When ended is
// given, a thread waits for the job, writes a line with its exit status and
// calls ended with it.
using EndedCallback = std::function<void(int exitStatus)>;
int LaunchAsUser(const std::string& commandLine, const std::string& account, const EndedCallback& ended = {});

}  // namespace UserLaunch
