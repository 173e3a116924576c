// A backup run again when its sources hold nothing any more (the folder
// emptied, or gone as an unmounted drive's is): the run fails, naming the
// sources, and the backup the earlier run left stays byte for byte, for an
// archive, an archive split into volumes and a plain copy alike.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

enum class Target { Archive, SplitArchive, PlainCopy };
enum class Source { Emptied, Gone };

struct EmptyCase {
    const char* name;
    Target target;
    Source source;
};

void PrintTo(const EmptyCase& c, std::ostream* out) { *out << c.name; }

// Every file below folder with its bytes, by its path below folder.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = CoreTest::ReadFile(entry.path().string());
    return files;
}

JobText BackupJob(const JobWorld& world, Target target, const std::string& source) {
    JobText job = target == Target::PlainCopy ? E2E::PlainBackup(world, source) : E2E::ArchiveBackup(world, source);
    if (target == Target::SplitArchive) {
        job.Set("Targets/001/Size", "6MB");
        job.Set("Settings/Compression/CompressionLevel", "None");
    }
    return job;
}

class EmptySource : public ::testing::TestWithParam<EmptyCase> {};

}  // namespace

TEST_P(EmptySource, FailsNamingItAndLeavesTheEarlierBackupAsItWas) {
    JobWorld world;
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    E2E::WriteSampleFile(source + "/sub/b.bin", GetParam().target == Target::SplitArchive ? 3 << 20 : 70000, 2);
    world.WriteJob("daily.xml", BackupJob(world, GetParam().target, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}, 120000), 0) << world.LogText("cairnstow.log");
    const std::map<std::string, std::string> backup = FilesBelow(world.Path("out"));
    if (GetParam().target == Target::SplitArchive) {
        ASSERT_TRUE(fs::exists(world.Path("out/backup-part002.cwa"))) << "the backup spans volumes";
    }
    const std::string job = world.JobFile("daily.xml");

    if (GetParam().source == Source::Gone) {
        fs::remove_all(source);
    } else {
        for (const auto& entry : fs::directory_iterator(source)) fs::remove_all(entry.path());
    }
    const int before = static_cast<int>(world.Log("cairnstow.log").size());
    std::string output;
    EXPECT_EQ(world.RunJob({"daily.xml"}, output, 120000), 1) << world.LogText("cairnstow.log");

    const std::string named = "No file to back up in file://" + source + " (empty or missing)";
    const int error = world.LogLine("cairnstow.log", "BACKUP ERROR(987): Error: ", before);
    ASSERT_GE(world.LogLine("cairnstow.log", named, before), 0) << world.LogText("cairnstow.log");
    EXPECT_GE(error, 0);
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(366): Backup Failed", before), 0);
    EXPECT_NE(output.find("cwjob: " + named), std::string::npos) << output;
    EXPECT_EQ(FilesBelow(world.Path("out")), backup) << "the earlier backup stays byte for byte, and nothing beside it";
    EXPECT_EQ(world.JobFile("daily.xml"), job) << "no LastRun";
}

INSTANTIATE_TEST_SUITE_P(
    EveryTarget, EmptySource,
    ::testing::Values(EmptyCase{"ArchiveOfAnEmptiedFolder", Target::Archive, Source::Emptied},
                      EmptyCase{"SplitArchiveOfAnEmptiedFolder", Target::SplitArchive, Source::Emptied},
                      EmptyCase{"PlainCopyOfAnEmptiedFolder", Target::PlainCopy, Source::Emptied},
                      EmptyCase{"ArchiveOfAFolderGone", Target::Archive, Source::Gone},
                      EmptyCase{"PlainCopyOfAFolderGone", Target::PlainCopy, Source::Gone}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });
