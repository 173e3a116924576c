// A job run as a person watches it from a terminal: the progress line
// redrawn in place on standard error while that is a terminal (and nothing
// of it on a pipe), the last line on standard output, every error with its
// reason and every file a verify run found differing, a note where the
// verify run reports, the end the watchdog makes, and Ctrl-C typed on the
// terminal or the terminal closed stopping the run through its Stop path.
#include "JobWorld.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;
using E2E::ProgramRun;

namespace {

constexpr int kColumns = 60;
constexpr int kFiles = 24;
constexpr char kEraseToEnd[] = "\x1b[K";

// A source of kFiles files, and its size estimate in the job as the editor
// keeps it ("Size" in bytes, "Files").
JobText BackupWithEstimate(JobWorld& world) {
    const std::string source = world.Path("src");
    for (int i = 0; i < kFiles; ++i) E2E::WriteSampleFile(source + "/file" + std::to_string(i) + ".bin", 256 << 10, i);
    JobText job = E2E::PlainBackup(world, source);
    job.Set("Size", std::to_string(kFiles * (256 << 10)));
    job.Set("Files", std::to_string(kFiles));
    return job;
}

// The drawings of the progress line in what a run wrote to its terminal,
// each "\r" + line + erase to the end; what is left besides goes to rest.
std::vector<std::string> Drawings(const std::string& error, std::string& rest) {
    std::vector<std::string> drawings;
    rest.clear();
    size_t at = 0;
    while (at < error.size()) {
        if (error[at] == '\r' && error.compare(at + 1, 3, kEraseToEnd) == 0) {
            at += 4;  // the line cleared
            continue;
        }
        const size_t end = error.find(kEraseToEnd, at);
        if (error[at] == '\r' && end != std::string::npos && error.find('\n', at) > end) {
            drawings.push_back(error.substr(at + 1, end - at - 1));
            at = end + 3;
            continue;
        }
        rest += error[at++];
    }
    return drawings;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

TEST(TerminalRun, OnATerminalTheProgressLineIsRedrawnInPlaceAndTheLastLineGoesToOutput) {
    JobWorld world;
    world.WriteJob("daily.xml", BackupWithEstimate(world));
    ProgramRun run("cwjob", {"daily.xml"}, ProgramRun::ErrorTo::Terminal, kColumns);
    ASSERT_EQ(run.Wait(), 0) << run.Error() << world.LogText("cairnstow.log");

    std::string rest;
    const std::vector<std::string> drawings = Drawings(run.Error(), rest);
    // Drawn at the first step at least; a run of more than a quarter second
    // draws it again in place.
    ASSERT_FALSE(drawings.empty()) << run.Error();
    EXPECT_EQ(rest, "") << "only the line, redrawn and cleared: " << run.Error();
    for (const std::string& line : drawings) {
        EXPECT_TRUE(StartsWith(line, "Copying Files  ")) << line;
        const std::string count = std::string("/").append(std::to_string(kFiles)).append(" files  ");
        EXPECT_NE(line.find(count), std::string::npos) << line;
        EXPECT_NE(line.find(" of 6.0 MB"), std::string::npos) << line;
        EXPECT_LT(line.size(), static_cast<size_t>(kColumns)) << line;
    }
    const std::string output = run.Output();
    EXPECT_TRUE(StartsWith(output, "Backup Completed [Copied: 6 144 KB  Files: " + std::to_string(kFiles) + "  Time: "))
        << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
}

TEST(TerminalRun, OnAPipeNothingOfTheProgressIsWritten) {
    JobWorld world;
    world.WriteJob("daily.xml", BackupWithEstimate(world));
    ProgramRun run("cwjob", {"daily.xml"});
    ASSERT_EQ(run.Wait(), 0) << run.Error();
    EXPECT_EQ(run.Error(), "");
    EXPECT_TRUE(StartsWith(run.Output(), "Backup Completed [Copied: ")) << run.Output();
}

TEST(TerminalRun, AnErrorSaysWhatFailedAndTheSystemsReasonWhileTheLogKeepsItsLine) {
    JobWorld world;
    const std::string missing = world.Path("gone");
    world.WriteJob("daily.xml", E2E::PlainBackup(world, missing));
    ProgramRun run("cwjob", {"daily.xml"});
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(run.Error(), "cwjob: Unable to open source: " + missing + ": No such file or directory\n"
                           "cwjob: No Files Selected\n");
    EXPECT_EQ(run.Output(), "Backup Failed\n");
    const int error = world.LogLine("cairnstow.log", ",daily,BACKUP ERROR(987): Error: ");
    ASSERT_GE(error, 0) << world.LogText("cairnstow.log");
    EXPECT_NE(world.Log("cairnstow.log")[error].find("Unable to open source: " + missing + ", No such file or directory[MTID:"),
              std::string::npos)
        << world.Log("cairnstow.log")[error];
}

namespace {

// The polite stops a person gives a run on a terminal: Ctrl-C typed there,
// and the terminal closed (its SIGHUP).
struct TerminalStopCase {
    const char* name;
    void (*stop)(ProgramRun& run);
};
void PrintTo(const TerminalStopCase& item, std::ostream* out) { *out << item.name; }

class TerminalStop : public ::testing::TestWithParam<TerminalStopCase> {};

}  // namespace

TEST_P(TerminalStop, StopsTheRunThroughItsStopPathAndRemovesTheTemporaryArchive) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/big.bin", 8 << 20, 1);
    JobText job = E2E::ArchiveBackup(world, source);
    E2E::PauseBeforeTheFirstFile(world, job, "daily");
    world.WriteJob("daily.xml", job);
    ProgramRun run("cwjob", {"daily.xml"}, ProgramRun::ErrorTo::Terminal, kColumns);
    // Held before its first file, its archive begun beside the final name.
    const bool paused = E2E::WaitUntil([&] {
        return world.StatusValue("daily.status", "CurrentTask") == "Copying Files" &&
               !fs::exists(world.JobDir() + "/daily.action");
    });
    bool begun = false;
    for (const auto& entry : fs::directory_iterator(world.Path("out"))) begun |= entry.path().filename() != "backup.cwa";
    GetParam().stop(run);
    const int status = run.Wait();
    ASSERT_TRUE(paused) << world.LogText("cairnstow.log");
    EXPECT_TRUE(begun) << "the temporary archive was there before the stop";
    EXPECT_EQ(status, 1) << run.Error();
    EXPECT_EQ(run.Output(), "Backup Failed\n");
    EXPECT_GE(world.LogLine("cairnstow.log", "WARNING(550): Job Cancelled by User"), 0) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(366): Backup Failed"), 0) << world.LogText("cairnstow.log");
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(world.Path("out"))) left.push_back(entry.path().filename());
    EXPECT_TRUE(left.empty()) << "left in the target: " << left.front();
}

