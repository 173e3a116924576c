// Archives end to end through cwfs and the plug-ins of the program folder:
// trees copied into an archive and out again, passwords, equal data, split
// archives and archives that lost their end.
#include "ArchiveTestSupport.h"
#include "CwfsRun.h"
#include "TempFolder.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace ArchiveTest;
namespace fs = std::filesystem;

namespace {

using CoreTest::ReadFile;
using NativeTest::Cwfs;
using NativeTest::CwfsRun;

// Every file below folder: relative path -> content; folders as "/".
std::map<std::string, std::string> TreeOf(const fs::path& folder) {
    // A sorted map makes two trees compare equal whatever order the directory iteration visits
    // them in.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        // A folder gets its own entry, so an empty folder lost on the way changes the map and
        // fails the comparison.
        tree[relative] = entry.is_directory() ? "/" : ReadFile(entry.path());
    }
    return tree;
}

// Writes the files of a tree below folder and truncates those already there. A Tree carries files
// alone, so a test that wants empty folders has to create them itself. Each stream closes at the
// end of its turn, so the bytes are on disk before cwfs is started.
void MakeTree(const fs::path& folder, const Tree& tree) {
    for (const auto& [path, content] : tree) {
        // Makes folder itself as well as the folders inside it: "sub/b.bin" below src creates src
        // and src/sub.
        fs::create_directories((folder / path).parent_path());
        std::ofstream out(folder / path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
}

// Gives each test a temporary folder of its own, with the archive under the fixed name a.cwa in
// it, so that tests cannot see each other's archives.
class CwfsArchiveTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so the part size one test sets does not reach the next test
    // in the same process.
    void TearDown() override { ::unsetenv("CAIRNSTOW_TEST_PART_SIZE"); }

    std::string ArchiveUrl(const std::string& inner = "") const {
        return "cwa://file://" + (scratch / "a.cwa").string() + (inner.empty() ? "" : "/" + inner);
    }

    CoreTest::TempFolder folder;
    // Has to stay declared after folder, because members are initialised in order of declaration
    // and this one reads folder's path.
    const fs::path scratch{folder.Path()};
};

}  // namespace

// The fixture already derives from Test, so the parameters (compression setting, encrypted or not)
// come in through WithParamInterface instead of TestWithParam, which would bring in a second Test
// base.
class CwfsTreeRoundTrip : public CwfsArchiveTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(CwfsTreeRoundTrip, TreeComesOutByteIdentical) {
    const auto [level, encrypted] = GetParam();
    MakeTree(scratch / "src", MixedTree());
    // MakeTree creates no folder without a file in it, so the empty ones are added here, one at
    // the top and one nested.
    fs::create_directories(scratch / "src/an empty folder");
    fs::create_directories(scratch / "src/a folder/with an empty one");
    std::vector<std::string> in = {"cp", "-r", "--compression", std::to_string(level), (scratch / "src").string(),
                                   ArchiveUrl("docs")};
    // The first copy puts src below docs in the archive, and copying docs out keeps that name,
    // which is why the result is looked for in out/docs/src.
    std::vector<std::string> out = {"cp", "-r", ArchiveUrl("docs"), (scratch / "out").string()};
    if (encrypted) {
        // Position 2 is just after "cp" and "-r", which keeps the options ahead of the two paths.
        // The password has a space and a two-byte UTF-8 letter, so it must reach cwfs unsplit and
        // the same both times.
        in.insert(in.begin() + 2, {"--encryption", "5", "--password", "pass w\xc3\xb6rd"});
        out.insert(out.begin() + 2, {"--password", "pass w\xc3\xb6rd"});
    }
    const CwfsRun written = Cwfs(in, scratch);
    ASSERT_EQ(written.status, 0) << written.err;
    fs::create_directories(scratch / "out");
    const CwfsRun read = Cwfs(out, scratch);
    ASSERT_EQ(read.status, 0) << read.err;
    // Empty folders too, as a backup job keeps them.
    EXPECT_EQ(TreeOf(scratch / "out/docs/src"), TreeOf(scratch / "src"));
}

// Four compression settings, each with and without encryption, make eight tests.
INSTANTIATE_TEST_SUITE_P(Levels, CwfsTreeRoundTrip, ::testing::Combine(::testing::Values(0, 2, 5, 9), ::testing::Bool()),
                         [](const auto& info) { return LevelName(info.param); });

