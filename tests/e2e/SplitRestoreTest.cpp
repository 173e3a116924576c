// A restore from one volume of a backup split over several: a file whose
// copy runs on into a volume that is not there never comes back cut under
// its name, the restore names it and does not end as a clean one; the
// volumes restored in turn still give back every file whole.
#include "JobWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

TEST(SplitRestore, TheFirstVolumeAloneNamesTheFileThatRunsOnAndLeavesNoCutFile) {
    JobWorld world;
    const std::string source = E2E::SpanningSource(world);
    world.WriteJob("daily.xml", E2E::SplitBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}, 120000), 0) << world.LogText("cairnstow.log");
    std::vector<std::string> later;
    for (const std::string& volume : E2E::Volumes(world))
        if (volume != world.Path("out/backup.cwa")) later.push_back(fs::path(volume).filename().string());
    ASSERT_FALSE(later.empty()) << "the backup spans volumes";

    // The later volumes are elsewhere (another disc, a stick not plugged in).
    fs::create_directories(world.Path("away"));
    for (const std::string& name : later) fs::rename(world.Path("out/" + name), world.Path("away/" + name));
    const std::string first = "cwa://" + world.Path("out/backup.cwa");
    world.WriteJob("_restore_daily.xml", E2E::RestoreFrom(world, first, "Alternate Location"));
    const int from = static_cast<int>(world.Log("cairnstow.log").size());
    EXPECT_EQ(world.RunJob({"_restore_daily.xml"}), 2) << world.LogText("cairnstow.log");
    const std::string restored = world.Path("rest") + source;
    EXPECT_FALSE(fs::exists(restored + "/big.bin"))
        << "a cut file under its name: " << fs::file_size(restored + "/big.bin") << " of " << (3 << 20) << " bytes";
    // Archive entries keep no leading "/".
    const int named = world.LogLine("cairnstow.log", source.substr(1) + "/big.bin: it runs on into volume 2", from);
    ASSERT_GE(named, 0) << world.LogText("cairnstow.log");
    EXPECT_NE(world.Log("cairnstow.log")[named].find("WARNING(500): File not restored: "), std::string::npos)
        << world.Log("cairnstow.log")[named];

    // With every volume beside it, each restored in turn, the file comes whole.
    for (const std::string& name : later) fs::rename(world.Path("away/" + name), world.Path("out/" + name));
    fs::remove_all(world.Path("rest"));
    const std::vector<std::string> volumes = E2E::Volumes(world);
    for (size_t n = 0; n < volumes.size(); ++n) {
        JobText restore = E2E::RestoreFrom(world, "cwa://" + volumes[n], "Alternate Location");
        restore.Set("Targets/001/Replace", "All");
        world.WriteJob("_restore_daily.xml", restore);
        ASSERT_EQ(world.RunJob({"_restore_daily.xml"}), 0) << n << world.LogText("cairnstow.log");
    }
    std::string why;
    EXPECT_TRUE(E2E::SameTree(source, restored, why)) << why;
}
