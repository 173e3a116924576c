// Archives in local files, reached through the file-system handler: opened
// by path, by a path into them, and split over numbered part files.
#include "fs/MFileSystemCWA.h"

#include "ArchiveTestSupport.h"
#include "TempFolder.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace ArchiveTest;

namespace {

class ArchiveLocalFileTest : public ::testing::Test {
protected:
    void SetUp() override { ResetArchiveRegistry(); }
    // The part size lives in the environment of the whole process and would split the archives of
    // later tests if it stayed set.
    void TearDown() override {
        ::unsetenv("CAIRNSTOW_TEST_PART_SIZE");
        ResetArchiveRegistry();
    }

    // Writes tree into the archive file at path through OpenArchive on the path.
    void WriteFile(const std::string& path, const Tree& tree) {
        Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
        archive->OpenArchive(Core::MPathString(path.c_str()), "cwo");
        for (const auto& [name, content] : tree) {
            Core::MReference<Core::IByteStream> entry = archive->OpenStream(Core::MPathString(name.c_str()), "cwo");
            // Write may take less than it is offered, so the loop moves on by its answer. Empty
            // content skips the loop, and the entry is only opened and closed.
            for (size_t at = 0; at < content.size();)
                at += size_t(entry->Write(reinterpret_cast<const char*>(content.data() + at), int64_t(content.size() - at)));
            entry->Close();
        }
        archive->CloseArchive();
    }

    // Must stay declared before folder, which is initialised from it: members are built in the
    // order of their declaration.
    CoreTest::TempFolder scratch;
    const std::string folder = scratch.Path();
};

}  // namespace

TEST_F(ArchiveLocalFileTest, PathIntoAnArchiveOpensItForReading) {
    // Nothing in the test makes the folder "t"; opening the archive for writing has to.
    const std::string path = folder + "/t/Daily.cwa";
    const Tree tree = {{"docs/a.txt", CodecTest::TextLike(102400, 1)}, {"docs/b.bin", CodecTest::Random(1048576, 2)},
                       {"empty.txt", {}}};
    WriteFile(path, tree);
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    // The path runs through the archive file into it: the part up to Daily.cwa names the archive,
    // and "docs" becomes the opened folder. No OpenArchive call is needed.
    archive->Open(Core::MPathString((path + "/docs").c_str()), "");
    EXPECT_EQ(ListFiles(*archive, "docs"), (std::map<std::string, int64_t>{{"docs/a.txt", 102400}, {"docs/b.bin", 1048576}}));
    EXPECT_EQ(ReadEntry(*archive, "a.txt"), tree[0].second);
    // The leading slash leads back to the root, past the opened folder "docs".
    EXPECT_EQ(ReadEntry(*archive, "/empty.txt"), Bytes{});
}

TEST_F(ArchiveLocalFileTest, MissingArchiveIsNeverMadeForReading) {
    const std::string path = folder + "/missing.cwa";
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    EXPECT_NE(FailureText([&] { archive->OpenArchive(Core::MPathString(path.c_str()), "r"); }).find("Archive not found: " + path),
              std::string::npos);
    // The failure alone is not enough, as an empty file could have been left behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ArchiveLocalFileTest, SplitArchiveIsWrittenAndReadAcrossItsParts) {
    ::setenv("CAIRNSTOW_TEST_PART_SIZE", "100000", 1);
    const std::string path = folder + "/split.cwa";
    Tree tree = MixedTree();
    WriteFile(path, tree);
    // The first part has the plain path, so counting starts at 1. Later parts end in a number
    // padded to three digits: .002 after the first, .012 for the twelfth.
    int parts = 1;
    while (std::filesystem::exists(path + "." + (parts + 1 < 10 ? "00" : parts + 1 < 100 ? "0" : "") + std::to_string(parts + 1))) ++parts;
    EXPECT_GE(parts, 4);
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    // Only the first part is named; the reader finds the others itself.
    archive->Open(Core::MPathString(path.c_str()), "");
    EXPECT_EQ(ListFiles(*archive).size(), tree.size());
    for (const auto& [name, content] : tree) EXPECT_EQ(ReadEntry(*archive, name), content) << name;
}
