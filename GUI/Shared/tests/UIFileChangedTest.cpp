// The main log's change check: per key and path, exact file name.
#include "JobTestSupport.h"
#include "TempFolder.h"
#include "UIFileChanged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace {

// Gives path the last-write time seconds after the epoch.
void SetWriteTime(const std::string& path, long seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST(UIFileChanged, TrueOnceAfterEachWritePerKey) {
    CoreTest::TempFolder folder;
    const std::string log = folder / "cairnstow.log";
    CoreTest::WriteFile(log, "one\r\n");
    SetWriteTime(log, 1000000);
    EXPECT_TRUE(FileChanged(log.c_str(), "a/job_status"));
    EXPECT_FALSE(FileChanged(log.c_str(), "a/job_status"));
    EXPECT_TRUE(FileChanged(log.c_str(), "b/job_status"));
    SetWriteTime(log, 1000001);
    EXPECT_TRUE(FileChanged(log.c_str(), "a/job_status"));
    EXPECT_FALSE(FileChanged(log.c_str(), "a/job_status"));
    EXPECT_TRUE(FileChanged(log.c_str(), "b/job_status"));
}

TEST(UIFileChanged, AFolderWithoutTheLogAlwaysCountsAsChanged) {
    CoreTest::TempFolder folder;
    CoreTest::WriteFile(folder / "Cairnstow.log", "other case\r\n");
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(FileChanged((folder / "cairnstow.log").c_str(), "c/job_status"));
    // The name looked for is the log's whatever path names.
    CoreTest::WriteFile(folder / "cairnstow.log", "");
    EXPECT_TRUE(FileChanged((folder / "other.log").c_str(), "c/job_status"));
    EXPECT_FALSE(FileChanged((folder / "other.log").c_str(), "c/job_status"));
}
