// Job arguments and job files that a run refuses: a file outside the job
// folder, a pipe, a link, one too large to be a job. Each ends the run at
// once with exit 1 and says so on standard error, reading or writing nothing
// beside the refused file.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using E2E::JobWorld;

namespace {

uintmax_t LogBytes(const JobWorld& world) {
    uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(world.LogDir())) total += entry.file_size();
    return total;
}

// The length of the longest line of any log.
size_t LongestLogLine(const JobWorld& world) {
    size_t longest = 0;
    for (const auto& entry : fs::directory_iterator(world.LogDir()))
        for (const std::string& line : world.Log(entry.path().filename().string()))
            longest = std::max(longest, line.size());
    return longest;
}

}  // namespace

TEST(JobFileRefusal, AJobThatIsNotThereFailsOnTheTerminalToo) {
    JobWorld world;
    std::string output;
    EXPECT_EQ(world.RunJob({"no such job.xml"}, output), 1);
    EXPECT_NE(output.find("cwjob: Job Not Found: no such job.xml (no such file in the job folder " + world.JobDir() +
                          ")\n"),
              std::string::npos)
        << output;
}

// A job is named by its file name in the job folder: a path to a job file,
// there or elsewhere, is none, and the refusal says how to name it.
struct PathArgument {
    const char* name;
    std::string (*argument)(const JobWorld& world);
};

void PrintTo(const PathArgument& c, std::ostream* out) { *out << c.name; }

class JobFileRefusalOfPath : public testing::TestWithParam<PathArgument> {};

TEST_P(JobFileRefusalOfPath, IsNotAJobAndSaysWhatIs) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 100, 1);
    std::ofstream(world.Path("outside.xml"), std::ios::binary) << E2E::PlainBackup(world, source).Text();
    world.WriteJob("docs.xml", E2E::PlainBackup(world, source, "docs"));

    const std::string argument = GetParam().argument(world);
    std::string output;
    EXPECT_EQ(world.RunJob({argument}, output), 1);
    EXPECT_NE(output.find("cwjob: Job Not Found: " + argument + " (a job is named by its file name in the job folder " +
                          world.JobDir() + ", not by a path)\n"),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(world.Path("out")));
    EXPECT_FALSE(fs::exists(world.Path("outside.status")));
    EXPECT_FALSE(fs::exists(world.Path("outside.tmp")));
    EXPECT_FALSE(fs::exists(world.JobDir() + "/docs.status"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, JobFileRefusalOfPath,
    testing::Values(PathArgument{"Outside", [](const JobWorld&) { return std::string("../outside.xml"); }},
                    PathArgument{"DotSlash", [](const JobWorld&) { return std::string("./docs.xml"); }},
                    PathArgument{"Absolute", [](const JobWorld& world) { return world.JobDir() + "/docs.xml"; }}),
    [](const testing::TestParamInfo<PathArgument>& info) { return std::string(info.param.name); });

struct PlantedJob {
    const char* name;
    void (*plant)(const std::string& path);
};

class JobFileRefusalOfFile : public testing::TestWithParam<PlantedJob> {};

TEST_P(JobFileRefusalOfFile, EndsTheRunAtOnceWithoutCopyingIt) {
    JobWorld world;
    GetParam().plant(world.JobDir() + "/daily.xml");
    std::string output;
    EXPECT_EQ(world.RunJob({"daily.xml"}, output), 1) << world.LogText("cairnstow.log");
    EXPECT_NE(output.find("cwjob: "), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(world.JobDir() + "/daily.tmp"));
    EXPECT_LT(LogBytes(world), uintmax_t{1} << 20);
    EXPECT_LT(LongestLogLine(world), size_t{8192});
}

INSTANTIATE_TEST_SUITE_P(
    Planted, JobFileRefusalOfFile,
    testing::Values(PlantedJob{"Pipe", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }},
                    PlantedJob{"LinkToZeroes", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
                    PlantedJob{"HugeAttribute",
                               [](const std::string& path) {
                                   std::ofstream(path, std::ios::binary)
                                       << "<node name=\"daily\" value=\"" << std::string(20 << 20, 'x') << "\"/>\r\n";
                               }},
                    // 100,000 levels on one line of 2.2 MB, within the size a job may have.
                    PlantedJob{"NestedTooDeep",
                               [](const std::string& path) {
                                   std::string text;
                                   for (int level = 0; level < 100000; ++level) text += "<node name=\"n\">";
                                   for (int level = 0; level < 100000; ++level) text += "</node>";
                                   std::ofstream(path, std::ios::binary) << text;
                               }}),
    [](const testing::TestParamInfo<PlantedJob>& info) { return std::string(info.param.name); });

TEST(JobCommandLine, HelpPrintsTheFormsWithoutADisplay) {
    JobWorld world;
    std::string output;
    EXPECT_EQ(world.RunJob({"--help"}, output), 0) << output;
    EXPECT_NE(output.find("cwjob <job>.xml [-c<level>] [-r<schedule>]"), std::string::npos) << output;
    EXPECT_NE(output.find("cwmain --install"), std::string::npos) << output;
}
