/*
 * Checks how command lines are split and quoted, and how child processes are started, waited for
 * and reaped, by running the real helper program. The helper writes what it sees, such as its
 * arguments, descriptors, folder or identity, to a file in a temporary folder, and the test reads
 * that file once the child has ended. Where nothing waits for the child, the test polls for the
 * file or for the children instead. Children are counted for the whole test process, so one left
 * over from an earlier test would fail a later check.
 */
#include "Platform/ProcessLauncher.h"

#include "PlatformTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

using namespace Core::Platform;
using CoreTest::HelperPath;
using CoreTest::TempFolder;
using CoreTest::WaitForFile;

namespace {

using Arguments = std::vector<std::string>;

// A zero byte ends an argument rather than separating two, so empty arguments survive: "a\0\0"
// gives "a" and "". Text after the last zero byte is dropped.
Arguments SplitAtZeroBytes(const std::string& text) {
    Arguments parts;
    std::string part;
    for (const char c : text) {
        if (c == '\0') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

// The children of this process that have ended but were not reaped, and all
// children (running or not), from /proc.
struct Children {
    int zombies = 0;
    int all = 0;
};

// Looks at every process in /proc and keeps those whose parent is this one. This sees children
// that no ChildProcess object knows of any more, which waiting on known process ids could not do.
Children ChildrenOfThisProcess() {
    Children children;
    const std::string self = std::to_string(::getpid());
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = ::readdir(proc)) {
        // Process folders have numeric names, so the first character is enough to pass over
        // entries such as "self" and "meminfo".
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        // A process may end between readdir and the read: its entry then
        // reads as nothing and is skipped.
        const int fd = ::open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // Only the state and the parent are needed, and they stand near the start of the line, so
        // a cut-off tail does no harm.
        char buffer[1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (n <= 0) continue;
        const std::string stat(buffer, static_cast<size_t>(n));
        // The program name stands in parentheses and may itself hold spaces or ')', so fields are
        // counted from the last ')'. From "12 (a) b) S 7" this leaves " S 7": state S, parent 7.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        std::string parent;
        fields >> state >> parent;
        if (parent != self) continue;
        ++children.all;
        if (state == "Z") ++children.zombies;
    }
    ::closedir(proc);
    return children;
}

// Waits (bounded) until this process has no children left.
Children ChildrenAfterSettling() {
    Children children = ChildrenOfThisProcess();
    // At most 3000 rounds of 10 ms, about 30 seconds. After that the last count is returned, so a
    // stuck child fails the caller's check instead of hanging the test.
    for (int i = 0; i < 3000 && children.all > 0; ++i) {
        Core::Platform::SleepMs(10);
        children = ChildrenOfThisProcess();
    }
    return children;
}

}  // namespace

TEST(SplitCommandLine, FollowsTheDesktopQuotingRules) {
    // Two rules are easy to miss. In the program name backslashes are plain, so "C:\dir\"x ends at
    // the second quote and x is the next argument. A doubled quote inside a quoted part gives one
    // quote and also ends that part, so "a"" b" splits at the space into a" and b.
    const struct {
        const char* line;
        Arguments expected;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog \t a\t\tb  ", {"prog", "a", "b"}},
        {"", {}},
        {" \t ", {}},
        {R"("/opt/my programs/prog" "a b" c)", {"/opt/my programs/prog", "a b", "c"}},
        {R"("prog"x y)", {"prog", "x", "y"}},
        {R"("/unterminated prog)", {"/unterminated prog"}},
        {R"(C:\dir\prog.exe \\server\share\)", {R"(C:\dir\prog.exe)", R"(\\server\share\)"}},
        {R"("C:\dir\"x)", {R"(C:\dir\)", "x"}},
        {R"(p a\"b)", {"p", R"(a"b)"}},
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p a\\\\"b")", {"p", R"(a\\b)"}},
        {R"(p "a b\\")", {"p", R"(a b\)"}},
        {R"(p "a""b")", {"p", R"(a"b)"}},
        {R"(p "a"" b")", {"p", R"(a")", "b"}},
        {R"(p """")", {"p", R"(")"}},
        {R"(p "" x)", {"p", "", "x"}},
        {R"(p a"b c"d e)", {"p", "ab cd", "e"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
}

TEST(QuoteArgument, QuotesOnlyWhatWouldSplitAndSplitsBackToTheSameText) {
    const struct {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"Offsite.xml", "Offsite.xml"},
        {R"(C:\dir\)", R"(C:\dir\)"},
        {"New Job.xml", R"("New Job.xml")"},
        {"tab\there", "\"tab\there\""},
        {"", R"("")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a b\)", R"("a b\\")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(a\\ b)", R"("a\\ b")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << c.argument;
        // The argument stands between two others to show that it neither vanishes nor runs into
        // its neighbour: with a single backslash before the closing quote, -r001 would be
        // swallowed. It can't stand first, where the program name's own rules apply.
        EXPECT_EQ(SplitCommandLine("\"p\" " + QuoteArgument(c.argument) + " -r001"),
                  (Arguments{"p", c.argument, "-r001"}))
            << c.argument;
    }
}

TEST(ProcessLauncher, PassesArgumentsExactlyWithoutAShell) {
    TempFolder folder;
    const std::string result = folder / "argv";
    // The helper reports its whole argument list, its own path included, so the result can be
    // compared with argv as it is.
    const Arguments argv = {HelperPath(), "argv", result, "two words", R"(quote " inside)", R"(back\slash\)", "",
                            "$(touch " + folder / "injected" + ")", "; touch " + folder / "injected", "*", "é ü"};
    EXPECT_EQ(RunAndWait(argv), 0);
    EXPECT_EQ(SplitAtZeroBytes(CoreTest::ReadFile(result)), argv);
    // A shell would have run one of the two touch commands; no such file shows that the texts
    // arrived as plain arguments.
    EXPECT_FALSE(std::filesystem::exists(folder / "injected"));
}

TEST(ProcessLauncher, RunProgramSplitsTheCommandLineAndDoesNotWait) {
    TempFolder folder;
    const std::string result = folder / "argv";
    // c\"d gives c"d. In "e""f the doubled quote also closes the quoted part, so the blank after f
    // splits. Single quotes mean nothing here, which leaves 'g and h' as two arguments.
    const std::string line = '"' + HelperPath() + R"(" argv )" + result + R"( "a b" c\"d "e""f 'g h')";
    ASSERT_TRUE(Core::RunProgram(line, false));
    const std::optional<std::string> text = WaitForFile(result);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(SplitAtZeroBytes(*text), (Arguments{HelperPath(), "argv", result, "a b", R"(c"d)", R"(e"f)", "'g", "h'"}));
    // The result tells whether the program started, not how it ended: exit code 3 still counts as
    // success, even when waited for.
    EXPECT_TRUE(Core::RunProgram((HelperPath() + " exit 3").c_str(), true));
}

TEST(ProcessLauncher, AFailedStartIsReportedAsFailure) {
    TempFolder folder;
    const std::string plainFile = folder / "data.txt";
    CoreTest::WriteFile(plainFile, "not a program\n");

    EXPECT_FALSE(Core::RunProgram("/no/such/program", false));
    EXPECT_FALSE(Core::RunProgram("cw-no-such-program-in-path --flag", true));
    EXPECT_FALSE(Core::RunProgram("", false));
    EXPECT_FALSE(Core::RunProgram(static_cast<const char*>(nullptr), false));
    EXPECT_FALSE(Core::RunProgram(plainFile, false));

    // Cleared first, so that the ENOENT below can only come from this call.
    errno = 0;
    EXPECT_FALSE(StartDetached({"/no/such/program"}));
    EXPECT_EQ(errno, ENOENT);
    // The file exists but can't be executed, which must be told apart from a missing one: EACCES,
    // not ENOENT.
    EXPECT_EQ(RunAndWait({plainFile}), -1);
    EXPECT_EQ(errno, EACCES);

    // The helper itself exists, so ENOENT can only mean the working folder.
    const ChildProcess missingFolder = ChildProcess::Start({HelperPath(), "exit", "0"}, folder / "missing");
    EXPECT_FALSE(missingFolder.Started());
    EXPECT_EQ(missingFolder.StartError(), ENOENT);
    EXPECT_FALSE(ChildProcess::Start({}).Started());
    // The length is given because a plain literal would end at its zero byte. exec takes arguments
    // as zero-terminated strings and would pass on only "a", so such an argument is refused
    // instead of being cut short.
    EXPECT_EQ(ChildProcess::Start({std::string("a\0b", 3)}).StartError(), EINVAL);
    // A start that fails must not leave a child behind either, whether running or unreaped.
    EXPECT_EQ(ChildrenAfterSettling().all, 0);
}

TEST(ProcessLauncher, TheChildGetsOnlyTheStandardDescriptors) {
    TempFolder folder;
    // Descriptors that a careless caller leaves open across exec.
    const int file = ::open((folder / "open.txt").c_str(), O_CREAT | O_WRONLY, 0600);
    // Neither the file nor the pipe is opened with a close-on-exec flag, so by default exec would
    // hand them on; keeping them from the child is the launcher's work.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Were one of 0 to 2 closed in the test runner, open could return that number, and the child
    // would rightly inherit it.
    ASSERT_GE(file, 3);

    std::string standard;  // those of 0, 1 and 2 that the test runner gave us
    // F_GETFD fails on a closed descriptor. With all three open the text is "0 1 2".
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) >= 0) standard += (standard.empty() ? "" : " ") + std::to_string(fd);

    const std::string result = folder / "fds";
    EXPECT_EQ(RunAndWait({HelperPath(), "fds", result}), 0);
    EXPECT_EQ(CoreTest::ReadFile(result), standard);
    ::close(file);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(ProcessLauncher, ChildRunsInTheGivenFolderWithTheCallersEnvironment) {
    TempFolder folder;
    const std::string result = folder / "where";
    // Set before the start, since the child gets the environment as it is at that moment.
    const CoreTest::ScopedEnvironment mark("CW_LAUNCH_MARK", "marked");
    ChildProcess child = ChildProcess::Start({HelperPath(), "where", result}, folder.Path());
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 0);
    // The zero byte is added as a char; inside a literal it would end the text there.
    EXPECT_EQ(CoreTest::ReadFile(result), folder.Path() + '\0' + "marked");
}

TEST(ProcessLauncher, ReportsExitCodesAndSignals) {
    EXPECT_EQ(RunAndWait({HelperPath(), "exit", "7"}), 7);

    // The sleep has to outlast the checks below, which need a child that is still running.
    ChildProcess sleeper = ChildProcess::Start({HelperPath(), "sleep", "60000"});
    ASSERT_TRUE(sleeper.Started());
    EXPECT_FALSE(sleeper.IsFinished());
    // Running out of time is no failure of the child: it stays attached and can be waited for
    // again.
    EXPECT_FALSE(sleeper.WaitFor(20));
    EXPECT_EQ(sleeper.ExitCode(), -1);
    ::kill(sleeper.Pid(), SIGKILL);
    EXPECT_TRUE(sleeper.WaitFor(30000));
    EXPECT_TRUE(sleeper.IsFinished());
    // Death by a signal is reported as 128 plus its number, as shells do: 137 for SIGKILL, which
    // is 9.
    EXPECT_EQ(sleeper.ExitCode(), 128 + SIGKILL);

    // An object without a child must answer at once; waiting on it must not block.
    ChildProcess none;
    EXPECT_FALSE(none.IsFinished());
    EXPECT_EQ(none.Wait(), -1);
}

// Blocked and ignored signals are passed on through exec, unlike handlers, which are reset. If the
// launcher did not clear both, the kills below would have no effect and the waits would run out.
TEST(ProcessLauncher, TheChildStartsWithNoSignalBlockedOrIgnored) {
    sigset_t blocked;
    sigset_t old;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &previous);

    // Both children start while SIGTERM is blocked and SIGINT ignored here. The test process gets
    // its own settings back before the first ASSERT, which could leave the function early.
    ChildProcess terminated = ChildProcess::Start({HelperPath(), "sleep", "60000"});
    ChildProcess interrupted = ChildProcess::Start({HelperPath(), "sleep", "60000"});
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::sigaction(SIGINT, &previous, nullptr);
    ASSERT_TRUE(terminated.Started());
    ASSERT_TRUE(interrupted.Started());
    ::kill(terminated.Pid(), SIGTERM);
    ::kill(interrupted.Pid(), SIGINT);
    EXPECT_TRUE(terminated.WaitFor(30000));
    EXPECT_TRUE(interrupted.WaitFor(30000));
    EXPECT_EQ(terminated.ExitCode(), 128 + SIGTERM);
    EXPECT_EQ(interrupted.ExitCode(), 128 + SIGINT);
}

TEST(ProcessLauncher, LeavesNoZombies) {
    // Nobody waits for these children, so something other than the caller has to reap them.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(StartDetached({HelperPath(), "exit", "0"}));
    ASSERT_TRUE(Core::RunProgram(HelperPath() + " exit 1", false));
    {
        // Given up while it still runs: the reaper collects it when it ends.
        ChildProcess abandoned = ChildProcess::Start({HelperPath(), "sleep", "100"});
        ASSERT_TRUE(abandoned.Started());
        // The child now belongs to moved alone. The destructor of abandoned must not touch it.
        ChildProcess moved = std::move(abandoned);
        EXPECT_FALSE(abandoned.Started());
        ChildProcess replaced = ChildProcess::Start({HelperPath(), "sleep", "50"});
        replaced = std::move(moved);  // the child replaced goes to the reaper too
    }
    // Children still asleep at the end of the block count in all until they end, so both numbers
    // reach zero only after each one was reaped.
    const Children children = ChildrenAfterSettling();
    EXPECT_EQ(children.zombies, 0);
    EXPECT_EQ(children.all, 0);
}

// The value of "name=" in an identity result of the helper.
std::string IdentityValue(const std::string& identity, const std::string& name) {
    std::istringstream lines(identity);
    // rfind from position 0 matches only at the start of the line, so "uid=" is not found inside a
    // longer name.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    // Differs from an empty value, so a missing line shows up in the failure message.
    return "<none>";
}

TEST(ProcessLauncher, StartOptionsGiveTheChildItsEnvironmentSessionAndOutputFile) {
    TempFolder folder;
    const CoreTest::ScopedEnvironment inherited("CW_LAUNCH_MARK", "inherited");
    StartOptions options;
    // The list replaces the caller's environment instead of adding to it; the variable set above
    // must not reach the child.
    options.environment = Arguments{"ONLY=this", "SECOND=two words"};
    options.newSession = true;
    ChildProcess child = ChildProcess::Start({HelperPath(), "identity", folder / "identity"}, options);
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), 0);
    const std::string identity = CoreTest::ReadFile(folder / "identity");
    EXPECT_EQ(IdentityValue(identity, "leader"), "1");
    // The 9 is the length of "leader=1\n". What follows is the whole environment, so one inherited
    // variable would break the match.
    EXPECT_EQ(identity.substr(identity.find("leader=1\n") + 9), "ONLY=this\nSECOND=two words\n");

    // Both streams go to the file, appended to what it holds.
    const std::string output = folder / "output.txt";
    CoreTest::WriteFile(output, "before\n");
    StartOptions logged;
    logged.outputFile = output;
    EXPECT_EQ(ChildProcess::Start({HelperPath(), "say", "hello"}, logged).Wait(), 0);
    EXPECT_EQ(CoreTest::ReadFile(output), "before\nhello\nhello\n");
    logged.outputFile = folder / "new.txt";
    EXPECT_EQ(ChildProcess::Start({HelperPath(), "say", "made"}, logged).Wait(), 0);
    // A file made by the launcher is open to its owner only.
    EXPECT_EQ(CoreTest::ModeOf(folder / "new.txt"), 0600u);

    // If the output file can't be opened the start fails, rather than running the program with its
    // output lost.
    logged.outputFile = folder / "missing/out.txt";
    const ChildProcess unopened = ChildProcess::Start({HelperPath(), "say", "lost"}, logged);
    EXPECT_FALSE(unopened.Started());
    EXPECT_EQ(unopened.StartError(), ENOENT);
}

TEST(ProcessLauncher, RunsAsAnotherUserWithHisGroupsOrFailsToStart) {
    TempFolder folder;
    // Without root only the refusal can be checked; the rest is reported as skipped, not passed.
    if (::geteuid() != 0) {
        StartOptions other;
        other.user = 65534;
        const ChildProcess refused = ChildProcess::Start({HelperPath(), "exit", "0"}, other);
        EXPECT_FALSE(refused.Started());
        EXPECT_EQ(refused.StartError(), EPERM);
        GTEST_SKIP() << "running as another user needs root";
    }
    // The user must reach his working folder and write his results.
    ::chmod(folder.Path().c_str(), 0755);
    // Anyone may write to out, while private is closed to all but root and serves the last case
    // below.
    const std::string out = folder / "out";
    std::filesystem::create_directory(out);
    ::mkdir((folder / "private").c_str(), 0700);
    ::chmod(out.c_str(), 0777);

    StartOptions asNobody;
    asNobody.user = 65534;
    asNobody.workingFolder = out;
    asNobody.outputFile = out + "/said.txt";
    ChildProcess child = ChildProcess::Start({HelperPath(), "identity", out + "/identity"}, asNobody);
    ASSERT_TRUE(child.Started()) << child.StartError();
    EXPECT_EQ(child.Wait(), 0);
    const std::string identity = CoreTest::ReadFile(out + "/identity");
    EXPECT_EQ(IdentityValue(identity, "uid"), "65534");
    EXPECT_EQ(IdentityValue(identity, "gid"), "65534");
    EXPECT_EQ(IdentityValue(identity, "groups"), "65534") << "root's groups are dropped";
    EXPECT_EQ(IdentityValue(identity, "leader"), "0");
    EXPECT_EQ(ChildProcess::Start({HelperPath(), "say", "as nobody"}, asNobody).Wait(), 0);
    struct stat info {};
    ASSERT_EQ(::stat((out + "/said.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u) << "the output file is made with the user's rights";

    struct Case {
        const char* what;
        Arguments argv;
        uid_t user;
        std::string folder;
        int error;
    };
    // In the last case root could enter the folder, so EACCES shows that the folder is entered
    // only after the change of user.
    for (const Case& c : {Case{"a missing program", {"/no/such/program"}, 65534, "", ENOENT},
                          Case{"a user without an entry", {HelperPath(), "exit", "0"}, 4123456789u, "", ENOENT},
                          Case{"a folder the user may not enter", {HelperPath(), "exit", "0"}, 65534, folder / "private",
                               EACCES}}) {
        StartOptions options;
        options.user = c.user;
        options.workingFolder = c.folder;
        const ChildProcess failed = ChildProcess::Start(c.argv, options);
        EXPECT_FALSE(failed.Started()) << c.what;
        EXPECT_EQ(failed.StartError(), c.error) << c.what;
    }
    EXPECT_EQ(ChildrenAfterSettling().all, 0);
}
