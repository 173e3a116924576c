// The refusals of a launch: a service that is not root starts no other
// user's job, and an account without an entry starts nothing.
#include "UserLaunch.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The result of LaunchAsUser for account, from a process that is not root:
// this one, or (when the test runs as root) a child that became nobody.
int LaunchAsNonRoot(const std::string& account) {
    if (::geteuid() != 0) return UserLaunch::LaunchAsUser("/bin/true", account);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(UserLaunch::LaunchAsUser("/bin/true", account));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LaunchAsUser, AServiceThatIsNotRootRefusesAnotherUsersJob) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(LaunchAsNonRoot("root"), EPERM);
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_NE(lines.find("[cwsvcctl] begin_impersonation() refusing {root}: the service runs as {"), std::string::npos)
        << lines;
}

TEST(LaunchAsUser, AnAccountWithoutAnEntryStartsNothing) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(UserLaunch::LaunchAsUser("/bin/true", "cw-no-such-user"), ENOENT);
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_NE(lines.find("[cwsvcctl] begin_impersonation() no account {cw-no-such-user}: "), std::string::npos)
        << lines;
    EXPECT_EQ(lines.find("Process created"), std::string::npos);
}

}  // namespace
