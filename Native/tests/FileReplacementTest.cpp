// A replacement written beside a split file takes its place part by part:
// its parts go over the old ones, old parts it does not have go, and names
// that are no parts of either stay. A replacement a killed run left is
// removed by its form and its mark, and nothing else is.
#include "FileReplacement.h"
#include "IO/IFileSystem.h"
#include "NativeTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <map>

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

TEST(FileReplacement, OnlyMarkedReplacementsBesideTheirFileAreRemovedAsLeftBehind) {
    NativeTest::Scratch scratch;
    const auto mark = [&](const std::string& name) {
        return ::lsetxattr((scratch / name).c_str(), kReplacementMark, "1", 1, 0) == 0;
    };
    NativeTest::WriteFile(scratch / "a.txt", "the file");
    NativeTest::WriteFile(scratch / ".a.txt.Xy12Zw", "left by a killed run");
    if (!mark(".a.txt.Xy12Zw")) GTEST_SKIP() << "the scratch folder's file system keeps no user attributes";
    // name -> whether it goes
    const std::map<std::string, bool> cases = {
        {".a.txt.Xy12Zw", true},
        {".a.txt.backup", false},   // the same form, not marked: the user's own
        {".b.txt.Xy12Zw", false},   // marked, but no file b.txt beside it
        {".a.txt.Xy12Z", false},    // five letters
        {".a.txt.Xy-2Zw", false},   // not letters or digits
        {"a.txt.Xy12Zw", false},    // not hidden
    };
    for (const auto& [name, goes] : cases) {
        if (name != ".a.txt.Xy12Zw") NativeTest::WriteFile(scratch / name, "mine");
        if (name != ".a.txt.backup") {
            ASSERT_TRUE(mark(name)) << name;
        }
    }
    // A marked folder and a link to a marked file of the form: never entered, never followed.
    std::filesystem::create_directory(scratch / ".a.txt.Folder");
    ASSERT_TRUE(mark(".a.txt.Folder"));
    NativeTest::WriteFile(scratch / "target", "mine");
    ASSERT_TRUE(mark("target"));
    std::filesystem::create_symlink(scratch / "target", scratch / ".a.txt.Linked");

    const int folder = ::open(scratch.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    RemoveLeftReplacements(folder);
    ::close(folder);
    for (const auto& [name, goes] : cases) EXPECT_EQ(std::filesystem::exists(scratch / name), !goes) << name;
    EXPECT_TRUE(std::filesystem::is_directory(scratch / ".a.txt.Folder"));
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / ".a.txt.Linked"));
    EXPECT_EQ(CoreTest::ReadFile(scratch / "target"), "mine");
    EXPECT_EQ(CoreTest::ReadFile(scratch / "a.txt"), "the file");
}

// The temporaries of an archive that a killed run of this machine left go:
// marked with this machine, not locked. Everything else stays.
TEST(FileReplacement, OnlyTheUnheldTemporariesOfTheArchiveThisMachineMarkedAreRemoved) {
    NativeTest::Scratch scratch;
    const auto mark = [&](const std::string& name, const std::string& value) {
        return ::lsetxattr((scratch / name).c_str(), kReplacementMark, value.data(), value.size(), 0) == 0;
    };
    NativeTest::WriteFile(scratch / "b.cwa", "the archive");
    NativeTest::WriteFile(scratch / "b.cwa.Xy12Zw.new", "left by a killed run");
    if (!mark("b.cwa.Xy12Zw.new", ThisMachine()))
        GTEST_SKIP() << "the scratch folder's file system keeps no user attributes";
    // name -> whether it goes; every one but the unmarked is marked by this machine
    const std::map<std::string, bool> cases = {
        {"b.cwa.Xy12Zw.new", true},
        {"b.cwa.Xy12Zw.new.002", true},   // a part of one
        {"b.cwa.0a0a0a.new.017", true},   // a part whose first file is gone
        {"b.cwa.Qq00Rr.new", false},      // the same form, not marked: the user's own
        {"b.cwa.Xy12Z.new", false},       // five letters
        {"b.cwa.Xy-2Zw.new", false},      // not letters or digits
        {"c.cwa.Xy12Zw.new", false},      // another archive's
        {"b.cwa.Xy12Zw.new.02", false},   // no part number
        {"b.cwa.Xy12Zw.old", false},      // another suffix
        {"xb.cwa.Xy12Zw.new", false},     // a longer name
    };
    for (const auto& [name, goes] : cases) {
        NativeTest::WriteFile(scratch / name, "mine");
        if (name != "b.cwa.Qq00Rr.new") {
            ASSERT_TRUE(mark(name, ThisMachine())) << name;
        }
    }
    // Another machine's, which its own locks may hide from this one.
    NativeTest::WriteFile(scratch / "b.cwa.OtHeR1.new", "another machine's");
    ASSERT_TRUE(mark("b.cwa.OtHeR1.new", "another-machine"));
    // One a live run holds.
    NativeTest::WriteFile(scratch / "b.cwa.Held00.new", "being written");
    ASSERT_TRUE(mark("b.cwa.Held00.new", ThisMachine()));
    const int held = ::open((scratch / "b.cwa.Held00.new").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // A marked folder and a link to a marked file, both of the form: never entered, never followed.
    std::filesystem::create_directory(scratch / "b.cwa.Folder.new");
    ASSERT_TRUE(mark("b.cwa.Folder.new", ThisMachine()));
    NativeTest::WriteFile(scratch / "target", "mine");
    ASSERT_TRUE(mark("target", ThisMachine()));
    std::filesystem::create_symlink(scratch / "target", scratch / "b.cwa.Linked.new");

    const int folder = ::open(scratch.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    RemoveLeftArchiveTemporaries(folder, "b.cwa");
    ::close(folder);
    ::close(held);
    for (const auto& [name, goes] : cases) EXPECT_EQ(std::filesystem::exists(scratch / name), !goes) << name;
    EXPECT_EQ(CoreTest::ReadFile(scratch / "b.cwa.OtHeR1.new"), "another machine's");
    EXPECT_EQ(CoreTest::ReadFile(scratch / "b.cwa.Held00.new"), "being written");
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "b.cwa.Folder.new"));
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "b.cwa.Linked.new"));
    EXPECT_EQ(CoreTest::ReadFile(scratch / "target"), "mine");
    EXPECT_EQ(CoreTest::ReadFile(scratch / "b.cwa"), "the archive");
}

}  // namespace
