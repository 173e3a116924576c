// Restores to the original location through the staged job program, from
// an encrypted archive and from a plain-folder backup: a folder chosen
// inside the backup as the restore page's tree selects it, the whole backup,
// and an empty one; what comes back, the warnings and the "Files:" figure.
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// The kinds of backup a restore reads.
struct BackupKind {
    const char* name;
    bool archive;
};

void PrintTo(const BackupKind& kind, std::ostream* out) { *out << kind.name; }

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    for (const auto& part : fs::path(path))
        if (part != "/") parts.push_back(part.string());
    return parts;
}

class OriginalRestore : public ::testing::TestWithParam<BackupKind> {
protected:
    // Backs source up as the kind says; answers the backup's URL as the
    // restore page writes it into "From".
    std::string BackUp(const std::string& source) {
        world.WriteJob("daily.xml", GetParam().archive ? E2E::ArchiveBackup(world, source) : E2E::PlainBackup(world, source));
        EXPECT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
        return GetParam().archive ? "cwa://" + world.Path("out/backup.cwa") : "file://" + world.Path("out");
    }

    // A restore job to the original location of the entry at original
    // (a path that was backed up) inside the backup at url, the tree's
    // levels from the backup down to it.
    JobText RestoreOf(const std::string& url, const std::string& original) {
        JobText restore("_restore");
        restore.Set("From", url);
        restore.Set("Targets/001/TargetType", "Original Location");
        if (GetParam().archive) restore.Set("Settings/Security/Password", E2E::kArchivePassword);
        // Below the backup's node, an archive and a plain folder alike hold
        // each backed-up place by its own path.
        std::vector<std::string> levels{url};
        for (const std::string& part : Components(original)) levels.push_back(part);
        restore.IncludeLevels(levels);
        return restore;
    }

    // Runs the restore job; answers its exit status.
    int Restore(const JobText& restore) {
        world.WriteJob("_restore.xml", restore);
        return world.RunJob({"_restore.xml"});
    }

    JobWorld world;
};

// Whether some line of cairnstow.log holds part.
bool Logged(const JobWorld& world, const std::string& part) { return world.LogLine("cairnstow.log", part) >= 0; }

}  // namespace

TEST_P(OriginalRestore, AFolderChosenInsideTheBackupComesBackAloneAndWhole) {
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 1000, 1);
    E2E::WriteSampleFile(source + "/sub dir/b.bin", 200000, 2);
    E2E::WriteSampleFile(source + "/sub dir/deeper/c.txt", 10, 3);
    fs::copy(source, world.Path("pristine"), fs::copy_options::recursive);
    const std::string url = BackUp(source);
    fs::remove_all(source);

    EXPECT_EQ(Restore(RestoreOf(url, source + "/sub dir")), 0) << world.LogText("cairnstow.log");
    EXPECT_TRUE(Logged(world, "RESTORE STATUS(282): Restore Completed")) << world.LogText("cairnstow.log");
    EXPECT_FALSE(Logged(world, "WARNING(")) << world.LogText("cairnstow.log");
    EXPECT_TRUE(Logged(world, "  Files: 2  Time: ")) << world.LogText("cairnstow.log");
    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("pristine/sub dir"), source + "/sub dir", why)) << why;
    EXPECT_FALSE(fs::exists(source + "/a.txt")) << "only the chosen folder";
}

TEST_P(OriginalRestore, TheWholeBackupComesBackWithoutAWordOnItsOwnFiles) {
    const std::string source = world.Path("src");
    for (const char* file : {"a.txt", "b.txt", "sub/c.txt", "sub/d.txt", "sub/deeper/e.txt", "f.txt"})
        E2E::WriteSampleFile(source + "/" + file, 3000, 4);
    fs::copy(source, world.Path("pristine"), fs::copy_options::recursive);
    const std::string url = BackUp(source);
    fs::remove_all(source);

    JobText restore = E2E::RestoreFrom(world, url, "Original Location", "_restore");
    if (GetParam().archive) restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    EXPECT_EQ(Restore(restore), 0) << world.LogText("cairnstow.log");
    EXPECT_FALSE(Logged(world, "WARNING(")) << world.LogText("cairnstow.log");
    EXPECT_TRUE(Logged(world, "  Files: 6  Time: ")) << world.LogText("cairnstow.log");
    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("pristine"), source, why)) << why;
    EXPECT_FALSE(fs::exists("/cw20_a9f8002ac1372211"));
}

TEST_P(OriginalRestore, AnEmptyBackupRestoresNoFileAndSaysSo) {
    const std::string source = world.Path("src");
    fs::create_directories(source);
    world.WriteJob("daily.xml", GetParam().archive ? E2E::ArchiveBackup(world, source) : E2E::PlainBackup(world, source));
    ASSERT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    const std::string url = GetParam().archive ? "cwa://" + world.Path("out/backup.cwa") : "file://" + world.Path("out");

    JobText restore = E2E::RestoreFrom(world, url, "Alternate Location", "_restore");
    if (GetParam().archive) restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    const int lines = static_cast<int>(world.Log("cairnstow.log").size());
    EXPECT_EQ(Restore(restore), 0) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "RESTORE WARNING(572): No Files Selected", lines), 0)
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "  Files: 0  Time: ", lines), 0) << world.LogText("cairnstow.log");
}

INSTANTIATE_TEST_SUITE_P(FromEitherBackup, OriginalRestore,
                         ::testing::Values(BackupKind{"EncryptedArchive", true}, BackupKind{"PlainFolder", false}),
                         [](const ::testing::TestParamInfo<BackupKind>& info) { return std::string(info.param.name); });
