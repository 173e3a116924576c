// Archives written by an earlier build of the writer (kept in tests/data)
// must restore byte-identical whatever the writer does now: a faster encoder
// may choose other bytes, but every reader still decodes the old ones.
//
// The archives in tests/data were written by cwfs at commit 59cead4 (zlib's
// deflate and the hand-written checksum) from OldArchiveTree(), with
//   cwfs cp -r --compression L [--encryption 5 --password "old pass"] src
//       cwa://file://<name>.cwa
// They hold text, incompressible bytes, an empty file and two files of equal
// content (so a copy chunk that points into its own block), stored, at zlib's
// fast and normal levels and at bzip2's, plain and encrypted.
#include "CwfsRun.h"
#include "TempFolder.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using NativeTest::Cwfs;
using NativeTest::CwfsRun;
using Content = std::vector<uint8_t>;

// The tree the old archives were written from, regenerated here.
std::map<std::string, Content> OldArchiveTree() {
    const Content shared = CodecTest::TextLike(3000, 9);
    return {
        {"notes.txt", CodecTest::TextLike(6000, 7)},
        {"random.dat", CodecTest::Random(1500, 8)},
        {"empty", {}},
        {"banner.txt", Content(2048, uint8_t('='))},
        {"copies/first.txt", shared},
        {"copies/second.txt", shared},
    };
}

std::map<std::string, Content> FilesBelow(const fs::path& folder) {
    std::map<std::string, Content> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string text = CoreTest::ReadFile(entry.path().string());
        files[fs::relative(entry.path(), folder).string()] = Content(text.begin(), text.end());
    }
    return files;
}

struct OldArchive {
    const char* name;
    const char* password;  // empty: a plain archive
};

class OldArchiveRestore : public ::testing::TestWithParam<OldArchive> {};

}  // namespace

TEST_P(OldArchiveRestore, RestoresByteIdentical) {
    const OldArchive old = GetParam();
    CoreTest::TempFolder folder;
    const fs::path scratch(folder.Path());
    // A copy, so that no run can change the kept archive.
    const fs::path archive = scratch / (std::string(old.name) + ".cwa");
    fs::copy_file(fs::path(CW_PARCHIVE_TEST_DATA) / archive.filename(), archive);

    std::vector<std::string> args = {"cp", "-r", "cwa://file://" + archive.string() + "/src", (scratch / "out").string()};
    if (*old.password) args.insert(args.begin() + 2, {"--password", old.password});
    fs::create_directories(scratch / "out");
    const CwfsRun read = Cwfs(args, scratch.string());
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(FilesBelow(scratch / "out/src"), OldArchiveTree());
}

INSTANTIATE_TEST_SUITE_P(Written, OldArchiveRestore,
                         ::testing::Values(OldArchive{"stored", ""}, OldArchive{"zlib_fast", ""},
                                           OldArchive{"zlib_normal", ""}, OldArchive{"zlib_normal_password", "old pass"},
                                           OldArchive{"bzip2_password", "old pass"}),
                         [](const auto& info) { return std::string(info.param.name); });
