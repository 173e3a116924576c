// The platform's whole-file reads and writes and its file replacement.
#include "Platform/FileIO.h"

#include "TempFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Core::Platform;
using CoreTest::ModeOf;
using CoreTest::ReadFile;
using CoreTest::TempFolder;
using CoreTest::WriteFile;

namespace {

// Counts the direct entries, without "." and "..", so a temporary file left behind shows up as one
// too many.
size_t EntriesIn(const std::string& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator()));
}

TEST(FileIO, ReadAllAndWriteAllMoveEveryByte) {
    const TempFolder folder;
    const std::string path = folder / "data";
    const std::string data(200000, '\0');  // more than one read's buffer, zero bytes included
    {
        FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(WriteAll(file.Get(), data), 0);
        EXPECT_EQ(file.Close(), 0);
        EXPECT_FALSE(file.IsOpen());
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // ReadAll appends to the string it is given, so the text already there must survive in front
    // of the data.
    std::string read = "kept ";
    EXPECT_EQ(ReadAll(file.Get(), read), 0);
    EXPECT_EQ(read, "kept " + data);

    // Moving hands over the descriptor and leaves the source closed, so that just one object
    // closes it.
    FileDescriptor moved = std::move(file);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    // Failures come back as the errno value, not as -1 or an exception.
    EXPECT_EQ(WriteAll(moved.Get(), "x"), EBADF);  // read-only
    std::string none;
    EXPECT_EQ(ReadAll(-1, none), EBADF);
}

TEST(FileIO, ReplaceFileKeepsTheOwnersModeOrGivesTheNewOne) {
    const TempFolder folder;
    const std::string path = folder / "settings.ini";
    EXPECT_EQ(ReplaceFile(path, "new", 0600), 0);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ModeOf(path), 0600u);

    ::chmod(path.c_str(), 0640);
    // KeepExisting is the default rule: the 0600 passed here applies only when the file is new, so
    // the 0640 set above stays. With Given the passed mode wins over the old one.
    EXPECT_EQ(ReplaceFile(path, "second", 0600), 0);
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(ReplaceFile(path, "third", 0600, ModeOnReplace::Given), 0);
    EXPECT_EQ(ReadFile(path), "third");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);  // no temporary file left
}

TEST(FileIO, ReplaceFileKeepsTheOwnerAndGroupOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user \"nobody\" to own the file";
    const TempFolder folder;
    const std::string path = folder / "job.xml";
    WriteFile(path, "old");
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    // The order counts: KeepExisting leaves the mode at 0640 and Given then sets 0600, which is
    // what the check after the loop expects. Owner and group must survive under both rules,
    // although root writes the file.
    for (const ModeOnReplace rule : {ModeOnReplace::KeepExisting, ModeOnReplace::Given}) {
        EXPECT_EQ(ReplaceFile(path, "saved by root", 0600, rule), 0);
        EXPECT_EQ(ReadFile(path), "saved by root");
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, nobody->pw_uid);
        EXPECT_EQ(info.st_gid, nobody->pw_gid);
    }
    EXPECT_EQ(ModeOf(path), 0600u);
    // A file made anew is the writer's.
    EXPECT_EQ(ReplaceFile(folder / "new.xml", "x", 0600), 0);
    struct stat made {};
    ASSERT_EQ(::stat((folder / "new.xml").c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, 0u);
    // The two entries are job.xml and new.xml.
    EXPECT_EQ(EntriesIn(folder.Path()), 2u);
}

TEST(FileIO, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
    const TempFolder folder;
    const std::string target = folder / "target";
    std::filesystem::create_directories(target + "/inside");  // a file never replaces a folder
    // The target folder stays with its contents, and it is the one entry counted below, so the
    // temporary file is gone after the failure too.
    EXPECT_EQ(ReplaceFile(target, "x", 0600), EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
    // A missing parent folder is an error; it is not created.
    EXPECT_EQ(ReplaceFile(folder / "missing/file", "x", 0600), ENOENT);
}

TEST(FileIO, CreateFileOnceNeverReplaces) {
    const TempFolder folder;
    const std::string path = folder / "default.ini";
    EXPECT_EQ(CreateFileOnce(path, "first", 0600), 0);
    EXPECT_EQ(ModeOf(path), 0600u);
    // An existing file counts as success, so the result 0 does not tell whether the file was
    // written. The content read back still being "first" shows that it was left alone.
    EXPECT_EQ(CreateFileOnce(path, "second", 0644), 0);
    EXPECT_EQ(ReadFile(path), "first");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
    EXPECT_EQ(CreateFileOnce(folder / "missing/file", "x", 0600), ENOENT);
}

}  // namespace
