// What `cmake --install` puts under a prefix: the program folder without the
// test-only files, and the programs linked into bin/ so that they run from
// there.
#include "Platform/ProcessLauncher.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

TEST(InstallLayout, CopiesTheProgramFolderWithoutTestFilesAndLinksThePrograms) {
    CoreTest::TempFolder prefix;
    ASSERT_EQ(Core::Platform::RunAndWait({"cmake", "--install", CW_BINARY_DIR, "--prefix", prefix.Path()}), 0);
    const std::string folder = prefix / "lib/cairnstow/";

    for (const char* shipped : {"cwmain", "cwjob", "libbaselib.so", "libsetupaid.so", "UI/PJobRunner.so",
                                "File/PLocalFS.so", "File/PArchive.so", "cairnstow.ini", "sources.xml",
                                "DefaultJobs/_default.xml", "DefaultActionTemplates"})
        EXPECT_TRUE(Exists(folder + shipped)) << shipped;
    for (const char* testOnly : {"cwfs", "File/PMemFS.so", "File/storage_fake.so", "tests", "testplugins",
                                 "cwmain_tests", "backuptest"})
        EXPECT_FALSE(Exists(folder + testOnly)) << testOnly;
    for (const char* program : {"cwmain", "cwjob"}) {
        const std::string link = prefix / "bin/" + program;
        ASSERT_TRUE(fs::is_symlink(link)) << program;
        EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/cairnstow") / program);
        EXPECT_EQ(Core::Platform::RunAndWait({link, "--test"}), 0) << program;
    }
}

}  // namespace