TEST_F(CwfsArchiveTest, WrongOrMissingPasswordIsRefused) {
    MakeTree(scratch / "src", {{"secret.txt", CodecTest::TextLike(5000, 1)}});
    ASSERT_EQ(Cwfs({"cp", "--encryption", "9", "--password", "right", (scratch / "src/secret.txt").string(), ArchiveUrl()},
                   scratch).status,
              0);
    // A wrong password and none at all must end in the same status and the same message.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cat", "--password", "wrong", ArchiveUrl("secret.txt")},
          std::vector<std::string>{"cat", ArchiveUrl("secret.txt")}}) {
        const CwfsRun refused = Cwfs(args, scratch);
        EXPECT_EQ(refused.status, 1);
        // No system call failed: the message has no system text after it.
        EXPECT_NE(refused.err.find("Archive password missing or incorrect["), std::string::npos)
            << refused.err;
        // Neither the archive's password nor the one typed may be echoed. These are plain
        // substring searches, so a path in the message that contained either word would fail them
        // as well.
        EXPECT_EQ(refused.err.find("right"), std::string::npos);
        EXPECT_EQ(refused.err.find("wrong"), std::string::npos);
    }
    // The refusals must not have harmed the archive: the right password still opens it. The copy
    // lands in scratch itself, beside src, so it does not overwrite the file it is compared with.
    EXPECT_EQ(Cwfs({"cp", "--password", "right", ArchiveUrl("secret.txt"), scratch.string()}, scratch).status, 0);
    EXPECT_EQ(ReadFile(scratch / "secret.txt"), ReadFile(scratch / "src/secret.txt"));
}

// Equal files must share their stored data. The files are random, so compression cannot account
// for a small archive, and seed and length differ per file, so sharing is expected between the
// copies and not within one tree.
TEST_F(CwfsArchiveTest, ManyCopiesMakeAnArchiveLittleLargerThanOne) {
    Tree once;
    for (int i = 0; i < 30; ++i)
        once.emplace_back(std::string("f").append(std::to_string(i)).append(".bin"), CodecTest::Random(50000 + size_t(i) * 3001, uint32_t(i)));
    MakeTree(scratch / "one/tree", once);
    for (int copy = 0; copy < 8; ++copy) MakeTree(scratch / "many" / ("copy" + std::to_string(copy)), once);
    ASSERT_EQ(Cwfs({"cp", "-r", (scratch / "one").string(), ArchiveUrl()}, scratch).status, 0);
    // Taken before the next run, which writes to the same path.
    const auto single = fs::file_size(scratch / "a.cwa");
    ASSERT_EQ(Cwfs({"cp", "-r", (scratch / "many").string(), ArchiveUrl()}, scratch).status, 0);
    const auto many = fs::file_size(scratch / "a.cwa");
    // One tree is 2,805,435 bytes and eight are about 22.4 million. The limit allows 5 percent
    // over the single archive, roughly 140,000 bytes, for the names and references of seven more
    // copies.
    EXPECT_LT(many, single + single / 20) << single << " " << many;
    ASSERT_EQ(Cwfs({"cp", "-r", ArchiveUrl("many"), (scratch / "out").string()}, scratch).status, 0);
    EXPECT_EQ(TreeOf(scratch / "out/many"), TreeOf(scratch / "many"));
}

TEST_F(CwfsArchiveTest, SplitArchiveIsWrittenAndReadAcrossItsParts) {
    MakeTree(scratch / "src", MixedTree());
    ::setenv("CAIRNSTOW_TEST_PART_SIZE", "200000", 1);
    ASSERT_EQ(Cwfs({"cp", "-r", (scratch / "src").string(), ArchiveUrl()}, scratch).status, 0);
    // Parts two and three show that the data crosses two part boundaries, so the read below has to
    // carry on from one part into the next.
    EXPECT_TRUE(fs::exists(scratch / "a.cwa.002"));
    EXPECT_TRUE(fs::exists(scratch / "a.cwa.003"));
    const CwfsRun read = Cwfs({"cp", "-r", ArchiveUrl("src"), (scratch / "out").string()}, scratch);
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(TreeOf(scratch / "out/src"), TreeOf(scratch / "src"));
}

TEST_F(CwfsArchiveTest, ArchiveWithoutTrailerIsReadByScanning) {
    Tree tree = MixedTree();
    MakeTree(scratch / "src", tree);
    ASSERT_EQ(Cwfs({"cp", "-r", "--compression", "2", (scratch / "src").string(), ArchiveUrl()}, scratch).status, 0);
    // Removes the end of the file, including the last 16 bytes, where the index position is kept.
    // The file data before it has to be enough to rebuild names, folders and contents.
    fs::resize_file(scratch / "a.cwa", fs::file_size(scratch / "a.cwa") - 32);
    const CwfsRun read = Cwfs({"cp", "-r", ArchiveUrl("src"), (scratch / "out").string()}, scratch);
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(TreeOf(scratch / "out/src"), TreeOf(scratch / "src"));
}

