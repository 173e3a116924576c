// A restore to the original location meets symbolic links put where the
// backup found a folder or a file: from the backed-up location down, and
// from the first folder on the way that others can change (here a shared
// folder), it writes through none of them (the link is passed over with a
// warning), so that a restore run as root cannot be steered onto other
// files.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// Where the link takes the place of what was backed up, below
// shared/victim/src.
struct LinkCase {
    const char* name;
    const char* replaced;  // "src/a", "src/two.txt", "src" or "": becomes a link
    const char* pointsTo;  // below the world: "outside" or "secret.txt"
    const char* stillRestored;  // a file below victim that comes back, or ""
};

struct BackupKind {
    const char* name;
    bool archive;
};

class OriginalRestoreLinks : public ::testing::TestWithParam<std::tuple<BackupKind, LinkCase>> {};

}  // namespace

TEST_P(OriginalRestoreLinks, AreNeverWrittenThrough) {
    const auto& [kind, link] = GetParam();
    JobWorld world;
    // Anybody may change the shared folder's entries.
    fs::create_directories(world.Path("shared"));
    fs::permissions(world.Path("shared"), fs::perms::all);
    const std::string victim = world.Path("shared/victim");
    E2E::WriteSampleFile(victim + "/src/a/one.txt", 1000, 1);
    E2E::WriteSampleFile(victim + "/src/two.txt", 2000, 2);
    const std::string source = victim + "/src";
    world.WriteJob("daily.xml", kind.archive ? E2E::ArchiveBackup(world, source) : E2E::PlainBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    const std::string url = kind.archive ? "cwa://" + world.Path("out/backup.cwa") : "file://" + world.Path("out");

    fs::create_directories(world.Path("outside"));
    CoreTest::WriteFile(world.Path("secret.txt"), "secret\n");
    fs::permissions(world.Path("secret.txt"), fs::perms::owner_read | fs::perms::owner_write);
    const std::string replaced = *link.replaced ? victim + "/" + link.replaced : victim;
    fs::remove_all(replaced);
    fs::create_symlink(world.Path(link.pointsTo), replaced);

    JobText restore = E2E::RestoreFrom(world, url, "Original Location", "_restore");
    restore.Set("Targets/001/Replace", "All");
    if (kind.archive) restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    world.WriteJob("_restore.xml", restore);
    EXPECT_EQ(world.RunJob({"_restore.xml"}), 2) << world.LogText("cairnstow.log");

    EXPECT_GE(world.LogLine("cairnstow.log", "Symbolic link in the way: " + replaced), 0)
        << world.LogText("cairnstow.log");
    EXPECT_TRUE(fs::is_empty(world.Path("outside"))) << fs::directory_iterator(world.Path("outside"))->path();
    EXPECT_EQ(CoreTest::ReadFile(world.Path("secret.txt")), "secret\n");
    EXPECT_TRUE(fs::is_symlink(replaced)) << "the link itself stays";
    if (*link.stillRestored) {
        const std::string restored = victim + "/" + link.stillRestored;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(restored))) << restored;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, OriginalRestoreLinks,
    ::testing::Combine(::testing::Values(BackupKind{"Archive", true}, BackupKind{"PlainFolder", false}),
                       ::testing::Values(LinkCase{"FolderBelowTheLocation", "src/a", "outside", "src/two.txt"},
                                         LinkCase{"FileBelowTheLocation", "src/two.txt", "secret.txt", "src/a/one.txt"},
                                         LinkCase{"TheLocationItself", "src", "outside", ""},
                                         LinkCase{"TheFolderAboveTheLocation", "", "outside", ""})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });
