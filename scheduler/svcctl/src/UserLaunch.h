// Starting a scheduled job's command line as the user it belongs to.
#pragma once

#include <sys/types.h>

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
// LOGNAME and SHELL from his entry, the fixed PATH, the session variables,
// and the CAIRNSTOW_* variables of serviceEnvironment except the service's
// own marker. Nothing else of the service's environment passes on.
std::vector<std::string> LaunchEnvironment(const Account& account, const std::vector<std::string>& session,
                                           char* const* serviceEnvironment);

// Starts commandLine (split as the desktop systems split it) as the user
// named account, in this process's current folder, and does not wait for it.
// A service that is not root starts only its own user's jobs. 0, or the errno
// of the refusal or of the failed start, each after its line.
int LaunchAsUser(const std::string& commandLine, const std::string& account);

}  // namespace UserLaunch
