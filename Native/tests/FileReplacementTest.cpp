// A replacement written beside a split file takes its place part by part:
// its parts go over the old ones, old parts it does not have go, and names
// that are no parts of either stay.
#include "FileReplacement.h"
#include "IO/IFileSystem.h"
#include "NativeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FileReplacement, ThePartsOfTheNewFileReplaceThoseOfTheOld) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "t.cwa";
    const std::string replacement = path + Core::kReplacementSuffix;
    NativeTest::WriteFile(path, "old-1");
    NativeTest::WriteFile(path + ".002", "old-2");
    NativeTest::WriteFile(path + ".004", "old-4");
    NativeTest::WriteFile(path + ".02", "other");
    NativeTest::WriteFile(replacement, "new-1");
    NativeTest::WriteFile(replacement + ".002", "new-2");
    NativeTest::WriteFile(replacement + ".003", "new-3");

    ASSERT_TRUE(PutReplacementInPlace(Core::MString(path.c_str())));
    EXPECT_EQ(CoreTest::ReadFile(path), "new-1");
    EXPECT_EQ(CoreTest::ReadFile(path + ".002"), "new-2");
    EXPECT_EQ(CoreTest::ReadFile(path + ".003"), "new-3");
    EXPECT_FALSE(std::filesystem::exists(path + ".004"));
    EXPECT_EQ(CoreTest::ReadFile(path + ".02"), "other");
    EXPECT_FALSE(std::filesystem::exists(replacement));
    EXPECT_FALSE(std::filesystem::exists(replacement + ".002"));
}

}  // namespace
