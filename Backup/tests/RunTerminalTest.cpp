/*
 * Checks how a run is shown to the user: the wording of errors, the progress line fitted to a
 * width, and which stream gets what. The text functions are tested from tables. The stream tests
 * put a pseudo-terminal or pipes behind the output and error descriptors, drive the object in the
 * order of a run, ending with the last line, and read back the exact bytes. Time comes from a tick
 * that the tests move by hand, so redraw limits are met to the millisecond.
 */
#include "RunTerminal.h"
#include "BackupTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <ostream>
#include <string>

namespace {

struct ErrorCase {
    const char* name;
    const char* eventText;
    // The line for the user, with the program's name in front.
    const char* shown;
};

void PrintTo(const ErrorCase& item, std::ostream* out) { *out << item.name; }

class RunTerminalError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RunTerminalError, SaysWhatFailedAndWhy) {
    EXPECT_EQ(RunTerminal::ErrorText("cwjob", GetParam().eventText), GetParam().shown);
}

// The leading "Error: ", the numbers after it and the bracketed tail are dropped, and the system's
// reason is joined with a colon instead of a comma. In "Copy of a, b failed" the part after the
// comma is no system text, so the comma stays. "2,3 jobs" keeps its numbers because they do not
// lead the message. Escape and newline each become "?", so a file name cannot steer the terminal.
INSTANTIATE_TEST_SUITE_P(
    EventTexts, RunTerminalError,
    ::testing::Values(
        ErrorCase{"ChainWithReason",
                  "Error: 54396377,64381742,10189468,Unable to open source: /no/such/folder, No such file or "
                  "directory[MTID:4711][TID:4711][PID:4711]",
                  "cwjob: Unable to open source: /no/such/folder: No such file or directory"},
        ErrorCase{"EmptyReason", "Error: 54396377,93576312,Unable to save job: /j/daily.xml, [MTID:1][TID:1][PID:1]",
                  "cwjob: Unable to save job: /j/daily.xml"},
        ErrorCase{"CommaInTheMessageIsNoReason", "Error: 5,Copy of a, b failed[MTID:1][TID:1][PID:1]",
                  "cwjob: Copy of a, b failed"},
        ErrorCase{"PlainEvent", "Job Not Found: missing.xml", "cwjob: Job Not Found: missing.xml"},
        ErrorCase{"NumberInTheMessageStays", "Unable to start 2,3 jobs", "cwjob: Unable to start 2,3 jobs"},
        ErrorCase{"UnknownError", "Unknown Error", "cwjob: Unknown Error"},
        ErrorCase{"ControlCharacters", "Error: 7,Unable to open source: /a\x1b[2J\nb, Permission denied",
                  "cwjob: Unable to open source: /a?[2J?b: Permission denied"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

struct LineCase {
    const char* name;
    // Task, files done and in total, bytes done and in total, and the current file. A total of 0
    // is unknown and is left out of the line.
    RunProgress progress;
    // The terminal's width; the line fills at most one column less.
    size_t columns;
    const char* line;
};

void PrintTo(const LineCase& item, std::ostream* out) { *out << item.name; }

class RunTerminalLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RunTerminalLine, FitsTheTerminal) {
    const std::string line = RunTerminal::ProgressLine(GetParam().progress, GetParam().columns);
    EXPECT_EQ(line, GetParam().line);
}

// Sizes step by 1024: 1572864 bytes are 1.5 MB. At 50 columns 49 may be used: the text before the
// file takes 33, leaving "..." and the last 13 characters of the path. At 45 columns 44 may be
// used; the first ideograph would end at 45, so it is dropped and one column stays empty. At 32
// the 30 columns of text fit, but no file does. The literals with combining accents are split
// because a following "e" would be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Progress, RunTerminalLine,
    ::testing::Values(
        LineCase{"WithTotals", {"Copying Files", 3, 10, 1572864, 10485760, "/src/a.txt"}, 80,
                 "Copying Files  3/10 files  1.5 MB of 10.0 MB  /src/a.txt"},
        LineCase{"WithoutTotals", {"Verifying Files", 1, 0, 512, 0, "/src/a.txt"}, 80,
                 "Verifying Files  1 file  512 B  /src/a.txt"},
        LineCase{"LongFileCutAtItsFront",
                 {"Copying Files", 12, 0, 3 * 1073741824LL, 0, "/home/ann/photos/2024/summer/beach.jpg"}, 50,
                 "Copying Files  12 files  3.0 GB  ...mer/beach.jpg"},
        LineCase{"WideCharactersCountOnce", {"Copying Files", 2, 0, 2048, 0, "/d/\xc3\xa9t\xc3\xa9/\xc3\xa9l\xc3\xa9ment.txt"},
                 46, "Copying Files  2 files  2.0 KB  ...l\xc3\xa9ment.txt"},
        // 写真/夏の海.jpg: each of the five ideographs takes two columns.
        LineCase{"CjkCharactersTakeTwoColumns",
                 {"Copying Files", 2, 0, 2048, 0, "/d/\xe5\x86\x99\xe7\x9c\x9f/\xe5\xa4\x8f\xe3\x81\xae\xe6\xb5\xb7.jpg"},
                 46, "Copying Files  2 files  2.0 KB  ...\xe5\xa4\x8f\xe3\x81\xae\xe6\xb5\xb7.jpg"},
        LineCase{"AWideCharacterThatDoesNotFitIsLeftOut",
                 {"Copying Files", 2, 0, 2048, 0, "/d/\xe5\x86\x99\xe7\x9c\x9f/\xe5\xa4\x8f\xe3\x81\xae\xe6\xb5\xb7.jpg"},
                 45, "Copying Files  2 files  2.0 KB  ...\xe3\x81\xae\xe6\xb5\xb7.jpg"},
        // Ten letters e, each with a combining acute accent: ten columns.
        LineCase{"CombiningMarksTakeNoColumn",
                 {"Copying Files", 2, 0, 2048, 0,
                  "/d/e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81"},
                 46,
                 "Copying Files  2 files  2.0 KB  /d/"
                 "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81" "e\xcc\x81"},
        // The tail never begins with a mark whose letter was cut off.
        LineCase{"ACutNeverLeavesAMarkWithoutItsLetter",
                 {"Copying Files", 2, 0, 2048, 0, "/d/abcdefghij/e\xcc\x81xyz"}, 39,
                 "Copying Files  2 files  2.0 KB  ...xyz"},
        LineCase{"InvalidBytesTakeAColumnEach", {"Copying Files", 1, 0, 1, 0, "/d/\xff\xfe.txt"}, 80,
                 "Copying Files  1 file  1 B  /d/\xff\xfe.txt"},
        LineCase{"NoRoomForTheFile", {"Copying Files", 2, 0, 2048, 0, "/d/a.txt"}, 32,
                 "Copying Files  2 files  2.0 KB"},
        LineCase{"NarrowTerminal", {"Copying Files", 2, 0, 2048, 0, "/d/a.txt"}, 12, "Copying Fil"},
        LineCase{"ControlCharactersInTheName", {"Copying Files", 1, 0, 1, 0, "/d/a\x1b]0;x\x07.txt"}, 80,
                 "Copying Files  1 file  1 B  /d/a?]0;x?.txt"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

using BackupTest::fakeTick;
using BackupTest::FakeTicks;

// Ends when read has nothing more to give. The descriptor has to be non-blocking: with its writer
// still open, a blocking one would wait here for ever. What is read is gone, so the next call
// returns just what was written since.
std::string Drain(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
    return text;
}

// fds[0] is read and fds[1] written. The destructor closes both, so a Pipe must not be copied.
// EXPECT is used because a fatal assertion does not compile in a constructor.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0); }
    ~Pipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

const RunProgress kProgress{"Copying Files", 1, 4, 100, 400, "/s/a"};

}  // namespace

TEST(RunTerminal, OnATerminalTheLineIsRedrawnInPlaceAtMostFourTimesASecond) {
    int master = -1;
    int slave = -1;
    struct winsize size {};
    // Wide enough for the lines below, the longest of which takes 46 columns, so nothing is cut.
    size.ws_col = 60;
    size.ws_row = 24;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    Pipe output;
    fakeTick = 1000;
    // The last line goes to the pipe and the progress to the terminal, so each can be read
    // separately.
    RunTerminal terminal(output.fds[1], slave, FakeTicks);

    terminal.ShowProgress(kProgress);
    // One millisecond short of the pause: the second progress must be dropped. The single
    // millisecond added further down reaches the pause exactly, and the same progress is then
    // drawn.
    fakeTick += RunTerminal::kRedrawPauseMs - 1;
    terminal.ShowProgress(RunProgress{"Copying Files", 2, 4, 200, 400, "/s/b"});
    // Gives the terminal layer time to pass the bytes on, since a non-blocking read would
    // otherwise find nothing yet.
    usleep(20000);
    // "\r" goes back to the start of the line and "\x1b[K" clears what a longer earlier line left
    // behind.
    EXPECT_EQ(Drain(master), "\rCopying Files  1/4 files  100 B of 400 B  /s/a\x1b[K");

    fakeTick += 1;
    terminal.ShowProgress(RunProgress{"Copying Files", 2, 4, 200, 400, "/s/b"});
    terminal.Error("Error: 1,Unable to open source: /s/c, No such file or directory");
    terminal.LastLine("Backup Completed [Copied: 1 KB  Files: 4  Time: 00:00:01]");
    // Far beyond the pause, so the silence that follows is due to the last line and not to the
    // redraw limit.
    fakeTick += 10 * RunTerminal::kRedrawPauseMs;
    terminal.ShowProgress(kProgress);  // after the last line: nothing
    usleep(20000);
    // The error first wipes the progress line. Its newline arrives as "\r\n" because the terminal
    // layer translates it; the pipe below gets a plain "\n".
    EXPECT_EQ(Drain(master),
              "\rCopying Files  2/4 files  200 B of 400 B  /s/b\x1b[K"
              "\r\x1b[K" +
                  std::string(program_invocation_short_name) +
                  ": Unable to open source: /s/c: No such file or directory\r\n");
    EXPECT_EQ(Drain(output.fds[0]), "Backup Completed [Copied: 1 KB  Files: 4  Time: 00:00:01]\n");
    ::close(master);
    ::close(slave);
}

TEST(RunTerminal, OnAPipeOnlyTheErrorsAndTheLastLineAreWritten) {
    Pipe output;
    Pipe error;
    fakeTick = 0;
    // Both descriptors are pipes, so progress and questions are left out, while the error and the
    // last line still go to their own streams.
    RunTerminal terminal(output.fds[1], error.fds[1], FakeTicks);
    terminal.ShowProgress(kProgress);
    terminal.Ask("Out of space.\nTo go on: ...");  // nobody at a pipe to answer it
    terminal.Error("Job Not Found: x.xml");
    terminal.LastLine("Backup Failed");
    EXPECT_EQ(Drain(error.fds[0]), std::string(program_invocation_short_name) + ": Job Not Found: x.xml\n");
    EXPECT_EQ(Drain(output.fds[0]), "Backup Failed\n");
}

TEST(RunTerminal, WarningsAreNamedUpToTheirLimitAndTheRestCountedBeforeTheLastLine) {
    Pipe output;
    Pipe error;
    RunTerminal terminal(output.fds[1], error.fds[1], FakeTicks);
    const std::string program = program_invocation_short_name;
    std::string expected;
    // Fills the limit exactly. Each warning loses its number, its empty reason and its bracketed
    // tail, as errors do.
    for (int i = 0; i < RunTerminal::kWarningLines; ++i) {
        const std::string file = "/s/" + std::to_string(i);
        terminal.Warning("64029377,Different Data: " + file + ", [MTID:1][TID:1][PID:1]");
        expected += program + ": Different Data: " + file + "\n";
    }
    // Also empties the pipe, so the next check sees just the three warnings past the limit.
    EXPECT_EQ(Drain(error.fds[0]), expected);
    for (int i = 0; i < 3; ++i) terminal.Warning("File not restored: /r/x: No space left on device");
    EXPECT_EQ(Drain(error.fds[0]), "") << "past the limit only counted";
    terminal.LastLine("Verify Failed");
    // The count comes with the last line but on the error stream. Its end, which says where the
    // warnings are, is not compared.
    const std::string counted = Drain(error.fds[0]);
    EXPECT_EQ(counted.rfind(program + ": 3 more warnings are in ", 0), 0u) << counted;
    EXPECT_EQ(counted.back(), '\n');
    EXPECT_EQ(Drain(output.fds[0]), "Verify Failed\n");
}

namespace {

TEST(RunTerminal, TheSystemsReasonIsTheSystemsTextAfterTheLastComma) {
    // The path holds a comma itself, so the reason has to be taken after the last one.
    EXPECT_EQ(RunTerminal::SystemReason("35621786,46228652,55122799,Write failed: /mnt/a, b, No space left on device"),
              "No space left on device");
    // "b" follows the last comma but is no text of the system, so there is no reason, just as with
    // nothing after the comma in the next case.
    EXPECT_EQ(RunTerminal::SystemReason("46228652,Unable to write to target: /mnt/a, b"), "");
    EXPECT_EQ(RunTerminal::SystemReason("5,Unable to save job: /j/daily.xml, "), "");
    // The bracketed tail has to be cut before the comparison, or "Permission denied" would not be
    // recognised.
    EXPECT_EQ(RunTerminal::SystemReason("7,Write failed: /x, Permission denied[MTID:1][TID:1][PID:1]"), "Permission denied");
}

}  // namespace
