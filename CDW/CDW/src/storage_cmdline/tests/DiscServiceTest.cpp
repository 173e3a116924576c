// The staged cwdiscd, driven through its command files as the disc file
// system drives it, over the test driver.
#include "DiscService.h"
#include "FakeDriverSetup.h"
#include "MStorageFileSystem.h"
#include "IsolatedRegistry.h"
#include "ServiceRun.h"
#include "TempFolder.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

namespace {

using DiscTest::WaitFor;
using DiscTest::WriteAtomically;

// ";" parts the drives and "=" parts a drive's name, colon included, from its label.
constexpr char kTwoDrives[] = "sr0:=Fake Writer;img1:=Image drive";

// The result file's bytes for an answer.
std::string Answer(int code, const std::string& message = {}, const std::string& result = {}) {
    // Built here and not with ResultText, so that a change of the format there fails these tests.
    std::string text = "error_code=" + std::to_string(code) + "\nerror_msg=" + message + "\n";
    if (!result.empty()) text += "result=" + result;
    return text;
}

std::string Ok(const std::string& result = {}) { return Answer(0, {}, result); }

// Runs one service per test in a scratch folder that also holds its command folder, its log and
// the driver's call log. SetUp does not start the service: a test calls Start itself, after it has
// laid a command file, changed the folder's mode or placed a log. From then on Send and Reply are
// the conversation, and Calls and Log show what happened behind the answers.
class DiscServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoreTest::IsolateProcessRegistry(scratch / "registry");
        // The service refuses a command folder that others may write, so the mode matters.
        ASSERT_EQ(::mkdir(commands.c_str(), 0700), 0);
    }
    void TearDown() override {
        // A test may have ended the service already; sending to it then would only wait for an
        // answer that never comes.
        if (service && service->Running()) {
            Send("action=shutdown");
            service->Wait();
        }
    }
    void Start(const std::string& drives = kTwoDrives, const std::string& script = {}) {
        // The driver's drives and script are set up before the service is launched. A second
        // Start, after the first service has ended, replaces both objects.
        environment.emplace(drives, script, scratch.Path());
        service.emplace(std::vector<std::string>{"-l", LogFile(), "-f", CommandFile()}, scratch.Path());
    }
    // Sends a command; the bytes of its answer, "<no answer>" when none comes.
    std::string Send(const std::string& text) {
        ::unlink(ResultFile().c_str());
        // The old answer is removed before this line, since Reply takes any existing result file
        // for the new answer.
        WriteAtomically(CommandFile(), text);
        return Reply();
    }
    std::string Reply() {
        // The service renames its answer into place, so a file that exists is complete and can be
        // read at once.
        if (!WaitFor([&] { return std::filesystem::exists(ResultFile()); })) return "<no answer>";
        return CoreTest::ReadFile(ResultFile());
    }
    std::string CommandFile() const { return commands + "/action.in"; }
    std::string ResultFile() const { return commands + "/action.out"; }
    std::string LogFile() const { return scratch / "cwdiscd.log"; }
    std::string Log() const { return CoreTest::ReadFile(LogFile()); }
    // The driver's record of calls, with lines such as "storage_fake Open SR0:"; it tells whether
    // a command reached the driver and with which values.
    std::string Calls() const { return CoreTest::ReadFile(scratch / "calls.log"); }

    // The order of these members counts: the paths are built from scratch, and destruction runs
    // backwards, so the service object goes before the environment and the folder.
    CoreTest::TempFolder scratch;
    std::string commands = scratch / "commands";
    std::optional<StorageTest::FakeDriverEnvironment> environment;
    std::optional<DiscTest::ServiceRun> service;
};

// A command and the answer it must get.
struct Exchange {
    std::string command;
    std::string answer;
};

class DiscServiceActions : public DiscServiceTest {
protected:
    // Sends each command in turn and compares its answer.
    void Play(const std::vector<Exchange>& exchanges) {
        // One service gets all the commands, so each answer may depend on those before it. A wrong
        // answer is reported with its command and the rest still run.
        for (const auto& exchange : exchanges) EXPECT_EQ(Send(exchange.command), exchange.answer) << exchange.command;
    }
};

