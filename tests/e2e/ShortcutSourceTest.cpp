// A job whose source is a place of the Shortcuts tree ("link://Shortcuts/
// Personal/Documents"): it backs up the folder that place names for the
// account that runs the job (root's own home as well), and a place that
// names nothing to list is a WARNING that names it, never a silent
// "Files: 0".
#include "JobWorld.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

// The files below folder whose name is name.
int FilesNamed(const std::string& folder, const std::string& name) {
    int found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() == name) ++found;
    return found;
}

}  // namespace

TEST(ShortcutSource, APersonalPlaceIsTheRunningAccountsOwnFolder) {
    JobWorld world;
    E2E::WriteSampleFile(world.Path("home/Documents/letter.txt"), 300, 1);
    E2E::WriteSampleFile(world.Path("home/Documents/old/note.txt"), 300, 2);
    world.WriteJob("daily.xml", E2E::PlainBackup(world, "link://Shortcuts/Personal/Documents"));
    EXPECT_EQ(world.RunJob({"daily.xml"}), 0) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(266): Backup Completed [Copied: 1 KB  Files: 2  Time: "), 0)
        << world.LogText("cairnstow.log");
    EXPECT_EQ(FilesNamed(world.Path("out"), "letter.txt"), 1);
    EXPECT_EQ(FilesNamed(world.Path("out"), "note.txt"), 1);
}

TEST(ShortcutSource, APlaceThatListsNothingIsAWarningNamingIt) {
    JobWorld world;
    E2E::WriteSampleFile(world.Path("src/a.txt"), 300, 1);
    // The account's documents folder is said to be one that is not there.
    std::ofstream(world.Path("home/.config/user-dirs.dirs"))
        << "XDG_DOCUMENTS_DIR=\"" << world.Path("nowhere/Documents") << "\"\n";
    JobText job = E2E::PlainBackup(world, world.Path("src"));
    job.Include("link://Shortcuts/Personal/Documents");
    world.WriteJob("daily.xml", job);
    EXPECT_EQ(world.RunJob({"daily.xml"}), 2) << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "BACKUP WARNING(500): Source lists nothing: link://Shortcuts/Personal/Documents"), 0)
        << world.LogText("cairnstow.log");
    EXPECT_GE(world.LogLine("cairnstow.log", "STATUS(266): Backup Completed [Copied: 1 KB  Files: 1  Time: "), 0)
        << world.LogText("cairnstow.log");
}
