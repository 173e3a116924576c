/*
 * Checks two decisions behind emptying a temporary folder: whether the folder may be emptied at
 * all, and what goes when it is. The refusal cases build a small tree and read the answer as a
 * string, where empty means accepted and other text means refused. The deletion cases fill a
 * folder with read-only entries and links leading out of it, then look at the disk and the error
 * log. The last case holds the job lock, under which the folder must stay as it was.
 */
#include "FolderCleanup.h"

#include "ErrorLog.h"
#include "Platform/NamedLock.h"
#include "Platform/System.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using CoreTest::ReadFile;
using CoreTest::TempFolder;
using CoreTest::WriteFile;
using MainProgram::CleanupRefusal;

// A data folder with its job and log folders inside, beside a home folder.
class CleanupRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "home");
        fs::create_directories(root / "data/jobs");
        fs::create_directories(root / "data/temp");
        fs::create_directory_symlink(root / "home", root / "to-home");
    }
    std::string Refusal(const std::string& folder) {
        return CleanupRefusal(folder, {root / "data", root / "data/jobs", root / "data"});
    }
    TempFolder root;
    // Declared after root because its path is taken from root; it is also destroyed first, while
    // that folder still exists.
    CoreTest::ScopedEnvironment home{"HOME", (root / "home").c_str()};
};

TEST_F(CleanupRefusalTest, RefusesFoldersThatHoldWhatMustStay) {
    EXPECT_NE(Refusal("temp"), "") << "relative";
    EXPECT_NE(Refusal("/"), "");
    EXPECT_NE(Refusal(root / "home"), "");
    EXPECT_NE(Refusal(root / "to-home"), "") << "a link to the home folder";
    EXPECT_NE(Refusal(Core::Platform::ExecutableFolder()), "");
    EXPECT_NE(Refusal(root / "data"), "");
    EXPECT_NE(Refusal(root / "data/jobs/"), "");
    EXPECT_NE(Refusal(root.Path()), "") << "above the data folder";
}

TEST_F(CleanupRefusalTest, AcceptsAFolderOfItsOwn) {
    EXPECT_EQ(Refusal(root / "data/temp"), "");
    // data/jobs is protected and data/jobs2 is not, so a plain comparison of leading characters
    // would refuse this one.
    EXPECT_EQ(Refusal(root / "data/jobs2"), "") << "a name that only begins like a protected one";
    EXPECT_EQ(Refusal(root / "home/temp"), "");
}

class DeleteFolderContentsTest : public CoreTest::ErrorLogTest {
protected:
    void SetUp() override {
        fs::create_directories(temp / "sub/deeper");
        WriteFile((temp / "plain.txt").string(), "x");
        WriteFile((temp / "read-only.txt").string(), "x");
        ::chmod((temp / "read-only.txt").c_str(), 0400);
        // The file must be written before its folder loses write permission below. With mode 0500
        // on the folder, an ordinary user cannot remove the file until the folder is made writable
        // again.
        WriteFile((temp / "sub/deeper/file").string(), "x");
        ::chmod((temp / "sub/deeper").c_str(), 0500);
        WriteFile(outside / "kept.txt", "kept");
        fs::create_directory_symlink(outside.Path(), temp / "link-to-folder");
        fs::create_symlink(outside / "kept.txt", temp / "link-to-file");
    }
    TempFolder work;
    fs::path temp = work / "temp";
    TempFolder outside;
};

TEST_F(DeleteFolderContentsTest, EmptiesTheFolderButNothingALinkLeadsTo) {
    MainProgram::DeleteFolderContents(temp.string());

    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_EQ(ReadFile(outside / "kept.txt"), "kept");
    EXPECT_EQ(Log(), "");
}

TEST_F(DeleteFolderContentsTest, LeavesARefusedFolderAndSaysWhy) {
    // The protected folder lies inside temp, so emptying temp would take it along; the whole of
    // temp is refused, not just that part.
    MainProgram::EmptyTemporaryFolder(temp.string(), {(temp / "sub").string()});

    EXPECT_TRUE(fs::exists(temp / "plain.txt"));
    EXPECT_NE(Log().find("99282781,Delete refused for " + temp.string()), std::string::npos) << Log();
}

TEST_F(DeleteFolderContentsTest, WaitsWhileAJobRuns) {
    TempFolder locks;
    CoreTest::ScopedEnvironment lockFolder("CAIRNSTOW_LOCK_DIR", locks.Path().c_str());
    Core::Platform::NamedLock job("Global\\Cairnstow Job Process");
    ASSERT_TRUE(job.TryAcquire());

    // Nothing is protected here, so it is the held lock that keeps plain.txt; the same call
    // empties the folder after Release.
    MainProgram::EmptyTemporaryFolder(temp.string(), {});
    EXPECT_TRUE(fs::exists(temp / "plain.txt"));

    job.Release();
    MainProgram::EmptyTemporaryFolder(temp.string(), {});
    EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace
