/*
 * Runs job commands for real against small shell scripts and checks what the scripts received, how
 * long the run took, what reached the log and what the status file says. Placeholders are first
 * tested alone, as plain text in and out; the later tests pass whole command lists through Run,
 * which times RunJobCommand and keeps its count of items that could not start. The scripts lie in
 * the shared script folder and leave their findings there as files, which the tests read back. The
 * fixture sets a process-wide log tag and status writer before each test and takes them down
 * afterwards, so the tests cannot run side by side in one process.
 */
#include "BackupTestSupport.h"
#include "JobCommand.h"
#include "JobStatusFiles.h"
#include "RunFlags.h"

#include "IO/MPathString.h"
#include "String/StringList.h"

#include "ScopedEnvironment.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using BackupTest::LogHasLineEndingWith;
using BackupTest::ScriptFolder;
using BackupTest::WriteScript;
using Core::MString;
using CoreTest::ReadFile;

// One placeholder test: item goes in, filled must come out. The name becomes part of the test's
// name, so it has to be unique and made of letters and digits.
struct PlaceholderCase {
    const char* name;
    const char* item;
    const char* filled;
};

// GoogleTest finds this by the argument's type and prints the case's name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const PlaceholderCase& c, std::ostream* out) { *out << c.name; }

class PlaceholderTest : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(PlaceholderTest, FillsInTheFourKinds) {
    // Registered for the PathVariable case, whose %CWTEST_TARGET% is none of the job's own three
    // placeholders and has to be found among the path variables.
    Core::MPathString::AddInternalEnv("CWTEST_TARGET", "/media/stick");
    EXPECT_EQ(FillPlaceholders(GetParam().item, "/jobs/daily", "/t/b.cwa", "Completed"), MString(GetParam().filled));
}

// LoneAndDoubled shows how the signs pair up: of the three leading % the third opens %JOB_RESULT%,
// the next % closes it, and the two before and the one after stay, giving %%Completed%. In
// PercentSign the % after 100 opens no known name, so it stays and the placeholder behind it is
// still found.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholderTest,
    ::testing::Values(
        PlaceholderCase{"JobName", "rec.cmd %JOB_NAME%", "rec.cmd /jobs/daily"},
        PlaceholderCase{"AnyCase", "rec.cmd %job_result% %Backup_File%", "rec.cmd Completed /t/b.cwa"},
        PlaceholderCase{"EveryOccurrence", "%JOB_RESULT%-%JOB_RESULT%", "Completed-Completed"},
        PlaceholderCase{"PathVariable", "copy.cmd %CWTEST_TARGET%", "copy.cmd /media/stick"},
        PlaceholderCase{"UnresolvedStays", "x.cmd %NO_SUCH_CWTEST% %JOB_RESULT%", "x.cmd %NO_SUCH_CWTEST% Completed"},
        PlaceholderCase{"PercentSign", "x.cmd 100% %JOB_RESULT%", "x.cmd 100% Completed"},
        PlaceholderCase{"LoneAndDoubled", "%%%JOB_RESULT%%", "%%Completed%"}),
    [](const ::testing::TestParamInfo<PlaceholderCase>& info) { return std::string(info.param.name); });

TEST(PlaceholderTest, EmptyValueFallsThroughToThePathVariables) {
    ::setenv("JOB_RESULT", "from-environment", 1);
    // An empty result does not blank the placeholder; the name is looked up further, here in the
    // environment.
    EXPECT_EQ(FillPlaceholders("%JOB_RESULT%", "/jobs/daily", "", ""), MString("from-environment"));
    ::unsetenv("JOB_RESULT");
    // With no variable of that name either, the text stays as it was. This holds as long as
    // JOB_NAME is not set in the environment the tests run in.
    EXPECT_EQ(FillPlaceholders("%JOB_NAME%", "", "", ""), MString("%JOB_NAME%"));
}

// A job in a folder of its own, its status file watched, the engine lines
// tagged "BACKUP".
class JobCommandTest : public ::testing::Test {
protected:
    // The tag and the status writer belong to the process, not to the fixture, so both must be in
    // place before the first Run: the expected log lines carry the tag, and the status file is
    // named after this job.
    void SetUp() override {
        GetRunFlags().logTag = MString("BACKUP");
        CreateStatusUpdate(MString(job.c_str()));
    }
    // Leaves no writer behind that points into a folder about to be removed, and no tag for the
    // tests that follow.
    void TearDown() override {
        DestroyStatusUpdate();
        GetRunFlags().logTag = MString("");
    }

