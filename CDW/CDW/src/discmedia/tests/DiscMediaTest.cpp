// Drive names, and the session reader checked against images that xorriso,
// an independent writer, makes and grows.
#include "DiscDrives.h"
#include "DiscReader.h"
#include "Platform/ProcessLauncher.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

using DiscMedia::DiscTree;

// Of the six entries only two are kept: "bad" has no equals sign, "=/x" no name, "img1:=" no path,
// and "IMG0:" repeats "img0:" in other letter case, where the first one wins. A name without a
// colon is kept as written.
TEST(DiscDrivesTest, ImageDrivesAndDevicePaths) {
    const auto images = DiscMedia::ParseImageDrives("img0:=/srv/a.iso;bad;=/x;img1:=;IMG0:=/other.iso;img1=/b.iso");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].name, "img0:");
    EXPECT_EQ(images[0].path, "/srv/a.iso");
    EXPECT_EQ(images[1].name, "img1");
    // What follows the colon is ignored, and image drives match in either letter case. Other names
    // map below /dev, but a name with no colon, an empty one or one holding a slash gives an empty
    // path.
    const struct {
        const char* drive;
        const char* path;
    } cases[] = {
        {"img0:", "/srv/a.iso"}, {"IMG0:/backup.cwa", "/srv/a.iso"}, {"sr0:", "/dev/sr0"}, {"sr1:/x/y", "/dev/sr1"},
        {"", ""},                {"nocolon", ""},                     {"../x:", ""},      {":", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DiscMedia::DrivePath(c.drive, images), c.path) << c.drive;
    EXPECT_TRUE(DiscMedia::SameDrive("Sr0:", "sr0:/backup.cwa"));
    EXPECT_FALSE(DiscMedia::SameDrive("sr0:", "sr1:"));
}

class DiscReaderTest : public ::testing::Test {
protected:
    // Writes (or grows) the image with the tree of source through xorriso.
    void Burn(const std::string& source) {
        // -dev makes the image both source and target, so a second call loads the session already
        // there and appends one to it.
        ASSERT_EQ(Core::Platform::RunAndWait({"xorriso", "-abort_on", "FAILURE", "-report_about", "FAILURE", "-dev", image,
                                              "-map", source, "/", "-commit"}),
                  0);
    }
    // The temporary stream closes at the end of its statement, so the bytes are in the file on
    // return; an existing file is replaced.
    static void Write(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    CoreTest::TempFolder folder;
    // Must stay declared after folder, whose value its initializer uses.
    const std::string image = folder / "disc.iso";
};

TEST_F(DiscReaderTest, MissingEmptyAndForeignFilesAreBlank) {
    DiscTree tree;
    std::string error;
    EXPECT_TRUE(DiscMedia::ReadTree(image, 0, tree, error)) << error;
    EXPECT_TRUE(tree.blank);
    Write(image, "");
    EXPECT_TRUE(DiscMedia::ReadTree(image, 0, tree, error)) << error;
    // Long enough to reach past block 16 (byte 32768), where a volume descriptor would stand, so
    // the content is judged and not just the length.
    Write(image, std::string(100000, 'x'));
    EXPECT_TRUE(DiscMedia::ReadTree(image, 0, tree, error)) << error;
    EXPECT_TRUE(tree.blank);
    EXPECT_TRUE(tree.entries.empty());
}

TEST_F(DiscReaderTest, BrokenVolumeIsAFailure) {
    std::string bytes(40 * 2048, '\0');
    // Block 16 gets a valid type byte and identifier while the rest stays zero: recognised as a
    // volume, it must fail and not pass as blank. The literal is split because the C and D would
    // otherwise be read as further hex digits of the escape.
    bytes.replace(16 * 2048, 6, "\x01" "CD001");
    Write(image, bytes);
    DiscTree tree;
    std::string error;
    EXPECT_FALSE(DiscMedia::ReadTree(image, 0, tree, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DiscReaderTest, NewestSessionIsListedAndCopiedWhole) {
    const std::string first = folder / "first";
    Write(first + "/a.cwa", "first archive");
    Burn(first);
    const std::string second = folder / "second";
    // The 17 bytes past 3 MiB leave the last 2048-byte block partly filled, so a copy that wrote
    // whole blocks would be too long.
    Write(second + "/b.cwa", std::string(3 * 1024 * 1024 + 17, 'b'));
    Write(second + "/sub/deeper/c.txt", "inside");
    std::filesystem::create_directories(second + "/empty");
    Burn(second);

    DiscTree tree;
    std::string error;
    ASSERT_TRUE(DiscMedia::ReadTree(image, 0, tree, error)) << error;
    EXPECT_FALSE(tree.blank);
    std::map<std::string, int64_t> listed;
    // The added slash makes the comparison check the kind of each entry too, and the map makes the
    // reader's order irrelevant.
    for (const auto& entry : tree.entries) listed[entry.path + (entry.folder ? "/" : "")] = entry.size;
    const std::map<std::string, int64_t> expected = {{"a.cwa", 13}, {"b.cwa", 3 * 1024 * 1024 + 17}, {"empty/", 0},
                                                     {"sub/", 0},   {"sub/deeper/", 0},          {"sub/deeper/c.txt", 6}};
    EXPECT_EQ(listed, expected);

    const std::string copy = folder / "copy";
    ASSERT_TRUE(DiscMedia::CopyTree(image, 0, copy, error)) << error;
    EXPECT_EQ(CoreTest::ReadFile(copy + "/a.cwa"), "first archive");
    EXPECT_EQ(CoreTest::ReadFile(copy + "/b.cwa"), CoreTest::ReadFile(second + "/b.cwa"));
    EXPECT_EQ(CoreTest::ReadFile(copy + "/sub/deeper/c.txt"), "inside");
    EXPECT_TRUE(std::filesystem::is_directory(copy + "/empty"));
}

TEST_F(DiscReaderTest, CopyIntoAFolderThatCannotBeMadeFails) {
    const std::string source = folder / "source";
    Write(source + "/a.cwa", "x");
    Burn(source);
    // A regular file as the parent makes creating the folder fail whatever the user's rights, even
    // for root.
    Write(folder / "plain", "a file where the folder should go");
    std::string error;
    EXPECT_FALSE(DiscMedia::CopyTree(image, 0, folder / "plain/copy", error));
    EXPECT_NE(error.find("plain/copy"), std::string::npos) << error;
}

}  // namespace
