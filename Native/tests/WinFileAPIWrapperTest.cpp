// The path-based calls at every path length, the attribute emulation and the
// entry rules for symbolic links.
#include "NativeTestSupport.h"
#include "PathAt.h"
#include "WinFileAPIWrapper.h"

#include "IO/FileAttributes.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Core::MString;
using W = WinFileAPIWrapper;

// Reads on until read() gives 0, as one call may return less than the buffer holds. A failure ends
// the loop too and shows as missing text in the caller's comparison. The descriptor stays open for
// the caller to close.
std::string ReadAll(int descriptor) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(descriptor, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

TEST(WinFileAPIWrapper, NestedFoldersBeyondPathMaxAreMadeUsedAndRemoved) {
    NativeTest::Scratch scratch;
    const std::string deep = NativeTest::DeepPath(scratch.Path());
    // A shorter path would pass through the ordinary system calls and prove nothing about the long
    // ones.
    ASSERT_GT(deep.size(), static_cast<size_t>(PATH_MAX));

    ASSERT_TRUE(W::ForceDirectories(MString(deep)));
    EXPECT_FALSE(W::FileExists(MString(deep)));  // a folder
    EXPECT_EQ(Core::AttribLetters(W::GetFileAttributes(MString(deep))), MString("ad"));

    const MString file(deep + "/data.bin");
    // O_EXCL makes the call fail if the file is there already, so the descriptor is that of a new
    // file.
    const int out = W::CreateFile(file, O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::write(out, "deep", 4), 4);
    ::close(out);
    EXPECT_TRUE(W::FileExists(file));
    const int in = W::CreateFile(file, O_RDONLY, 0);
    ASSERT_GE(in, 0);
    EXPECT_EQ(ReadAll(in), "deep");
    ::close(in);

    EXPECT_FALSE(W::RemoveDirectory(MString(deep)));  // not empty
    ASSERT_TRUE(W::DeleteFile(file));
    EXPECT_FALSE(W::FileExists(file));
    // Removes the deepest folder first, as one with entries is refused. Each step cuts the last
    // name off, from "/s/a/b" to "/s/a" and then "/s", where the length equals that of the scratch
    // folder and the loop ends before touching it.
    for (std::string level = deep; level.size() > scratch.Path().size(); level.resize(level.rfind('/')))
        ASSERT_TRUE(W::RemoveDirectory(MString(level))) << level.size();
    EXPECT_EQ(W::GetFileAttributes(MString(scratch / "aaaaa")), W::kInvalidAttributes);
}

TEST(WinFileAPIWrapper, ShortAndWalkedPathsNameTheSameEntries) {
    NativeTest::Scratch scratch;
    // One path just below and one just above the length at which the walk starts.
    for (size_t length : {PathAt::kLongPathLength, PathAt::kLongPathLength + 1}) {
        // Builds a path of exactly the wanted length. A folder name is 50 letters and the length
        // so far, which with the slash adds at most 55 characters while at least 61 are missing.
        // So 6 to 60 remain for the file name, never none and never more than a name may have.
        std::string path = scratch.Path() + "/";
        while (path.size() + 60 < length) path += std::string(50, 'x') + std::to_string(path.size()) + "/";
        path += std::string(length - path.size(), 'f');
        ASSERT_EQ(path.size(), length);
        ASSERT_TRUE(W::ForceDirectories(MString(path.substr(0, path.rfind('/')))));
        const int out = W::CreateFile(MString(path), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(out, 0) << length;
        ::close(out);
        struct stat state {};
        // The plain stat() is the independent witness: the wrapper's file must be found under the
        // same path by the system itself, which works only while both lengths stay below PATH_MAX.
        ASSERT_EQ(::stat(path.c_str(), &state), 0) << length;
        EXPECT_TRUE(W::FileExists(MString(path)));
        EXPECT_TRUE(W::DeleteFile(MString(path)));
        EXPECT_NE(::stat(path.c_str(), &state), 0);
    }
}

TEST(WinFileAPIWrapper, ForceDirectoriesRefusesRelativePathsAndFilesInTheWay) {
    NativeTest::Scratch scratch;
    // Working inside the scratch folder means that a relative path taken by mistake would show up
    // there as "rel" and go away with it.
    ASSERT_EQ(::chdir(scratch.Path().c_str()), 0);
    EXPECT_FALSE(W::ForceDirectories(MString("rel/sub")));
    struct stat state {};
    EXPECT_NE(::stat("rel", &state), 0);
    // Leaves the scratch folder before it is removed, so that later tests do not run in a folder
    // that is gone.
    ASSERT_EQ(::chdir("/"), 0);

    NativeTest::WriteFile(scratch / "file", "x");
    EXPECT_FALSE(W::ForceDirectories(MString(scratch / "file/sub")));
    // The reason is left in errno: "file" is a plain file where a folder would be needed.
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_TRUE(W::ForceDirectories(MString(scratch / "a/b/c")));
    EXPECT_TRUE(W::ForceDirectories(MString(scratch / "a/b/c")));  // all there already
}

TEST(WinFileAPIWrapper, SymbolicLinksToFilesCountAsTheFilesOthersAsLinks) {
    NativeTest::Scratch scratch;
    NativeTest::WriteFile(scratch / "target", "12345");
    ASSERT_EQ(::mkdir((scratch / "folder").c_str(), 0755), 0);
    // The link targets are relative, so they are resolved from the folder of the link and not from
    // the working directory.
    ASSERT_EQ(::symlink("target", (scratch / "to-file").c_str()), 0);
    ASSERT_EQ(::symlink("folder", (scratch / "to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (scratch / "dangling").c_str()), 0);

    struct stat state {};
    bool followed = false;
    ASSERT_TRUE(W::EntryState(MString(scratch / "to-file"), state, followed));
    EXPECT_TRUE(followed);
    // The size tells whose state it is: 5 for the content "12345", while the link itself would
    // have 6, the length of "target".
    EXPECT_EQ(state.st_size, 5);
    ASSERT_TRUE(W::EntryState(MString(scratch / "to-folder"), state, followed));
    EXPECT_FALSE(followed);
    EXPECT_TRUE(S_ISLNK(state.st_mode));

    EXPECT_TRUE(W::FileExists(MString(scratch / "to-file")));
    EXPECT_TRUE(W::FileExists(MString(scratch / "dangling")));  // the link exists and can be deleted
    EXPECT_TRUE(W::DeleteFile(MString(scratch / "to-file")));
    EXPECT_TRUE(W::FileExists(MString(scratch / "target")));  // the link went, not its file
}

struct AttributeCase {
    const char* name;
    mode_t mode;
    bool folder;
    const char* letters;
};

TEST(WinFileAPIWrapper, AttributesComeFromTypeModeAndName) {
    NativeTest::Scratch scratch;
    // The letter h comes from the leading dot and r from the owner's missing write bit. Mode 0464
    // therefore still gives "ar", although the group may write.
    const AttributeCase cases[] = {
        {"plain", 0644, false, "a"},
        {"locked", 0444, false, "ar"},
        {".hidden", 0444, false, "ahr"},
        {"group-writable-only", 0464, false, "ar"},
        {"sub", 0755, true, "ad"},
    };
    for (const AttributeCase& c : cases) {
        const std::string path = scratch / c.name;
        if (c.folder)
            ASSERT_EQ(::mkdir(path.c_str(), c.mode), 0);
        else
            NativeTest::WriteFile(path, "x");
        // Sets the mode once more, as the umask may have taken bits from mkdir() and WriteFile()
        // was given no mode.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(Core::AttribLetters(W::GetFileAttributes(MString(path))), MString(c.letters)) << c.name;
    }
}

TEST(WinFileAPIWrapper, ClearingTheArchiveBitLastsUntilTheFileChanges) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "f";
    NativeTest::WriteFile(path, "one");
    const MString file(path);
    // The letters are the whole new set, not an addition: "r" without "a" also clears the archive
    // bit.
    ASSERT_TRUE(W::SetFileAttributes(file, Core::AttribBits("r")));
    EXPECT_EQ(Core::AttribLetters(W::GetFileAttributes(file)), MString("r"));
    ASSERT_TRUE(W::SetFileAttributes(file, Core::AttribBits("")));  // writable again, still archived
    EXPECT_EQ(Core::AttribLetters(W::GetFileAttributes(file)), MString("n"));

    // Writing the file is enough to bring the archive bit back, with no call that sets attributes.
    NativeTest::WriteFile(path, "changed");
    EXPECT_EQ(Core::AttribLetters(W::GetFileAttributes(file)), MString("a"));
    ASSERT_TRUE(W::SetFileAttributes(file, Core::AttribBits("n")));
    // The bit can also be set again by hand, with the content unchanged since it was cleared.
    ASSERT_TRUE(W::SetFileAttributes(file, Core::AttribBits("a")));
    EXPECT_EQ(Core::AttribLetters(W::GetFileAttributes(file)), MString("a"));
    EXPECT_FALSE(W::SetFileAttributes(MString(scratch / "missing"), 0));
}

}  // namespace