    // Runs command and answers how long it took; notStarted counts its items
    // that could not start.
    std::chrono::milliseconds Run(const std::string& command, const char* result = "Starting") {
        // A steady clock, so a change of the system time cannot upset the time limits the tests
        // check.
        const auto start = std::chrono::steady_clock::now();
        notStarted = RunJobCommand(MString(command.c_str()), MString(job.c_str()), "/t/backup.cwa", result);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    // The engine line of a job command, after its time.
    std::string Line(const std::string& tail) { return "," + jobBase + ",BACKUP " + tail; }

    // Declared before the paths built from it, since members are initialised in this order.
    CoreTest::TempFolder folder;
    std::string job = folder / "daily.xml";
    std::string jobBase = folder / "daily";
    // Minus one until Run has been called, so that a test cannot mistake a missing run for one in
    // which no item failed.
    int notStarted = -1;
};

// xdg-open replaced, for as long as it lives, by a script that writes what
// it was asked to open into "opened.out" in its working folder; the folder
// it lies in is first in PATH.
class FakeOpener {
public:
    // The initialiser reads bin_, which is therefore declared before path_. The old PATH stays
    // behind the new folder because the scripts still need ls, sleep and touch.
    FakeOpener() : path_("PATH", (bin_.Path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str()) {
        // Appends one line for each argument: a name with blanks that was split on the way would
        // show as several lines, and several openings show in their order.
        WriteScript(bin_ / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> opened.out\n");
        ::unlink((ScriptFolder() + "/opened.out").c_str());
    }
    // Empty if nothing was opened, since the constructor removed what an earlier test left.
    std::string Opened() const { return ReadFile(ScriptFolder() + "/opened.out"); }
    // A folder in PATH.
    const std::string& Bin() const { return bin_.Path(); }

private:
    CoreTest::TempFolder bin_;
    CoreTest::ScopedEnvironment path_;
};

// The script records its own arguments, folder, parent process and open descriptors, so one run
// shows both what was passed and how the program was started.
TEST_F(JobCommandTest, ArgumentReachesTheScriptUnchangedWithoutAShell) {
    WriteScript(ScriptFolder() + "/rec.cmd",
                "#!/bin/sh\n"
                "ls /proc/self/fd > rec.fds\n"
                "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd; echo \"$PPID\"; } > rec.out\n");
    // Blanks, quotes and characters a shell would act on. If a shell saw them, $HOME and * would
    // be expanded and the two touch commands would leave files behind.
    const std::string argument = "a b \"q\" ; | $(touch pwned) `touch pwned2` * $HOME";
    // The item is one quoted comma-text item (quotes doubled); inside it the
    // argument is quoted for the command-line split (quotes as \").
    const std::string item = "rec.cmd \"a b \\\"q\\\" ; | $(touch pwned) `touch pwned2` * $HOME\" %JOB_RESULT% %JOB_NAME%";
    // Applies the outer quoting: each quote in the item is doubled, and the whole is put in quotes
    // below, so the comma-text split gives back exactly one item.
    std::string quoted;
    for (char c : item + ";;min_time=0") quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    Run("\"" + quoted + "\"");

    const std::vector<std::string> lines = Core::StringList::FromText(ReadFile(ScriptFolder() + "/rec.out")).Lines();
    // Three arguments, the folder and the parent's process number. An argument split at a blank
    // would add lines, and the checks below would then read the wrong ones.
    ASSERT_EQ(lines.size(), 5u) << ReadFile(ScriptFolder() + "/rec.out");
    EXPECT_EQ(lines[0], argument);
    EXPECT_EQ(lines[1], "Starting");
    EXPECT_EQ(lines[2], jobBase);
    EXPECT_EQ(lines[3], ScriptFolder());
    EXPECT_EQ(lines[4], std::to_string(::getpid()));  // started by this process, not by a shell
    // A descriptor of this process inherited by the script would appear as a further number.
    EXPECT_EQ(ReadFile(ScriptFolder() + "/rec.fds"), "0\n1\n2\n3\n");  // 3 is ls's own listing
    EXPECT_EQ(::access((ScriptFolder() + "/pwned").c_str(), F_OK), -1);
    EXPECT_EQ(::access((ScriptFolder() + "/pwned2").c_str(), F_OK), -1);
}

// A second thread polls the status file while the wait runs, noting each new progress value. The
// list belongs to that thread until join; after that this one may read it without a lock.
TEST_F(JobCommandTest, WaitShowsItsProgress) {
    std::atomic<bool> done{false};
    std::vector<std::string> seen;
    std::thread watcher([&] {
        while (!done) {
            const Core::StringList status = Core::StringList::FromText(ReadFile(folder / "daily.status"));
            const std::string progress = status.Value("Progress");
            // Empty as long as the file is not there yet; equal values are noted once, since a
            // poll every 5 ms meets each step many times.
            if (!progress.empty() && (seen.empty() || seen.back() != progress)) {
                seen.push_back(progress);
                EXPECT_EQ(status.Value("CurrentTask"), "Waiting");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto took = Run("::wait;3;");
    done = true;
    watcher.join();
    // The watcher may see done before it has read the last record, so the final value is read once
    // more here.
    const std::string last = Core::StringList::FromText(ReadFile(folder / "daily.status")).Value("Progress");
    if (seen.empty() || seen.back() != last) seen.push_back(last);
    EXPECT_GE(took, std::chrono::milliseconds(3000));
    // Twelve steps of 250 ms; a poll may miss the 91 that 100 follows at once.
    const std::vector<std::string> steps{"0", "8", "16", "25", "33", "41", "50", "58", "66", "75", "83", "91", "100"};
    // The position only moves forward, so the values must occur in the order of steps, though some
    // may be missing. A value that goes back runs the position off the end and fails.
    size_t at = 0;
    for (const std::string& progress : seen) {
        while (at < steps.size() && steps[at] != progress) ++at;
        EXPECT_LT(at, steps.size()) << "out of order or unexpected: " << progress;
    }
    // Thirteen values are possible; two may be missed by the polling.
    EXPECT_GE(seen.size(), 11u);
    EXPECT_EQ(seen.back(), "100");
}

TEST_F(JobCommandTest, WaitWithoutClosingSemicolonIsOneSecond) {
    // Without its closing semicolon the 30 is no time of the wait.
    const auto took = Run("::wait;30;;task=Pause, ::ignored");
    // The lower limit is the one second used instead, the upper one rules out the 30. The task
    // still reads Pause afterwards, so the ::ignored item behind it wrote no task of its own.
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_LT(took, std::chrono::milliseconds(20000));
    EXPECT_EQ(Core::StringList::FromText(ReadFile(folder / "daily.status")).Value("CurrentTask"), "Pause");
}

TEST_F(JobCommandTest, CommandStillRunningAtItsTimeOutIsLeftRunning) {
    // exec keeps the process number, so the number in sleep.pid is that of the sleep itself, and
    // killing it leaves nothing behind.
    WriteScript(ScriptFolder() + "/sleep.cmd", "#!/bin/sh\necho $$ > sleep.pid\nexec sleep 30\n");
    const auto took = Run("\"sleep.cmd;;timeout=2\"");
    EXPECT_GE(took, std::chrono::milliseconds(2000));
    EXPECT_LT(took, std::chrono::milliseconds(20000));  // not the 30 s of the command
    EXPECT_TRUE(LogHasLineEndingWith("cairnstow.log", Line("WARNING(938): Command Timed Out: sleep.cmd")));
    const int pid = std::atoi(ReadFile(ScriptFolder() + "/sleep.pid").c_str());
    // Has to end the test here: atoi gives 0 for an empty file, and kill with 0 would signal the
    // whole process group of the test.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and just asks whether the process exists.
    EXPECT_EQ(::kill(pid, 0), 0);  // still running
    ::kill(pid, SIGKILL);
    const Core::StringList status = Core::StringList::FromText(ReadFile(folder / "daily.status"));
    EXPECT_EQ(status.Value("CurrentTask"), "Executing Job Command");
    EXPECT_EQ(status.Value("Progress"), "19");  // tick 19 of an expected 100
}

// The script that ends at once is held for its min_time of one second, and comes back sooner with
// min_time=0; nowait returns while the other script still has its five seconds to sleep.
TEST_F(JobCommandTest, MinimumTimeAndNoWait) {
    WriteScript(ScriptFolder() + "/quick.cmd", "#!/bin/sh\nexit 0\n");
    WriteScript(ScriptFolder() + "/slow.cmd", "#!/bin/sh\nexec sleep 5\n");
    EXPECT_GE(Run("\"quick.cmd;;min_time=1\""), std::chrono::milliseconds(1000));
    EXPECT_LT(Run("\"slow.cmd;;nowait\""), std::chrono::milliseconds(1000));
    EXPECT_LT(Run("\"quick.cmd;;min_time=0\""), std::chrono::milliseconds(1500));
}

TEST_F(JobCommandTest, ProgramThatCannotStartIsReportedAndTheNextRuns) {
    const FakeOpener opener;
    // It exists but lacks the execute permission. With this name that is a failed command, whereas
    // notes.sh in DocumentIsOpenedWithXdgOpen is handed to the opener.
    std::ofstream(ScriptFolder() + "/plain.cmd") << "#!/bin/sh\n";  // not executable
    WriteScript(ScriptFolder() + "/after.cmd", "#!/bin/sh\ntouch after.ran\n");
    // "Completed" is what an unquoted %JOB_RESULT% becomes: an item of its own.
    Run("nosuch.cmd, plain.cmd, nosuch.sh, Completed, \"after.cmd;;min_time=0\"");
    for (const char* item : {"nosuch.cmd", "plain.cmd", "nosuch.sh", "Completed"})
        EXPECT_TRUE(LogHasLineEndingWith("cairnstow.log", Line(std::string("WARNING(982): Command Failed': ") + item)))
            << item;
    // The four failed items are counted and the fifth is not; none of them keeps it from running.
    EXPECT_EQ(notStarted, 4);
    EXPECT_EQ(opener.Opened(), "");  // nothing there to open
    EXPECT_EQ(::access((ScriptFolder() + "/after.ran").c_str(), F_OK), 0);
}

// An executable file runs with its arguments whatever its name ends in;
// each writes its arguments into the file its first one names, in the
// script folder it runs in.
struct ProgramCase {
    // Also names the file the script writes, as in ShellScript.out, so two cases must not share
    // it.
    const char* name;
    const char* file;     // the script made: relative to the script folder, or in {dir} or {path}
    const char* command;  // the item, the same marks standing for the same folders
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

// Takes just the parameter interface, because TestWithParam would bring in a second copy of the
// test base class beside that of JobCommandTest.
class JobCommandProgramTest : public JobCommandTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(JobCommandProgramTest, RunsWithItsArguments) {
    const FakeOpener opener;
    CoreTest::TempFolder elsewhere;
    // Works on a copy and replaces the first mark of each kind; 5 and 6 are the lengths of the
    // marks. The folders are known only at run time, so the case table cannot hold them.
    auto place = [&](std::string text) {
        if (size_t at = text.find("{dir}"); at != std::string::npos) text.replace(at, 5, elsewhere.Path());
        if (size_t at = text.find("{path}"); at != std::string::npos) text.replace(at, 6, opener.Bin());
        return text;
    };
    const std::string file = place(GetParam().file);
    const std::string path = file.front() == '/' ? file : ScriptFolder() + "/" + file;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The output name is relative, so the file lands where the test looks only if the program runs
    // in the script folder, even when it lies elsewhere itself.
    WriteScript(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$1\"\n");
    const std::string written = ScriptFolder() + "/" + GetParam().name + ".out";
    ::unlink(written.c_str());
    // For ShellScript the item reads job-start.sh ShellScript.out %JOB_RESULT%, and the file must
    // then hold ShellScript.out and Starting, a line each.
    Run("\"" + place(GetParam().command) + " " + GetParam().name + ".out %JOB_RESULT%;;min_time=0\"");
    EXPECT_EQ(notStarted, 0);
    EXPECT_EQ(ReadFile(written), std::string(GetParam().name) + ".out\nStarting\n");
    EXPECT_EQ(opener.Opened(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, JobCommandProgramTest,
                         ::testing::Values(ProgramCase{"ShellScript", "job-start.sh", "job-start.sh"},
                                           ProgramCase{"NoExtension", "prepare", "prepare"},
                                           ProgramCase{"AbsolutePath", "{dir}/hook.py", "{dir}/hook.py"},
                                           ProgramCase{"RelativePath", "sub/hook.sh", "sub/hook.sh"},
                                           ProgramCase{"FromPath", "{path}/cw-hook", "cw-hook"}),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

TEST_F(JobCommandTest, DocumentIsOpenedWithXdgOpen) {
    const FakeOpener opener;
    std::ofstream(ScriptFolder() + "/report of today.txt") << "report\n";
    std::ofstream(ScriptFolder() + "/notes.sh") << "#!/bin/sh\ntouch notes.ran\n";  // not executable: a document
    // The first name has blanks and no inner quotes, yet must reach the opener as a single
    // argument.
    Run("\"report of today.txt;;min_time=0\", \"notes.sh;;min_time=0\"");
    EXPECT_EQ(notStarted, 0);
    EXPECT_EQ(opener.Opened(), "report of today.txt\nnotes.sh\n");
    EXPECT_EQ(::access((ScriptFolder() + "/notes.ran").c_str(), F_OK), -1);
}

// A list of blanks and line ends counts as empty too. Neither run may add to the log or create the
// status file, which also shows that setting up the writer alone creates none.
TEST_F(JobCommandTest, EmptyCommandDoesNothing) {
    const std::string before = ReadFile(BackupTest::LogFolder() + "/cairnstow.log");
    EXPECT_LT(Run(" \t\r\n"), std::chrono::milliseconds(100));
    EXPECT_LT(Run(""), std::chrono::milliseconds(100));
    EXPECT_EQ(ReadFile(BackupTest::LogFolder() + "/cairnstow.log"), before);
    EXPECT_EQ(::access((folder / "daily.status").c_str(), F_OK), -1);
}

}  // namespace