INSTANTIATE_TEST_SUITE_P(
    Stops, TerminalStop,
    ::testing::Values(TerminalStopCase{"CtrlC", [](ProgramRun& run) { run.Type("\x03"); }},
                      TerminalStopCase{"TerminalClosed", [](ProgramRun& run) { ::kill(run.Pid(), SIGHUP); }}),
    [](const ::testing::TestParamInfo<TerminalStopCase>& info) { return std::string(info.param.name); });

TEST(TerminalRun, AWatchdogEndIsNamedOnTheTerminalAndInTheLog) {
    JobWorld world;
    std::ofstream(world.DataDir() + "/cairnstow.ini", std::ios::app) << "job/timeout=2\r\n";
    E2E::WriteSampleFile(world.Path("src/a.txt"), 1000, 1);
    JobText job = E2E::PlainBackup(world, world.Path("src"));
    job.Set("Settings/Actions/ExecBeforeBackup", "::wait;10;");
    world.WriteJob("daily.xml", job);
    ProgramRun run("cwjob", {"daily.xml"});
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_NE(run.Error().find("cwjob: Backup Process Timed Out\n"), std::string::npos) << run.Error();
    EXPECT_EQ(run.Output(), "Backup Failed\n");
    const int error = world.LogLine("cairnstow.log", ",daily,BACKUP ERROR(987): Error: Backup Process Timed Out");
    EXPECT_GE(error, 0) << world.LogText("cairnstow.log");
    EXPECT_GT(world.LogLine("cairnstow.log", ",daily,BACKUP STATUS(366): Backup Failed"), error)
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "_ Session "), 0);
    EXPECT_EQ(world.StatusValue("daily.status", "CurrentTask"), "Failed");
}

// What a run did not do is named where the person looks: here each file
// that a verify run found differing from its copy, or missing from the
// target.
TEST(TerminalRun, EveryVerifyDifferenceIsNamedOnStandardError) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/changed.txt", 1000, 1);
    E2E::WriteSampleFile(source + "/kept.txt", 1000, 2);
    E2E::WriteSampleFile(source + "/lost.txt", 1000, 3);
    world.WriteJob("daily.xml", E2E::PlainBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    E2E::WriteSampleFile(source + "/changed.txt", 1000, 4);
    fs::remove(world.Path("out") + source + "/lost.txt");

    ProgramRun run("cwjob", {"daily.xml", "-c5"});
    EXPECT_EQ(run.Wait(), 1) << run.Error();
    const std::string error = run.Error();
    EXPECT_NE(error.find("cwjob: Different Data: " + source + "/changed.txt\n"), std::string::npos) << error;
    EXPECT_NE(error.find(source + "/lost.txt"), std::string::npos) << error;
    EXPECT_EQ(error.find("kept.txt"), std::string::npos) << error;
    EXPECT_EQ(run.Output(), "Verify Failed\n");
}

TEST(TerminalRun, ABackupsVerifyRunEndsBeforeItWithItsLastLineAfterTheBackups) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    JobText job = E2E::PlainBackup(world, source);
    job.Set("Settings/Backup/VerifyType", "Fast");
    world.WriteJob("daily.xml", job);
    ProgramRun run("cwjob", {"daily.xml"});
    EXPECT_EQ(run.Wait(), 0) << run.Error();
    EXPECT_TRUE(world.WaitForJobsToEnd(0)) << "the verify run has ended too";
    const std::string output = run.Output();
    EXPECT_TRUE(StartsWith(output, "Backup Completed [Copied: ")) << output;
    EXPECT_NE(output.find("\nVerify Completed [Time: "), std::string::npos) << output;
    EXPECT_EQ(run.Error(), "");
}