// A failed last job is answered with its write fault, also when asked again.
TEST_F(DiscServiceActions, ProgressOfAFailedJobCarriesTheWriteFault) {
    // Each progress command takes one step of the script: first " 50", padded to three places,
    // then the failure, which stays once it is reached.
    Start(kTwoDrives, "progress=50,fail");
    // The failure still carries a result: "100" beside the error code and the text of EIO.
    const std::string failed = Answer(29, std::strerror(EIO), "100");
    Play({
        {"action=open\ndrive=sr0:", Ok()},
        {"action=progress", Ok(" 50")},
        {"action=progress", failed},
        {"action=progress", failed},
    });
}

TEST_F(DiscServiceActions, EveryActionAnswersByteExactly) {
    Start(kTwoDrives, "progress=5,42,100");
    // Three pairs of date and time, each 1601-01-01 00:00:00, the zero of Windows file times.
    const std::string zeroTimes = "16010101,000000,16010101,000000,16010101,000000";
    // The order is part of the test. "first" puts the cursor on sr0:, "next" moves it to img1:,
    // and another "next" answers 0 at the end of the list. Opening the unlisted sr9: fails with 3
    // but still leaves "SR9:" as the path, until sr0: is opened. Progress is 100 before any job
    // and follows the script after the erase; after "close" the free space is 0 again. In the list
    // of drives 0x1c parts the fields and 0x1e the drives.
    Play({
        {"action=drives", Ok("sr0:\x1c" "Fake Writer\x1cstorage_fake\x1eimg1:\x1cImage drive\x1cstorage_fake")},
        {"action=first", Ok("1")},
        {"action=getname", Ok("sr0:")},
        {"action=getvalue\nname=label", Ok("Fake Writer")},
        {"action=getvalue\nname=driver_support_list", Ok("storage_fake")},
        {"action=next", Ok("1")},
        {"action=getfileinfo", Ok(";img1:;0;" + zeroTimes + ";;")},
        {"action=next", Ok("0")},
        {"action=exists\nfilepath=img1:", Ok("1")},
        {"action=exists\nfilepath=sr0", Ok("0")},
        {"action=delete\nfilepath=sr0:", Ok()},
        {"action=progress", Ok("100")},
        {"action=mediaready", Answer(5, std::strerror(EACCES), "0")},
        {"action=open\ndrive=sr9:", Answer(3)},
        {"action=getpath", Ok("SR9:")},
        {"action=gettimes", Ok(zeroTimes)},
        {"action=getsize", Ok("0")},
        {"action=getattrib", Ok()},
        {"action=open\ndrive=sr0:", Ok()},
        {"action=getpath", Ok()},
        {"action=getvalue\nname=label", Ok()},
        {"action=erase\nquickerase=yes", Ok("1")},
        {"action=progress", Ok("  5")},
        {"action=progress", Ok(" 42")},
        {"action=progress", Ok("100")},
        {"action=erase\nquickerase=no", Ok("1")},
        {"action=erase", Ok("1")},
        {"action=format\nmode=3", Ok()},
        {"action=waitforcompletion", Ok()},
        {"action=supportedmediatypes", Ok("262")},
        {"action=mediatype", Ok("CD-RW")},
        {"action=supportedwritingspeeds", Ok("1027")},
        {"action=setwritespeed\nspeed= 1024x", Ok("1")},
        {"action=setwritespeed", Ok("1")},
        {"action=getmediaid", Ok("NEW")},
        {"action=setmediaid\nlabel=Backup 1", Ok()},
        {"action=getmediaid", Ok("Backup 1")},
        {"action=mediaready", Ok("1")},
        {"action=loadmedia", Ok("1")},
        {"action=ejectmedia", Ok("1")},
        {"action=loadmedia\ndrive=img1:", Ok()},
        {"action=ejectmedia\ndrive=img1:", Ok()},
        {"action=endsession", Ok("1")},
        {"action=freespace", Ok("681574400")},
        {"action=dump", Ok()},
        {"action=close", Ok()},
        {"action=freespace", Ok("0")},
    });
    const std::string calls = Calls();
    // These values do not show in the answers: drive names reach the driver in upper case, "speed=
    // 1024x" arrives as 20 and a missing speed as 1. Each call is only looked for, so neither
    // order nor number is checked.
    for (const char* call : {"Open SR0:\n", "Erase quick\n", "Erase full\n", "Format 3\n", "SetWriteSpeed 20\n",
                             "SetWriteSpeed 1\n", "MediaID Backup 1\n", "EndSession\n", "WaitForCompletion\n"})
        EXPECT_NE(calls.find(std::string("storage_fake ") + call), std::string::npos) << call << calls;
    EXPECT_EQ(calls.find("Open SR9:"), std::string::npos) << "a drive that is not listed reaches no driver";
}