TEST_F(CwfsArchiveTest, ReadingAMissingArchiveMakesNone) {
    const CwfsRun missing = Cwfs({"ls", ArchiveUrl()}, scratch);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Archive not found: "), std::string::npos) << missing.err;
    // A file created by the failed listing would turn the next error into "bad index data", as an
    // empty a.cwa gives in a test below.
    EXPECT_FALSE(fs::exists(scratch / "a.cwa"));
}

TEST_F(CwfsArchiveTest, ARefusedRewriteLeavesTheArchiveItWouldReplace) {
    MakeTree(scratch / "src", {{"kept.txt", CodecTest::TextLike(3000, 2)}});
    ASSERT_EQ(Cwfs({"cp", "-r", (scratch / "src").string(), ArchiveUrl()}, scratch).status, 0);
    const std::string before = ReadFile(scratch / "a.cwa");
    // Asks for encryption without a password, over an archive that already exists. The refusal has
    // to come before the old file is touched, which the byte comparison below checks.
    const CwfsRun refused = Cwfs({"cp", "-r", "--encryption", "5", (scratch / "src").string(), ArchiveUrl()}, scratch);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Encryption needs a password["), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(scratch / "a.cwa"), before);
    const CwfsRun listed = Cwfs({"ls", "-r", ArchiveUrl()}, scratch);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("kept.txt"), std::string::npos) << listed.out;
}

TEST_F(CwfsArchiveTest, AFileTooShortForABlockIsNoArchive) {
    for (const size_t length : {size_t(0), size_t(10), size_t(55)}) {
        // Opening truncates, so each length replaces the one before. The temporary stream is
        // closed at the end of the statement, before cwfs reads the file.
        std::ofstream(scratch / "a.cwa", std::ios::binary) << std::string(length, '\x01');
        const CwfsRun listed = Cwfs({"ls", "-r", ArchiveUrl()}, scratch);
        EXPECT_EQ(listed.status, 1) << length;
        EXPECT_NE(listed.err.find("bad index data"), std::string::npos) << listed.err;
    }
}

TEST_F(CwfsArchiveTest, AnArchiveWhoseTrailerNoLongerLeadsToItsIndexIsStillListedAndCopied) {
    MakeTree(scratch / "src", {{"kept.txt", CodecTest::TextLike(3000, 2)}, {"sub/b.bin", CodecTest::Random(90000, 3)}});
    ASSERT_EQ(Cwfs({"cp", "-r", (scratch / "src").string(), ArchiveUrl()}, scratch).status, 0);
    std::string bytes = ReadFile(scratch / "a.cwa");
    // Flips one bit and keeps the length: in a file of 1,000 bytes this is byte 988. Unlike the
    // cut archive above, a trailer is still found here, but it points to the wrong place.
    bytes[bytes.size() - 16 + 4] ^= 0x01;  // the trailer's index position
    std::ofstream(scratch / "a.cwa", std::ios::binary | std::ios::trunc) << bytes;
    const CwfsRun listed = Cwfs({"ls", "-r", ArchiveUrl()}, scratch);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("kept.txt"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("b.bin"), std::string::npos) << listed.out;
    fs::create_directories(scratch / "out");
    const CwfsRun copied = Cwfs({"cp", "-r", ArchiveUrl("src"), (scratch / "out").string()}, scratch);
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(TreeOf(scratch / "out/src"), TreeOf(scratch / "src"));
}

TEST_F(CwfsArchiveTest, AnEncryptedArchiveIsItsOwnersOnly) {
    MakeTree(scratch / "src", {{"f.txt", CodecTest::TextLike(100, 3)}});
    // Fixes the mask cwfs inherits, so the expected modes do not depend on the shell that runs the
    // tests: 0666 without the bits of 022 is 0644.
    const mode_t umask = ::umask(022);
    ASSERT_EQ(Cwfs({"cp", "-r", (scratch / "src").string(), ArchiveUrl()}, scratch).status, 0);
    EXPECT_EQ(fs::status(scratch / "a.cwa").permissions(), fs::perms(0644));
    ASSERT_EQ(Cwfs({"cp", "-r", "--encryption", "2", "--password", "p", (scratch / "src").string(), ArchiveUrl()},
                   scratch).status,
              0);
    EXPECT_EQ(fs::status(scratch / "a.cwa").permissions(), fs::perms(0600));  // replaced in place
    // With the old file gone, the next run has to create the archive with 0600 from the start,
    // where the run before had to tighten an existing 0644.
    fs::remove(scratch / "a.cwa");
    ASSERT_EQ(Cwfs({"cp", "-r", "--encryption", "2", "--password", "p", (scratch / "src").string(), ArchiveUrl()},
                   scratch).status,
              0);
    EXPECT_EQ(fs::status(scratch / "a.cwa").permissions(), fs::perms(0600));
    ::umask(umask);
}
