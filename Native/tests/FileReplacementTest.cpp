// A replacement written beside a split file takes its place part by part:
// its parts go over the old ones, old parts it does not have go, and names
// that are no parts of either stay.
#include "FileReplacement.h"
#include "IO/IFileSystem.h"
#include "NativeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class FileReplacementNamed : public ::testing::TestWithParam<bool> {};

// Beside the file under its name with the replacement suffix, or under a
// name of one writer's own given through the file system's command.
TEST_P(FileReplacementNamed, ThePartsOfTheNewFileReplaceThoseOfTheOld) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "t.cwa";
    const std::string replacement = GetParam() ? path + ".aB3xYz" + Core::kReplacementSuffix : path + Core::kReplacementSuffix;
    NativeTest::WriteFile(path, "old-1");
    NativeTest::WriteFile(path + ".002", "old-2");
    NativeTest::WriteFile(path + ".004", "old-4");
    NativeTest::WriteFile(path + ".02", "other");
    NativeTest::WriteFile(replacement, "new-1");
    NativeTest::WriteFile(replacement + ".002", "new-2");
    NativeTest::WriteFile(replacement + ".003", "new-3");

    if (GetParam())
        ASSERT_TRUE(PutReplacementInPlace(Core::MString(path.c_str()), Core::MString(replacement.c_str())));
    else
        ASSERT_TRUE(PutReplacementInPlace(Core::MString(path.c_str())));
    EXPECT_EQ(CoreTest::ReadFile(path), "new-1");
    EXPECT_EQ(CoreTest::ReadFile(path + ".002"), "new-2");
    EXPECT_EQ(CoreTest::ReadFile(path + ".003"), "new-3");
    EXPECT_FALSE(std::filesystem::exists(path + ".004"));
    EXPECT_EQ(CoreTest::ReadFile(path + ".02"), "other");
    EXPECT_FALSE(std::filesystem::exists(replacement));
    EXPECT_FALSE(std::filesystem::exists(replacement + ".002"));

    // One dropped leaves the file and its parts as they are.
    NativeTest::WriteFile(replacement, "dropped-1");
    NativeTest::WriteFile(replacement + ".002", "dropped-2");
    if (GetParam())
        DiscardReplacement(Core::MString(path.c_str()), Core::MString(replacement.c_str()));
    else
        DiscardReplacement(Core::MString(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(replacement));
    EXPECT_FALSE(std::filesystem::exists(replacement + ".002"));
    EXPECT_EQ(CoreTest::ReadFile(path + ".002"), "new-2");
}

INSTANTIATE_TEST_SUITE_P(Names, FileReplacementNamed, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OfItsOwn" : "WithTheSuffix"; });

}  // namespace
