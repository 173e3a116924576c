// A program folder whose File/ holds one library that cannot be loaded (a
// file left by a failed update, a plug-in built for another system): the
// other file systems still serve, so an archive backup through the staged
// job program completes, and the broken file is named in errors.log, once.
#include "JobWorld.h"

#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A program folder of its own in the world: the staged programs, libraries,
// data files and plug-ins linked in (no bytes copied), so that a file can be
// added to its File/ without touching the staged one.
std::string ProgramFolderCopy(const JobWorld& world) {
    const fs::path staged = Core::Platform::ExecutableFolder();
    const fs::path copy = world.Path("program");
    for (const char* folder : {"", "File", "UI"}) {
        fs::create_directories(copy / folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(staged / folder))
            if (entry.is_regular_file()) fs::create_hard_link(entry.path(), copy / folder / entry.path().filename());
    }
    return copy.string() + "/";
}

TEST(BrokenPlugin, AnArchiveBackupCompletesAndTheBrokenFileIsNamedOnce) {
    JobWorld world;
    const std::string program = ProgramFolderCopy(world);
    std::ofstream(program + "File/PBroken.so") << "not a library\n";
    E2E::WriteSampleFile(world.Path("src/a.txt"), 5000, 1);
    E2E::WriteSampleFile(world.Path("src/b/c.txt"), 7000, 2);
    world.WriteJob("daily.xml", E2E::ArchiveBackup(world, world.Path("src")));

    Core::Platform::StartOptions options;
    options.workingFolder = world.Root();
    options.outputFile = world.Path("output.txt");
    Core::Platform::ChildProcess run = Core::Platform::ChildProcess::Start({program + "cwjob", "daily.xml"}, options);
    ASSERT_TRUE(run.Started()) << run.StartError();
    ASSERT_TRUE(run.WaitFor(60000));
    const std::string output = CoreTest::ReadFile(options.outputFile);
    const std::string log = world.LogText("cairnstow.log");
    EXPECT_EQ(run.ExitCode(), 0) << output << log;
    EXPECT_NE(log.find("Backup Completed"), std::string::npos) << log;

    // The backup holds the files: a restore of it brings them back.
    JobText restore = E2E::RestoreFrom(world, "cwa://" + world.Path("out/backup.cwa"), "Alternate Location");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    world.WriteJob("_restore_daily.xml", restore);
    ASSERT_EQ(world.RunJob({"_restore_daily.xml"}), 0) << world.LogText("cairnstow.log");
    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("src"), world.Path("rest") + world.Path("src"), why)) << why;

    const std::string errors = world.LogText("errors.log");
    EXPECT_EQ(Count(errors, "Unable to load " + program + "File/PBroken.so"), 1) << errors;
}

}  // namespace
