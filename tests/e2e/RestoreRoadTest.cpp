// The roads of a restore through the staged job program, from an empty
// world: every form of "From" that the restore page, the README's main job
// and the scripts write, and a "From" that names no backup.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

constexpr char kReservedFolder[] = "cw20_a9f8002ac1372211";

// Whether some line of cairnstow.log at or after from holds part.
bool Logged(const JobWorld& world, const std::string& part, int from = 0) {
    return world.LogLine("cairnstow.log", part, from) >= 0;
}

int LogLength(const JobWorld& world) { return static_cast<int>(world.Log("cairnstow.log").size()); }

int CountLogged(const JobWorld& world, const std::string& part, int from) {
    int count = 0;
    for (int line = world.LogLine("cairnstow.log", part, from); line >= 0;
         line = world.LogLine("cairnstow.log", part, line + 1))
        ++count;
    return count;
}

// A small source of the encrypted archive backup (E2E::ArchiveBackup) in
// the world's "out/backup.cwa", and a copy of it as it was.
struct ArchiveOfASource {
    explicit ArchiveOfASource(JobWorld& world) : source(world.Path("src")), archive(world.Path("out/backup.cwa")) {
        E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
        E2E::WriteSampleFile(source + "/sub dir/b.bin", 200000, 2);
        fs::copy(source, world.Path("pristine"), fs::copy_options::recursive);
        world.WriteJob("daily.xml", E2E::ArchiveBackup(world, source));
        EXPECT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    }
    std::string source;
    std::string archive;
};

// A restore of the whole archive into the world's "rest", with from as
// "From" and the sources as the README's main job writes them.
JobText WholeArchiveRestore(const JobWorld& world, const std::string& archive, const std::string& from) {
    JobText restore("_restore");
    restore.Set("From", from);
    restore.Include("cwa://" + archive);
    restore.Set("Targets/001/Location", "file://" + world.Path("rest"));
    restore.Set("Targets/001/TargetType", "Alternate Location");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    return restore;
}

}  // namespace

// Each form names the archive file, or (the last) a place that holds no
// backup: the restore then reads the backup's own files in the archive its
// sources lie in.
TEST(RestoreFrom, EveryFormThatNamesTheArchiveOrNothingThereRestoresIt) {
    JobWorld world;
    const ArchiveOfASource backup(world);
    const std::string forms[] = {
        "cwa://" + backup.archive,         // the restore page
        "file://" + backup.archive,        // the README's main job
        "cwa://file://" + backup.archive,  // the archive file system on the local file
        backup.archive,                    // a plain path
        "file://" + world.Path("nowhere"),
    };
    for (const std::string& from : forms) {
        SCOPED_TRACE(from);
        fs::remove_all(world.Path("rest"));
        const int before = LogLength(world);
        world.WriteJob("_restore.xml", WholeArchiveRestore(world, backup.archive, from));
        EXPECT_EQ(world.RunJob({"_restore.xml"}), 0) << world.LogText("cairnstow.log");
        EXPECT_TRUE(Logged(world, "RESTORE STATUS(282): Restore Completed", before)) << world.LogText("cairnstow.log");
        EXPECT_FALSE(Logged(world, "WARNING(", before)) << world.LogText("cairnstow.log");
        std::string why;
        EXPECT_TRUE(E2E::SameTree(world.Path("pristine"), world.Path("rest") + backup.source, why)) << why;
        EXPECT_FALSE(fs::exists(world.Path("rest") + "/" + kReservedFolder));
    }
}

TEST(RestoreFrom, AFromThatNamesNoBackupFailsAtTheStartWithOneErrorNamingIt) {
    JobWorld world;
    const ArchiveOfASource backup(world);
    for (const std::string& from : {std::string(""), "cwa://" + world.Path("out")}) {
        SCOPED_TRACE("From: '" + from + "'");
        const int before = LogLength(world);
        world.WriteJob("_restore.xml", WholeArchiveRestore(world, backup.archive, from));
        EXPECT_EQ(world.RunJob({"_restore.xml"}), 1);
        EXPECT_EQ(CountLogged(world, "ERROR(", before), 1) << world.LogText("cairnstow.log");
        EXPECT_TRUE(Logged(world, "From names no backup: '" + from + "'", before)) << world.LogText("cairnstow.log");
        EXPECT_TRUE(Logged(world, "RESTORE STATUS(382): Restore Failed", before)) << world.LogText("cairnstow.log");
        EXPECT_FALSE(fs::exists(world.Path("rest")));
    }
}