TEST_F(DiscServiceActions, MissingParametersAndUnknownWordsAreRefused) {
    Start();
    // No drive is open here, and the parameter is still what gets reported. A missing action is
    // named in capitals, the other parameters in lower case, and an unknown word comes back as it
    // was written.
    Play({
        {"", Answer(-1, "Invalid/Missing Parameter -> [ACTION]")},
        {"drive=sr0:", Answer(-1, "Invalid/Missing Parameter -> [ACTION]")},
        {"action=Burn", Answer(-1, "Unknown Action [Burn]")},
        {"action=open", Answer(-1, "Invalid/Missing Parameter -> [drive]")},
        {"action=exists", Answer(-1, "Invalid/Missing Parameter -> [filepath]")},
        {"action=delete", Answer(-1, "Invalid/Missing Parameter -> [filepath]")},
        {"action=addfile", Answer(-1, "Invalid/Missing Parameter -> [filepath]")},
        {"action=setmediaid", Answer(-1, "Invalid/Missing Parameter -> [label]")},
        {"action=getvalue", Answer(-1, "Invalid/Missing Parameter -> [name]")},
    });
}

TEST_F(DiscServiceActions, TheCommandFileIsReadByItsLineRules) {
    Start();
    // "padding=" has 8 characters, so the line is exactly 1024 long and the text joined to it
    // below starts a new line without a line end.
    const std::string longLine = "padding=" + std::string(1024 - 8, 'v');
    // The second "action" must lose to the first, or the service would shut down in the middle of
    // the list. What follows 0x1a is not read, so the label after it counts as missing. Blanks in
    // a value are kept, which is why " sr0:" names no drive and gets 3.
    Play({
        {"ACTION=OPEN\r\nDrive=sr0:\r\n", Ok()},
        {"Action=GetMediaID", Ok("NEW")},
        {"action=getmediaid\naction=shutdown\n", Ok("NEW")},
        {"action=getmediaid\x1a\naction=shutdown\n", Ok("NEW")},
        {"action=setmediaid\x1alabel=x\n", Answer(-1, "Invalid/Missing Parameter -> [label]")},
        {longLine + "action=getmediaid", Ok("NEW")},
        {"action=setmediaid\nlabel= two  blanks \n", Ok()},
        {"action=getmediaid", Ok(" two  blanks ")},
        {"action=open\ndrive= sr0:", Answer(3)},
    });
}

TEST_F(DiscServiceTest, AddFileCopiesOrListsEveryMatchOfAPattern) {
    Start();
    const std::string source = scratch / "source";
    // A folder whose name matches the pattern; it must be passed over like the pipe below.
    std::filesystem::create_directories(source + "/sub.cwa");
    // At 65535 bytes a block this takes three full blocks and a last one of 3395 bytes.
    std::string big(200000, '\0');
    // The bytes repeat every 32128, which does not divide the block size, so a repeated or swapped
    // block would change the copy.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    CoreTest::WriteFile(source + "/Monday.cwa", big);
    CoreTest::WriteFile(source + "/Tuesday.cwa", "tuesday");
    CoreTest::WriteFile(source + "/notes.txt", "not matched");
    ASSERT_EQ(::mkfifo((source + "/Pipe.cwa").c_str(), 0600), 0);  // would block, or never end

    ASSERT_EQ(Send("action=open\ndrive=sr0:"), Ok());
    // Without "original" the service reads each match and passes its bytes on, so the copies
    // appear in the driver's session folder.
    EXPECT_EQ(Send("action=addfile\nfilepath=" + source + "/*.cwa"), Ok());
    EXPECT_EQ(CoreTest::ReadFile(scratch / "session/Monday.cwa"), big);
    EXPECT_EQ(CoreTest::ReadFile(scratch / "session/Tuesday.cwa"), "tuesday");
    EXPECT_FALSE(std::filesystem::exists(scratch / "session/notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "session/Pipe.cwa"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "session/sub.cwa"));

    EXPECT_EQ(Send("action=addfile\noriginal=1\nfilepath=" + source + "/*day.CWA"), Answer(2, std::strerror(ENOENT)))
        << "names keep their case";
    EXPECT_EQ(Send("action=addfile\noriginal=1\nfilepath=" + source + "/*day.cwa"), Ok());
    // With original=1 the driver is handed the path of each source file, which only its call log
    // shows.
    const std::string calls = Calls();
    EXPECT_NE(calls.find("AddFile " + source + "/Monday.cwa\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("AddFile " + source + "/Tuesday.cwa\n"), std::string::npos) << calls;

    // A pattern without a match is an error, not an empty success.
    EXPECT_EQ(Send("action=addfile\nfilepath=" + source + "/none*"), Answer(2, std::strerror(ENOENT)));
    EXPECT_EQ(Send("action=close"), Ok());
    // With no drive open both ways fail, with different texts: the copy names the bare file name,
    // the original its whole path.
    EXPECT_EQ(Send("action=addfile\nfilepath=" + source + "/Tuesday.cwa"), Answer(-1, "Error creating storage file for [Tuesday.cwa]"));
    EXPECT_EQ(Send("action=addfile\noriginal=1\nfilepath=" + source + "/Tuesday.cwa"),
              Answer(-1, "Error adding storage file [" + source + "/Tuesday.cwa]"));
}

TEST_F(DiscServiceTest, AFailureInsideAnActionIsAnsweredAndTheNextIsServed) {
    Start(kTwoDrives, "throw=MediaType");
    ASSERT_EQ(Send("action=open\ndrive=sr0:"), Ok());
    // The text thrown inside the driver becomes the error message, with code -1.
    EXPECT_EQ(Send("action=mediatype"), Answer(-1, "Scripted failure in MediaType"));
    // This answer shows that the service outlived the exception; it is 100 because no job has run.
    EXPECT_EQ(Send("action=progress"), Ok("100"));
}

TEST_F(DiscServiceTest, ACommandFileLyingThereAtStartIsAnsweredAndShutdownEndsTheService) {
    // Written before the service exists, so the file must be found at start and not through a
    // later change in the folder.
    WriteAtomically(CommandFile(), "action=getmediaid");
    Start();
    // Reply and not Send, which would write a second command. The result is empty because no drive
    // is open.
    EXPECT_EQ(Reply(), Ok());
    EXPECT_EQ(Send("action=shutdown"), Ok());
    EXPECT_EQ(service->Wait(), 0);
    // Read after the process has ended, since it flushes its log on the way out.
    const std::string log = Log();
    // A reverse search limited to position 0 asks whether the log begins with this text.
    EXPECT_EQ(log.rfind(" |", 0), 0u) << log;
    EXPECT_NE(log.find("|69255512|"), std::string::npos) << log;
    EXPECT_NE(log.find("-- -- -- -- -- -- -- -- -- --< SESSION START >-- -- -- -- -- -- -- -- -- --\n"), std::string::npos);
    EXPECT_LT(log.find("SESSION START"), log.find("Input  file [" + CommandFile() + "]\n")) << log;
    EXPECT_NE(log.find("Output file [" + ResultFile() + "]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Command <getmediaid>\n"), std::string::npos) << log;
    // Unlike other actions, "shutdown" leaves no "Command" line.
    EXPECT_EQ(log.find("Command <shutdown>"), std::string::npos) << log;
}

// The storage handler logs its load before main runs: that line waits for
// the service's log, and never shows on standard error (nor when the program
// only answers a switch).
TEST_F(DiscServiceTest, TheLibrariesLoadLinesGoToTheLogOnly) {
    // A switch is answered before main chooses a log and releases the held lines, so the load line
    // must not show.
    DiscTest::ServiceRun version({"--version"}, scratch.Path());
    EXPECT_EQ(version.Wait(), 0);
    EXPECT_EQ(version.ErrorOutput().find("DLL Attach"), std::string::npos) << version.ErrorOutput();

    Start();
    ASSERT_EQ(Send("action=open\ndrive=sr0:"), Ok());
    EXPECT_EQ(Send("action=shutdown"), Ok());
    EXPECT_EQ(service->Wait(), 0);
    const std::string log = Log();
    // The handler library's unit.
    std::smatch attach;
    // The unit, two numeric fields and the text, so that a load line of another unit does not
    // match.
    ASSERT_TRUE(std::regex_search(log, attach, std::regex("\\|64213932\\|[0-9]+\\|[0-9]+\\|DLL Attach\n"))) << log;
    // main writes the session line first and releases the held lines after it.
    EXPECT_LT(log.find("SESSION START"), static_cast<size_t>(attach.position(0))) << log;
    EXPECT_EQ(service->ErrorOutput(), "");
}

// The service's id in its command folder, for the client of that folder to
// tell its own service from one of another folder; gone when it ends.
TEST_F(DiscServiceTest, KeepsItsIdInItsCommandFolderWhileItRuns) {
    Start();
    const std::string pidFile = commands + "/cwdiscd.pid";
    // No answer tells when the id has been written, so the test polls for the file.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(pidFile); }));
    const std::string pid = CoreTest::ReadFile(pidFile);
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(pid.back(), '\n');
    // The id without its line end leads to the running program's link in /proc, which proves that
    // the id is a live cwdiscd and not just a number. It works only while the service runs.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/" + pid.substr(0, pid.size() - 1) + "/exe");
    EXPECT_EQ(program.filename(), "cwdiscd");
    EXPECT_EQ(CoreTest::ModeOf(pidFile), 0600u);
    EXPECT_EQ(Send("action=shutdown"), Ok());
    EXPECT_EQ(service->Wait(), 0);
    // The file is removed before the process ends, so after Wait it must be gone.
    EXPECT_FALSE(std::filesystem::exists(pidFile));
}

TEST_F(DiscServiceTest, SigtermEndsTheServiceAsShutdownDoes) {
    Start();
    // The answer proves that the signal handlers are in place, since main installs them before it
    // starts the monitor. An earlier SIGTERM would kill the process instead of ending it with
    // status 0.
    ASSERT_EQ(Send("action=open\ndrive=sr0:"), Ok());
    service->Terminate();
    EXPECT_EQ(service->Wait(), 0);
}

TEST_F(DiscServiceTest, OptionErrorsEndTheServiceWithStatus255) {
    struct Case {
        std::vector<std::string> args;
        const char* text;
    };
    // main returns -1, of which the exit status keeps the low eight bits: 255. An unknown switch
    // ends the service even though a valid -f follows. No log is open yet, so the texts come on
    // standard error.
    for (const Case& c : {Case{{"-f"}, "-f requires an argument\n"}, Case{{"-x", "-f", CommandFile()}, "Parse error.\n"}}) {
        DiscTest::ServiceRun run(c.args, scratch.Path());
        EXPECT_EQ(run.Wait(), 255) << c.text;
        EXPECT_NE(run.ErrorOutput().find(c.text), std::string::npos) << run.ErrorOutput();
    }
}

TEST_F(DiscServiceTest, ACommandFolderOthersMayWriteIsRefusedAtStart) {
    // Write permission for the group is enough for a refusal. The mode is changed before Start
    // because main checks the folder once, before it watches it.
    ASSERT_EQ(::chmod(commands.c_str(), 0770), 0);
    Start();
    EXPECT_EQ(service->Wait(), 255);
    EXPECT_NE(Log().find("Refused command folder [" + commands + "]"), std::string::npos) << Log();
}

TEST_F(DiscServiceTest, ItsLogIsAppendedToAndNeverWrittenThroughALink) {
    // Someone who may write the shared log folder points the log at a file
    // of the service's user.
    const std::string victim = scratch / "victim";
    { std::ofstream(victim) << "keep me\n"; }
    std::filesystem::create_symlink(victim, LogFile());
    Start();
    // The service still works when its log cannot be used.
    ASSERT_EQ(Send("action=open\ndrive=sr0:"), Ok());
    EXPECT_EQ(CoreTest::ReadFile(victim), "keep me\n");
    EXPECT_TRUE(std::filesystem::is_symlink(LogFile()));

    // A log of its own keeps what earlier sessions wrote.
    Send("action=shutdown");
    // The first service must be gone before its log is exchanged.
    service->Wait();
    std::filesystem::remove(LogFile());
    { std::ofstream(LogFile()) << "an earlier session\n"; }
    Start();
    // An answered command means that the new session is past its start lines, so the log can be
    // checked.
    ASSERT_EQ(Send("action=open\ndrive=sr0:"), Ok());
    EXPECT_EQ(Log().rfind("an earlier session\n", 0), 0u) << Log();
    EXPECT_NE(Log().find("SESSION START"), std::string::npos) << Log();
}

TEST_F(DiscServiceTest, ACommandFileOthersMayWriteOrOfAnotherUserIsNotExecuted) {
    Start();
    ASSERT_EQ(Send("action=open\ndrive=sr0:"), Ok());
    ::unlink(ResultFile().c_str());
    // Counts the refused command files. The log is read anew for each search because the service
    // may still be writing, and the bracket keeps the refusal of a folder out of the count.
    const auto refusals = [&] {
        size_t count = 0;
        for (size_t at = Log().find("Refused ["); at != std::string::npos; at = Log().find("Refused [", at + 1)) ++count;
        return count;
    };
    const std::string temporary = commands + "/action.writing";
    CoreTest::WriteFile(temporary, "action=erase");
    // The mode is set under the temporary name, so the service meets the file only with its final
    // permissions; the rename keeps them.
    ASSERT_EQ(::chmod(temporary.c_str(), 0664), 0);
    ASSERT_EQ(::rename(temporary.c_str(), CommandFile().c_str()), 0);
    // A refused file gets no answer, so the log is the only sign that it has been handled.
    EXPECT_TRUE(WaitFor([&] { return refusals() == 1; })) << Log();

    // Only root can give a file to another user, so this half is skipped for everyone else.
    if (::geteuid() == 0) {
        CoreTest::WriteFile(temporary, "action=erase");
        ASSERT_EQ(::chown(temporary.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::rename(temporary.c_str(), CommandFile().c_str()), 0);
        EXPECT_TRUE(WaitFor([&] { return refusals() == 2; })) << Log();
    }
    // Both refusals have been logged by now, so a missing answer means refused and not merely
    // late.
    EXPECT_FALSE(std::filesystem::exists(ResultFile()));
    // A proper command file is still served after the refusals.
    EXPECT_EQ(Send("action=getmediaid"), Ok("NEW"));
    EXPECT_EQ(Calls().find("Erase"), std::string::npos) << Calls();
}

// The monitor can report one command file more than once (an event of the
// file that has just gone finds the next command in its place, whose own
// event follows): each written command runs once, and a command written
// again runs again.
TEST_F(DiscServiceTest, EachWrittenCommandFileRunsOnceHoweverOftenItIsReported) {
    // The service object lives in the test's own process here, without a monitor: each call of
    // OnCommandFile stands for one report, so repeats can be staged exactly. The fixture's service
    // stays empty and TearDown has nothing to end.
    environment.emplace(kTwoDrives, "", scratch.Path());
    MStorageFileSystem storage;
    DiscService service(CommandFile(), storage);
    const auto opens = [&] {
        const std::string calls = Calls();
        size_t count = 0;
        for (size_t at = calls.find("Open SR0:"); at != std::string::npos; at = calls.find("Open SR0:", at + 1)) ++count;
        return count;
    };
    WriteAtomically(CommandFile(), "action=open\ndrive=sr0:");
    service.OnCommandFile();
    ASSERT_EQ(CoreTest::ReadFile(ResultFile()), Ok());
    ::unlink(ResultFile().c_str());
    // The answer was removed just before, so any second answer to the same file would show.
    service.OnCommandFile();
    EXPECT_FALSE(std::filesystem::exists(ResultFile())) << "the same file is not answered twice";
    EXPECT_EQ(opens(), 1u) << Calls();

    // The text is the same but the file is new, so a command must not be recognised by its content
    // alone.
    WriteAtomically(CommandFile(), "action=open\ndrive=sr0:");
    service.OnCommandFile();
    EXPECT_EQ(CoreTest::ReadFile(ResultFile()), Ok());
    EXPECT_EQ(opens(), 2u) << Calls();
}

}  // namespace
