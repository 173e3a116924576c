// cwfs end to end: the program in the program folder copies, lists, prints
// and removes through the plug-in, also names no shell would pass unquoted
// and paths longer than PATH_MAX.
#include "CwfsRun.h"
#include "NativeTestSupport.h"

#include "Object/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace {

using testing::HasSubstr;

using NativeTest::Cwfs;
using NativeTest::CwfsRun;
using NativeTest::Drain;

// Every entry below the folder of descriptor: relative path -> content
// ("/" for a folder), read with the *at calls at any depth.
void Collect(int descriptor, const std::string& prefix, std::map<std::string, std::string>& entries) {
    // The stream takes over descriptor: it stays usable for the *at calls below until closedir
    // closes it, and must not be closed separately.
    DIR* folder = ::fdopendir(descriptor);
    // A fatal assertion leaves only the current function, which has to return void; that is why
    // the entries come back through a parameter.
    ASSERT_NE(folder, nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat state {};
        ASSERT_EQ(::fstatat(descriptor, name.c_str(), &state, AT_SYMLINK_NOFOLLOW), 0);
        if (S_ISDIR(state.st_mode)) {
            entries[prefix + name] = "/";
            // The nested call owns the new descriptor. One stays open per level, so the depth of
            // the tree is bounded by the descriptor limit.
            Collect(::openat(descriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), prefix + name + "/", entries);
        } else {
            entries[prefix + name] = Drain(::openat(descriptor, name.c_str(), O_RDONLY | O_CLOEXEC));
        }
    }
    ::closedir(folder);
}

// The map sorts by path, so two trees compare equal whatever order readdir gives.
std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> entries;
    Collect(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "", entries);
    return entries;
}

// Makes the entry at relative path (a folder when content is "/") below root,
// at any depth.
void Make(const std::string& root, const std::string& relative, const std::string& content) {
    // Walks down one descriptor at a time, so that no call sees more than a single component and
    // PATH_MAX never applies.
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    // "sub/inner.txt" makes and enters "sub", then leaves "inner.txt" from start 4 on. The mkdirat
    // may find the folder there already, made for an earlier entry; the open that follows works
    // either way.
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string name = relative.substr(start, slash - start);
        ::mkdirat(folder, name.c_str(), 0755);
        // Opened before the old descriptor is closed, because the name is relative to it.
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
    }
    const std::string name = relative.substr(start);
    if (content == "/") {
        ::mkdirat(folder, name.c_str(), 0755);
    } else {
        const int file = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // One write may take only part of the bytes, so the loop goes on from where it stopped.
        for (size_t done = 0; done < content.size();)
            done += static_cast<size_t>(::write(file, content.data() + done, content.size() - done));
        ::close(file);
    }
    ::close(folder);
}

TEST(Cwfs, CopiesATreeByteForByte) {
    NativeTest::Scratch scratch;
    // The 17 extra bytes make the file end off any block boundary, so the copy has to handle a
    // short last piece.
    std::string large(3 * 1024 * 1024 + 17, '\0');
    // Each byte is bits 13 to 20 of the product, so the pattern repeats only after 2 MiB: a chunk
    // put in the wrong place nearer than that changes the content.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::string deep;
    // 22 levels of 200 bytes, slash included, make 4400, above the 4096 of PATH_MAX on Linux,
    // while each name stays under the limit of 255 for one component.
    for (int level = 0; level < 22; ++level) deep += std::string(199, static_cast<char>('a' + level)) + "/";
    // Without this the test could pass and never reach a long path.
    ASSERT_GT(scratch.Path().size() + deep.size(), static_cast<size_t>(PATH_MAX));

    const std::map<std::string, std::string> tree = {
        {"empty.txt", ""},
        {"large.bin", large},
        {"with blanks  and: colons", "blank and colon"},
        {"na\xc3\xafve caf\xc3\xa9", "utf-8 name"},
        {"latin1-\xe9\xff", "bytes that are no utf-8"},
        {"sub", "/"},
        {"sub/empty folder", "/"},
        {"sub/inner.txt", "inner"},
        {deep + "leaf.txt", "far down"},
    };
    ASSERT_EQ(::mkdir((scratch / "src").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((scratch / "dst").c_str(), 0755), 0);
    for (const auto& [path, content] : tree) Make(scratch / "src", path, content);
    // Read back from disk instead of using tree, which names only the leaf of the deep path and
    // not the 22 folders above it.
    const auto source = Tree(scratch / "src");

    const CwfsRun copy = Cwfs({"cp", "-r", scratch / "src", "file://" + scratch / "dst"}, scratch.Path());
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(Tree(scratch / "dst/src"), source);

    // A single file copied to an existing folder, this time with a plain target path.
    const CwfsRun one = Cwfs({"cp", scratch / "src/large.bin", scratch / "dst"}, scratch.Path());
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(CoreTest::ReadFile(scratch / "dst/large.bin"), large);

    const CwfsRun list = Cwfs({"ls", "-r", scratch / "dst/src"}, scratch.Path());
    ASSERT_EQ(list.status, 0) << list.err;
    // The leading newline pins the match to a whole line; a longer path that merely ends in "sub/"
    // would not do.
    EXPECT_THAT(list.out, HasSubstr("\nsub/\n"));
    EXPECT_THAT(list.out, HasSubstr("sub/empty folder/\n"));
    EXPECT_THAT(list.out, HasSubstr("with blanks  and: colons\n"));
    // The listing has to print a relative path that is itself longer than PATH_MAX.
    EXPECT_THAT(list.out, HasSubstr(deep + "leaf.txt\n"));

    const CwfsRun cat = Cwfs({"cat", scratch / "dst/src/sub/inner.txt"}, scratch.Path());
    EXPECT_EQ(cat.status, 0);
    // An exact match: cat may add nothing, not even a final newline.
    EXPECT_EQ(cat.out, "inner");
}

TEST(Cwfs, ListsDrivesAndFoldersRemovesAndFailsLoudly) {
    NativeTest::Scratch scratch;
    const CwfsRun drives = Cwfs({"ls", "file://"}, scratch.Path());
    ASSERT_EQ(drives.status, 0) << drives.err;
    // The newline put in front lets "/" match as a whole line even when it is the first drive
    // listed.
    EXPECT_THAT("\n" + drives.out, HasSubstr("\n/\n"));

    NativeTest::WriteFile(scratch / "a.txt", "a");
    ASSERT_EQ(::mkdir((scratch / "folder").c_str(), 0755), 0);
    const CwfsRun list = Cwfs({"ls", scratch.Path()}, scratch.Path());
    EXPECT_THAT(list.out, HasSubstr("a.txt\n"));
    EXPECT_THAT(list.out, HasSubstr("folder/\n"));

    EXPECT_EQ(Cwfs({"rm", scratch / "a.txt"}, scratch.Path()).status, 0);
    // The same removal again: the file is gone by now, so it has to fail with status 1 and name
    // the path on standard error.
    const CwfsRun again = Cwfs({"rm", scratch / "a.txt"}, scratch.Path());
    EXPECT_EQ(again.status, 1);
    EXPECT_THAT(again.err, HasSubstr("cwfs: 77193632,37853356,File does not exist: " + scratch / "a.txt"));
    const CwfsRun missing = Cwfs({"cat", scratch / "none"}, scratch.Path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("19823741,Unable to open file (r): '" + scratch / "none" + "'"));
    // A call without its operand gives 2, which keeps wrong usage apart from the 1 of an operation
    // that failed.
    EXPECT_EQ(Cwfs({"ls"}, scratch.Path()).status, 2);
}

}  // namespace
