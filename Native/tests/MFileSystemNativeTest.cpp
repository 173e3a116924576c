// The file system "file" as the plug-in in the program folder serves it:
// the factory, the drive list, folder listings with sizes, times and
// attributes, streams (split ones included), existence tests and deletion.
#include "NativeTestSupport.h"
#include "OpenFileSystem.h"

#include "IO/IFile.h"
#include "IO/MFileTime.h"
#include "IO/PathWithReplacement.h"
#include "Plugin/IPluginHandler.h"
#include "ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <climits>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

namespace {

using Core::IFileSystem;
using Core::MPathString;
using Core::MReference;
using Core::MString;
using NativeTest::P;
using testing::HasSubstr;

// Checks the "file" file system on real folders: a test prepares them with plain system calls,
// acts through a file system object, and compares what is then on disk or in the thrown text. An
// object remembers the folder last opened, so Open comes before First, First before Next, and bare
// names are looked up in that folder. A keeping write runs from OpenStream with "cwok" through
// Close to a Command that puts the replacement in place or discards it, on the same object
// throughout. The KeepingOpen tests run twice, with writes confined to the scratch folder and
// without.
MReference<IFileSystem> FileSystem() { return Cwfs::OpenFileSystem(Core::MURLString("file://")); }

// The names of a listing as "name" or "name/" for folders.
std::set<std::string> Listing(IFileSystem& fs, const std::string& folder, const char* mode) {
    std::set<std::string> names;
    fs.Open(P(folder), MString(mode));
    for (bool more = fs.First(); more; more = fs.Next()) {
        // Pos counts from 1, so the lone letter "d" gives 1 and a missing letter does not pass the
        // test.
        const bool isFolder = fs.GetAttrib().Pos('d') > 0;
        names.insert(std::string(fs.GetName().view()) + (isFolder ? "/" : ""));
    }
    return names;
}

// Appends just the n bytes a read returned, so short reads do no harm, and stops at zero or a
// negative result. With parts of 7, 6 and 8 bytes the second read asks for "789abcd", six bytes of
// one part and one of the next.
std::string ReadStream(Core::IByteStream& stream) {
    std::string text;
    char buffer[7];  // small, so reads cross part ends
    for (int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
}

TEST(LocalFileSystem, ThePlugInServesNewFileSystemsNamedFile) {
    // Opened and dropped at once, so that the lookup below follows at least one opening even when
    // this test runs alone.
    FileSystem();
    const MReference<Core::IPlugin> plugin =
        Core::IPluginHandler::GetInstance()->GetPlugins()->Get(MString("file"));
    ASSERT_TRUE(plugin.IsValid());
    EXPECT_EQ(plugin->GetInterfaceName(), MString("Core::IFileSystem"));
    EXPECT_EQ(plugin->GetImplementationName(), MString("MFileSystemNative"));
    // Both temporaries live until the end of the statement, so different addresses do mean
    // different objects; an object freed earlier could have lent its address to the next.
    EXPECT_NE(FileSystem().GetReference(), FileSystem().GetReference());
    EXPECT_THAT(NativeTest::FailureText([] { Cwfs::OpenFileSystem(Core::MURLString("nope://x")); }),
                HasSubstr("Unknown url type: nope"));
}

TEST(LocalFileSystem, TheEmptyPathListsTheDrives) {
    MReference<IFileSystem> fs = FileSystem();
    EXPECT_EQ(fs->Open(P(""), MString("")), 0);
    ASSERT_TRUE(fs->First());
    bool root = false;
    // First already stands on an entry, so the body has to run before Next is called; a plain
    // while over Next would skip that drive.
    do {
        EXPECT_EQ(fs->GetAttrib(), MString("d"));
        EXPECT_EQ(fs->GetSize(), 0);
        EXPECT_EQ(fs->GetPath(), MPathString(""));
        EXPECT_GT(fs->GetValue(MString("type")).Length(), 0);
        EXPECT_GT(fs->GetValue(MString("label")).Length(), 0);
        // Other drives depend on the machine, so the root is the one name that must turn up, at
        // whatever position.
        root = root || fs->GetName() == MString("/");
    } while (fs->Next());
    EXPECT_TRUE(root);
    EXPECT_EQ(fs->GetValue(MString("free_space")), MString(""));  // no folder opened
}

TEST(LocalFileSystem, FoldersListTheirFilesAndFoldersOnly) {
    NativeTest::Scratch scratch;
    const std::string dir = scratch / "dir";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir + "/sub1").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir + "/sub2").c_str(), 0755), 0);
    NativeTest::WriteFile(dir + "/f1", "12345");
    NativeTest::WriteFile(dir + "/f2", "");
    // A link to a file counts as a file and is listed. The link to a folder and the pipe made next
    // must be missing from both listings below.
    ASSERT_EQ(::symlink("f1", (dir + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("sub1", (dir + "/folder-link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0);

    MReference<IFileSystem> fs = FileSystem();
    EXPECT_EQ(Listing(*fs, dir, "d"), (std::set<std::string>{"sub1/", "sub2/"}));
    EXPECT_EQ(Listing(*fs, dir, ""), (std::set<std::string>{"sub1/", "sub2/", "f1", "f2", "link"}));
    EXPECT_EQ(fs->GetPath(), P(dir));

    // The listing before has called First, so a fresh Open is needed to show that opening resets
    // the walk and Next fails until First is called again.
    fs->Open(P(dir), MString(""));
    EXPECT_THAT(NativeTest::FailureText([&] { fs->Next(); }), HasSubstr("11177520,18392792,First not called"));
    EXPECT_EQ(fs->Open(P(dir + "/f1"), MString("")), -1);  // a file: the folder stays opened
    ASSERT_TRUE(fs->First());
    EXPECT_EQ(fs->GetPath(), P(dir));
    EXPECT_TRUE(fs->Exists(P("f2")));  // a bare name in the opened folder
    EXPECT_FALSE(fs->Exists(P("f3")));
    // The last part of a path may be a pattern, and one match is enough: f1 fits "f*", while
    // nothing here begins with q.
    EXPECT_TRUE(fs->Exists(P(dir + "/f*")));
    EXPECT_FALSE(fs->Exists(P(dir + "/q*")));

    ASSERT_EQ(::mkdir((scratch / "Temporary Internet Files").c_str(), 0755), 0);
    // The folder has to hold something, or the empty listing below would prove nothing: it shows
    // that the contents are passed over although the file is there.
    NativeTest::WriteFile(scratch / "Temporary Internet Files/cached", "x");
    EXPECT_TRUE(Listing(*fs, scratch / "Temporary Internet Files", "").empty());
}

TEST(LocalFileSystem, FoldersListTheirEntriesInTheByteOrderOfTheirNames) {
    NativeTest::Scratch scratch;
    // Created in an order unlike the expected one, so that a listing in order of creation would
    // fail.
    for (const char* name : {"b", "\xc3\xa4", "a0", "B", "_", "a"}) NativeTest::WriteFile(scratch / name, "");
    ASSERT_EQ(::mkdir((scratch / "sub").c_str(), 0755), 0);
    MReference<IFileSystem> fs = FileSystem();
    fs->Open(P(scratch.Path()), MString(""));
    std::vector<std::string> names;
    for (bool more = fs->First(); more; more = fs->Next()) names.emplace_back(fs->GetName().view());
    // Bytes compare as unsigned: B is 0x42, _ is 0x5f, a is 0x61, and the first byte of the last
    // name is 0xc3. Compared as signed characters, that name would come first. The folder "sub" is
    // sorted in among the files, not put before them.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "_", "a", "a0", "b", "sub", "\xc3\xa4"}));
}

TEST(LocalFileSystem, EntriesCarrySizeTimesAndAttributes) {
    NativeTest::Scratch scratch;
    NativeTest::WriteFile(scratch / ".notes", "12345");
    // utimensat takes the access time first and the write time second. A FILETIME counts steps of
    // 100 ns, so the fractions are one step and five steps, which a conversion by whole seconds
    // would lose.
    const timespec times[2] = {{1000000000, 100}, {1200000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (scratch / ".notes").c_str(), times, 0), 0);
    ASSERT_EQ(::chmod((scratch / ".notes").c_str(), 0444), 0);

    MReference<IFileSystem> fs = FileSystem();
    fs->Open(P(scratch.Path()), MString(""));
    ASSERT_TRUE(fs->First());
    EXPECT_EQ(fs->GetName(), MString(".notes"));
    EXPECT_EQ(fs->GetSize(), 5);
    // The h goes with the leading dot and the r with mode 0444; a fresh file with neither reads
    // just "a" in the tests further down.
    EXPECT_EQ(fs->GetAttrib(), MString("ahr"));
    Core::MFileTime creation, access, write;
    fs->GetTimes(creation, access, write);
    // The low word holds the fine part, so the five steps of 100 ns must have survived. For the
    // access time the high word alone is compared, and one step of that is about 429 seconds.
    EXPECT_EQ(write.time.dwLowDateTime, Core::Platform::FileTimeFromUnix(times[1]).dwLowDateTime);
    EXPECT_EQ(access.time.dwHighDateTime, Core::Platform::FileTimeFromUnix(times[0]).dwHighDateTime);
    EXPECT_FALSE(fs->Next());
    // A text that is no number becomes 0 here, so an empty or unreadable answer fails the check as
    // well.
    EXPECT_GT(fs->GetValue(MString("free_space")).ToIntDef(0), 0);
    EXPECT_EQ(fs->GetValue(MString("max_file_size")), MString("1099511627776"));
    // A drive has a type, as the drive list shows; an opened folder answers the same question with
    // an empty text.
    EXPECT_EQ(fs->GetValue(MString("type")), MString(""));
}

TEST(LocalFileSystem, FolderStillToBeMadeHasTheRoomOfTheFolderAboveIt) {
    NativeTest::Scratch scratch;
    MReference<IFileSystem> fs = FileSystem();
    // None of the three folders exists, so the nearest one that can answer for the free space is
    // the scratch folder. The result of Open is left unchecked, because only the values asked for
    // afterwards matter.
    fs->Open(P(scratch.Path() + "/not/yet/made"), MString(""));
    EXPECT_GT(fs->GetValue(MString("free_space")).ToIntDef(0), 0);
    EXPECT_EQ(fs->GetValue(MString("max_file_size")), MString("1099511627776"));
}

TEST(LocalFileSystem, StreamsCreateTheirFoldersAndReportFailures) {
    NativeTest::Scratch scratch;
    const CoreTest::LogInto log(scratch.Path());
    MReference<IFileSystem> fs = FileSystem();
    {
        // Neither x nor x/y exists yet, so the open has to make both. The stream is not closed by
        // hand: the end of the block releases it before the file is read back.
        MReference<Core::IByteStream> out = fs->OpenStream(P(scratch / "x/y/z:1 ü.txt"), MString("cwo"));
        out->Write("hello", 5);
    }
    EXPECT_EQ(CoreTest::ReadFile(scratch / "x/y/z:1 ü.txt"), "hello");

    // With x/y opened, the bare name below must lead to the same file as the full path did.
    fs->Open(P(scratch / "x/y"), MString(""));
    EXPECT_EQ(ReadStream(*fs->OpenStream(P("z:1 ü.txt"), MString("r"))), "hello");

    const std::string missing = scratch / "none.txt";
    const std::string failure = NativeTest::FailureText([&] { fs->OpenStream(P(missing), MString("r")); });
    EXPECT_THAT(failure, HasSubstr("17696702,19823741,Unable to open file (r): '" + missing + "', No such file"));
    // A plain file stands where a folder is needed, so making "plain/sub" fails with "Not a
    // directory". The message names the folder that could not be made, not the file f that was
    // asked for.
    NativeTest::WriteFile(scratch / "plain", "");
    EXPECT_THAT(NativeTest::FailureText([&] { fs->OpenStream(P(scratch / "plain/sub/f"), MString("cwo")); }),
                HasSubstr("17696702,70034384,Create Dir failed: " + scratch / "plain/sub" + ", Not a directory"));
}

// A keeping open ("k") writes beside an existing plain file, which stays as
// it was until its replacement is put in place; a replacement dropped, or
// left when the file system goes, leaves nothing of its own. Confined or not.
class KeepingOpen : public ::testing::TestWithParam<bool> {};

TEST_P(KeepingOpen, LeavesTheOldFileUntilTheNewOneIsPutInItsPlace) {
    NativeTest::Scratch scratch;
    const std::string file = scratch / "sub/a.txt";
    // Reads the folder directly instead of asking the file system under test, so a leftover under
    // whatever name would show.
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "sub"))
            found.insert(entry.path().filename().string());
        return found;
    };
    // Writes and closes a replacement but leaves it waiting, and checks that the old content is
    // still under the name. The caller then decides its fate: put in place, discarded, or left to
    // the end of fs.
    const auto open = [&](MReference<IFileSystem>& fs, const char* text) {
        if (GetParam()) fs->Command(MString(Core::kConfineWritesCommand), MString(scratch.Path().c_str()));
        const std::string before = CoreTest::ReadFile(file);
        MReference<Core::IByteStream> out = fs->OpenStream(P(file), MString("cwok"));
        out->Write(text, static_cast<int64_t>(std::strlen(text)));
        out->Close();
        EXPECT_EQ(fs->Command(MString(Core::kAwaitsPlaceCommand), MString(file.c_str())), MString("1"));
        EXPECT_EQ(CoreTest::ReadFile(file), before);
    };
    std::filesystem::create_directories(scratch / "sub");
    NativeTest::WriteFile(file, "old");
    ::chmod(file.c_str(), 0640);
    {
        // The block matters: the file system is gone before the result is checked, so its cleanup
        // must not undo a replacement already put in place.
        MReference<IFileSystem> fs = FileSystem();
        open(fs, "new");
        EXPECT_EQ(fs->Command(MString(Core::kPutInPlaceCommand), MString(file.c_str())), MString("1"));
        EXPECT_EQ(fs->Command(MString(Core::kAwaitsPlaceCommand), MString(file.c_str())), MString(""));
    }
    EXPECT_EQ(CoreTest::ReadFile(file), "new");
    struct stat state {};
    ASSERT_EQ(::stat(file.c_str(), &state), 0);
    // The new file took over the mode of the old one; with a umask of 022 a newly made file would
    // usually have 0644. The mask 0777 takes off the bits for the kind of file.
    EXPECT_EQ(state.st_mode & 0777, 0640u);
    {
        MReference<IFileSystem> fs = FileSystem();
        // Two ways to give up a replacement on one object: the first is discarded by command,
        // which must leave the name free for a second keeping open, and the second is removed when
        // fs ends with the block.
        open(fs, "dropped");
        fs->Command(MString(Core::kDiscardReplacementCommand), MString(file.c_str()));
        open(fs, "left when the file system goes");
    }
    EXPECT_EQ(CoreTest::ReadFile(file), "new");
    EXPECT_EQ(names(), (std::set<std::string>{"a.txt"}));

    // No old file: written beside its name all the same, so that nothing
    // cut short ever stands under it; dropped, it leaves no file at all.
    MReference<IFileSystem> fs = FileSystem();
    const std::string fresh = scratch / "sub/b.txt";
    // The discarded turn has to come first: the other one leaves b.txt behind, and after that
    // there would be an old file under the name.
    for (const bool kept : {false, true}) {
        if (GetParam()) fs->Command(MString(Core::kConfineWritesCommand), MString(scratch.Path().c_str()));
        MReference<Core::IByteStream> out = fs->OpenStream(P(fresh), MString("cwok"));
        out->Write("b", 1);
        out->Close();
        EXPECT_EQ(fs->Command(MString(Core::kAwaitsPlaceCommand), MString(fresh.c_str())), MString("1"));
        // Closing alone does not make the name appear; that takes the command to put it in place.
        EXPECT_FALSE(std::filesystem::exists(fresh));
        if (!kept) {
            fs->Command(MString(Core::kDiscardReplacementCommand), MString(fresh.c_str()));
            EXPECT_EQ(names(), (std::set<std::string>{"a.txt"}));
            continue;
        }
        EXPECT_EQ(fs->Command(MString(Core::kPutInPlaceCommand), MString(fresh.c_str())), MString("1"));
        EXPECT_EQ(CoreTest::ReadFile(fresh), "b");
    }
}

// A line feed is a byte of a name like any other: the commands that put a
// replacement in place take the whole path, and the writer's own name of a
// replacement comes after a zero byte, not after a line feed.
TEST_P(KeepingOpen, NamesWithLineFeedsArePutInPlaceWhole) {
    NativeTest::Scratch scratch;
    // Line feeds in the middle, at the end, at the start, and in both a folder and a file name, so
    // cutting or trimming at any of these places would reach the wrong path.
    for (const std::string name : {"line\nfeed.txt", "ends\n", "\nbegins", "sub\ndir/inner\n.txt"}) {
        SCOPED_TRACE(name);
        const std::string file = scratch / name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        MReference<IFileSystem> fs = FileSystem();
        if (GetParam()) fs->Command(MString(Core::kConfineWritesCommand), MString(scratch.Path().c_str()));
        // The first turn finds no file under the name and the second replaces the one just made,
        // so both ways of putting in place meet each name.
        for (const char* text : {"first", "second"}) {
            MReference<Core::IByteStream> out = fs->OpenStream(P(file), MString("cwok"));
            out->Write(text, static_cast<int64_t>(std::strlen(text)));
            out->Close();
            EXPECT_EQ(fs->Command(MString(Core::kPutInPlaceCommand), MString(file.c_str())), MString("1"));
            EXPECT_EQ(CoreTest::ReadFile(file), text);
        }
        // A writer's own replacement name beside it.
        const std::string own = file + ".run1" + Core::kReplacementSuffix;
        // Written directly, not through OpenStream, so the file system learns of this replacement
        // only from the combined path passed to the command.
        NativeTest::WriteFile(own, "own");
        EXPECT_EQ(fs->Command(MString(Core::kPutInPlaceCommand),
                              Core::PathWithReplacement(MString(file.c_str()), MString(own.c_str()))),
                  MString("1"));
        EXPECT_EQ(CoreTest::ReadFile(file), "own");
        // The replacement was moved and not copied: its own name is gone once the target holds its
        // content.
        EXPECT_FALSE(std::filesystem::exists(own));
        NativeTest::WriteFile(own, "dropped");
        fs->Command(MString(Core::kDiscardReplacementCommand),
                    Core::PathWithReplacement(MString(file.c_str()), MString(own.c_str())));
        EXPECT_FALSE(std::filesystem::exists(own));
        // Discarding removes the named replacement alone; the target keeps what was put in place a
        // moment ago.
        EXPECT_EQ(CoreTest::ReadFile(file), "own");
    }
}

// A file not there yet has no name while it is written (where the file
// system makes such files), so a run killed meanwhile leaves nothing in its
// folder; a folder on the way that is a link is refused as for any write.
TEST_P(KeepingOpen, ANewFileLeftByAKilledRunLeavesNothingBehind) {
    NativeTest::Scratch scratch;
    std::filesystem::create_directories(scratch / "sub");
    const std::string fresh = scratch / "sub/b.txt";
    // The child reports through this pipe that its bytes are written. Without it the kill could
    // come before the file was opened, and the empty folder would prove nothing.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        try {
            MReference<IFileSystem> fs = FileSystem();
            if (GetParam()) fs->Command(MString(Core::kConfineWritesCommand), MString(scratch.Path().c_str()));
            MReference<Core::IByteStream> out = fs->OpenStream(P(fresh), MString("cwok"));
            out->Write("half", 4);
            (void)!::write(ready[1], "w", 1);
            // The stream is neither closed nor released, and SIGKILL lets no destructor run, so
            // any cleanup left is up to the system.
            for (;;) ::pause();  // killed here, mid-file
        } catch (...) {
        }
        ::_exit(1);  // never back into the test runner
    }
    ::close(ready[1]);
    char sign = 0;
    // The parent has closed its own writing end, so a child that failed and exited makes this read
    // return 0 instead of waiting for ever.
    EXPECT_EQ(::read(ready[0], &sign, 1), 1);
    ::close(ready[0]);
    ::kill(writer, SIGKILL);
    int status = 0;
    // Waiting makes sure that the child is gone and its descriptors are closed before the folder
    // is looked at.
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "sub"));

    std::filesystem::create_directories(scratch / "elsewhere");
    std::filesystem::create_directory_symlink(scratch / "elsewhere", scratch / "sub/linked");
    MReference<IFileSystem> fs = FileSystem();
    // Confined here whatever the parameter says, since the refusal of links is what this half
    // checks.
    fs->Command(MString(Core::kConfineWritesCommand), MString(scratch.Path().c_str()));
    EXPECT_THAT(NativeTest::FailureText([&] { fs->OpenStream(P(scratch / "sub/linked/c.txt"), MString("cwok")); }),
                HasSubstr("Symbolic link in the way: " + scratch / "sub/linked"));
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "elsewhere"));
}

// A process that may not link a file by its descriptor alone (no
// CAP_DAC_READ_SEARCH, as for most users) still names a new file, and one
// whose name was taken meanwhile still replaces that file whole.
TEST_P(KeepingOpen, ANewFileIsNamedWithoutThePowersOfRoot) {
    NativeTest::Scratch scratch;
    std::filesystem::create_directories(scratch / "sub");
    // Capabilities taken from the permitted set cannot be regained, so a child gives them up and
    // the test runner keeps its own.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        bool named = false;
        try {
            // The exit code is what the child reports back: 2 when the capabilities could not be
            // dropped, which skips the test, 1 for a failure and 0 for success. A failed check
            // inside the child would not reach the parent's test result.
            if (!NativeTest::DropFileCapabilities(true)) ::_exit(2);
            MReference<IFileSystem> fs = FileSystem();
            if (GetParam()) fs->Command(MString(Core::kConfineWritesCommand), MString(scratch.Path().c_str()));
            // Set only once the setup has gone through; from here a single failed command turns it
            // false for good.
            named = true;
            for (const char* name : {"b.txt", "c.txt"}) {
                const std::string path = scratch / ("sub/" + std::string(name));
                MReference<Core::IByteStream> out = fs->OpenStream(P(path), MString("cwok"));
                // Both names are five characters long, so each file holds its own name as its
                // content.
                out->Write(name, 5);
                out->Close();
                // The name is taken after the replacement is complete and before it is put in
                // place, so c.txt has to replace a file that was not there at the open.
                if (std::string(name) == "c.txt") NativeTest::WriteFile(path, "taken meanwhile");
                named = named && fs->Command(MString(Core::kPutInPlaceCommand), MString(path.c_str())) == MString("1");
            }
        } catch (...) {
            named = false;
        }
        ::_exit(named ? 0 : 1);  // never back into the test runner
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "the capabilities could not be dropped";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(CoreTest::ReadFile(scratch / "sub/b.txt"), "b.txt");
    EXPECT_EQ(CoreTest::ReadFile(scratch / "sub/c.txt"), "c.txt");
    // Just the two files: no helper name used on the way to naming them may stay behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "sub"), {}), 2);
}

// The tests of KeepingOpen run only through this line, and the parameter becomes the last part of
// their names.
INSTANTIATE_TEST_SUITE_P(Writes, KeepingOpen, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Confined" : "Anywhere"; });

TEST(LocalFileSystem, AKeepingOpenNeverWritesThroughALinkWhereTheOldFileWas) {
    NativeTest::Scratch scratch;
    NativeTest::WriteFile(scratch / "elsewhere", "theirs");
    std::filesystem::create_directories(scratch / "rest");
    std::filesystem::create_symlink(scratch / "elsewhere", scratch / "rest/a.txt");
    MReference<IFileSystem> fs = FileSystem();
    // The link lies inside the confined folder while its target lies outside, so following it
    // would write beyond the limit.
    fs->Command(MString(Core::kConfineWritesCommand), MString((scratch / "rest").c_str()));
    EXPECT_THAT(NativeTest::FailureText([&] { fs->OpenStream(P(scratch / "rest/a.txt"), MString("cwok")); }),
                HasSubstr("Symbolic link in the way: " + scratch / "rest/a.txt"));
    EXPECT_EQ(CoreTest::ReadFile(scratch / "elsewhere"), "theirs");
    // The refused open must also leave the link itself alone, not put a new file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "rest/a.txt"));
}

TEST(LocalFileSystem, DeleteRemovesFilesOnlyAndSaysWhenItCannot) {
    NativeTest::Scratch scratch;
    const CoreTest::LogInto log(scratch.Path());
    MReference<IFileSystem> fs = FileSystem();
    NativeTest::WriteFile(scratch / "f", "x");
    NativeTest::WriteFile(scratch / "locked", "x");
    ::chmod((scratch / "locked").c_str(), 0444);
    ASSERT_EQ(::mkdir((scratch / "full").c_str(), 0755), 0);
    NativeTest::WriteFile(scratch / "full/g", "x");

    EXPECT_EQ(fs->Delete(P(scratch / "f")), 0);
    EXPECT_FALSE(fs->Exists(P(scratch / "f")));
    // Deleting a missing file is a failure that throws, not a quiet success.
    EXPECT_THAT(NativeTest::FailureText([&] { fs->Delete(P(scratch / "f")); }),
                HasSubstr("77193632,37853356,File does not exist: " + scratch / "f"));
    // The system's own unlink goes by the permissions of the folder, not of the file, so this
    // refusal rests on the file's missing write permission.
    EXPECT_THAT(NativeTest::FailureText([&] { fs->Delete(P(scratch / "locked")); }),
                HasSubstr("77193632,85316094,Delete failed: " + scratch / "locked" + ", Permission denied"));
    EXPECT_TRUE(fs->Exists(P(scratch / "locked")));
    fs->Open(P(scratch / "full"), MString(""));
    EXPECT_EQ(fs->Delete(P("g")), 0);  // a bare name in the opened folder
    // Its only file was deleted just before, so the folder is refused for being a folder and not
    // for being full.
    EXPECT_THAT(NativeTest::FailureText([&] { fs->Delete(P(scratch / "full")); }),
                HasSubstr("85316094,Delete failed: " + scratch / "full" + ", Is a directory"));
    EXPECT_TRUE(fs->Exists(P(scratch / "full")));  // empty, and still left in place
}

// A listing reads each entry's archive mark relative to its folder, and a
// listed entry opens relative to it, also where the whole path is too long
// for the system to take.
TEST(LocalFileSystem, ListedEntriesCarryTheirArchiveBitAndOpenBelowLongPaths) {
    NativeTest::Scratch scratch;
    // The same steps run on a short path and on one beyond PATH_MAX; the trace prints the length
    // to tell them apart.
    for (const std::string& folder : {scratch.Path(), NativeTest::DeepPath(scratch.Path())}) {
        SCOPED_TRACE(folder.size());
        MReference<IFileSystem> fs = FileSystem();
        // The stream is a temporary and is released at the end of the statement, so the write is
        // finished when the lambda returns.
        const auto write = [&](const char* text) {
            fs->OpenStream(P(folder + "/f.txt"), MString("cwo"))->Write(text, static_cast<int64_t>(std::strlen(text)));
        };
        write("first");
        fs->Open(P(folder), MString(""));
        ASSERT_TRUE(fs->First());
        EXPECT_EQ(fs->GetAttrib(), MString("a"));
        {
            MReference<Core::IByteStream> stream = fs->OpenStream(P("f.txt"), MString("r"));
            EXPECT_EQ(ReadStream(*stream), "first");
            // The cast gives a second view of the same object without owning it, so the pointer is
            // good only as long as stream is held.
            auto* file = dynamic_cast<Core::IFile*>(stream.GetObject());
            ASSERT_NE(file, nullptr);
            file->SetAttrib(file->GetAttrib().Replace(MString("a"), MString("")));
        }
        // Opened anew before each look at the attributes, so that the listing has to read the
        // current state of the entry.
        fs->Open(P(folder), MString(""));
        ASSERT_TRUE(fs->First());
        // With the archive letter cleared no other letter is left, and that is shown as "n", not
        // as an empty text.
        EXPECT_EQ(fs->GetAttrib(), MString("n"));
        write("changed");
        fs->Open(P(folder), MString(""));
        ASSERT_TRUE(fs->First());
        EXPECT_EQ(fs->GetAttrib(), MString("a"));
    }
}

// The archive bit cleared from attributes read before the file changed
// stays set: the mark holds the state that was read, not the new one.
TEST(LocalFileSystem, AFileChangedBetweenReadingAndClearingItsBitKeepsIt) {
    NativeTest::Scratch scratch;
    NativeTest::WriteFile(scratch / "f", "one");
    MReference<IFileSystem> fs = FileSystem();
    MReference<Core::IByteStream> stream = fs->OpenStream(P(scratch / "f"), MString("r"));
    auto* file = dynamic_cast<Core::IFile*>(stream.GetObject());
    ASSERT_NE(file, nullptr);
    const MString letters = file->GetAttrib();
    EXPECT_EQ(letters, MString("a"));
    // The size goes from 3 to 10 bytes, so the change can be told even if both writes got the same
    // time stamp.
    NativeTest::WriteFile(scratch / "f", "longer now");
    file->SetAttrib(letters.Replace(MString("a"), MString("")));
    EXPECT_EQ(file->GetAttrib(), MString("a"));
}

// A file that comes to a place after Exists found it empty, before the
// keeping open or while its new file is written, is still replaced whole by
// it, never written into, and nothing else stays in the folder.
TEST(LocalFileSystem, AFileThatAppearsAfterExistsIsStillReplacedWhole) {
    // The other file comes either before the keeping open or between Write and Close. Each turn
    // has a scratch folder of its own, so Exists starts from an empty place both times.
    for (const bool whileWritten : {false, true}) {
        NativeTest::Scratch scratch;
        MReference<IFileSystem> fs = FileSystem();
        const std::string path = scratch / "late.txt";
        EXPECT_FALSE(fs->Exists(P(path)));
        if (!whileWritten) NativeTest::WriteFile(path, "someone else's");
        MReference<Core::IByteStream> out = fs->OpenStream(P(path), MString("cwok"));
        out->Write("new", 3);
        if (whileWritten) NativeTest::WriteFile(path, "someone else's");
        out->Close();
        EXPECT_EQ(CoreTest::ReadFile(path), "someone else's");  // until the new one is put in place
        EXPECT_EQ(fs->Command(MString(Core::kAwaitsPlaceCommand), MString(path.c_str())), MString("1"));
        EXPECT_EQ(fs->Command(MString(Core::kPutInPlaceCommand), MString(path.c_str())), MString("1"));
        EXPECT_EQ(CoreTest::ReadFile(path), "new") << whileWritten;
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"late.txt"})) << whileWritten;
    }
}

// Confined writes go from folder to folder as a restore does: into
// siblings and cousins of the folder before, into a folder removed and made
// again meanwhile, and never through a link put where a folder was.
TEST(LocalFileSystem, ConfinedWritesFollowTheirFoldersAsTheyChange) {
    NativeTest::Scratch scratch;
    const std::string root = scratch / "rest";
    MReference<IFileSystem> fs = FileSystem();
    // The folder is named as the limit before it exists; the first write below has to make it.
    fs->Command(MString(Core::kConfineWritesCommand), MString(root.c_str()));
    const auto write = [&](const std::string& relative) {
        MReference<Core::IByteStream> out = fs->OpenStream(P(root + "/" + relative), MString("cwo"));
        // Each file holds its own relative path, so a write that landed in the wrong folder shows
        // up when the content is compared.
        out->Write(relative.data(), static_cast<int64_t>(relative.size()));
        out->Close();
        EXPECT_EQ(CoreTest::ReadFile(root + "/" + relative), relative);
    };
    // The order is the point: from c to its sibling d, across to the cousin a/x, up to the limit
    // itself, and back down into a/b/c.
    for (const char* relative : {"a/b/c/f1", "a/b/d/f2", "a/x/f3", "top", "a/b/c/f4"}) write(relative);

    std::filesystem::remove_all(root + "/a/b");
    // The folder of the last write has just been removed, so a/b and c must be made again; a
    // descriptor still held from before would lead to a folder without a name.
    write("a/b/c/f5");

    std::filesystem::create_directories(scratch / "outside");
    std::filesystem::remove_all(root + "/a/b/c");
    std::filesystem::create_directory_symlink(scratch / "outside", root + "/a/b/c");
    EXPECT_THAT(NativeTest::FailureText([&] { fs->OpenStream(P(root + "/a/b/c/f6"), MString("cwo")); }),
                HasSubstr("Symbolic link in the way: " + root + "/a/b/c"));
    // An empty folder shows that the refusal came before a file was made behind the link.
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "outside"));
}

TEST(LocalFileSystem, FoldersBeyondPathMaxAreListedWrittenAndDeleted) {
    NativeTest::Scratch scratch;
    const std::string deep = NativeTest::DeepPath(scratch.Path());
    // 24 levels of a slash and 200 letters come to 24 * 201 = 4824 characters, above the 4096 of
    // PATH_MAX on Linux even before the scratch path is counted.
    ASSERT_GT(deep.size(), static_cast<size_t>(PATH_MAX));
    MReference<IFileSystem> fs = FileSystem();
    fs->OpenStream(P(deep + "/leaf.txt"), MString("cwo"))->Write("deep", 4);
    EXPECT_EQ(Listing(*fs, deep, ""), std::set<std::string>{"leaf.txt"});
    EXPECT_EQ(ReadStream(*fs->OpenStream(P(deep + "/leaf.txt"), MString("r"))), "deep");
    EXPECT_EQ(fs->Delete(P(deep + "/leaf.txt")), 0);
    EXPECT_TRUE(Listing(*fs, deep, "").empty());
}

TEST(LocalFileSystem, ArchiveFilesSplitAtTheTestPartSizeAndReadBackAcrossParts) {
    NativeTest::Scratch scratch;
    const CoreTest::ScopedEnvironment partSize("CAIRNSTOW_TEST_PART_SIZE", "10");
    MReference<IFileSystem> fs = FileSystem();
    const std::string path = scratch / "t/Daily.cwa";
    {
        MReference<Core::IFile> out = fs->OpenStream(P(path), MString("cwo"));
        // The limit is 10 bytes, and no write here is cut in two: 7 + 6 = 13 and 6 + 8 = 14 both
        // pass it, so the parts hold 7, 6 and 8 bytes, 21 in all.
        out->Write("0123456", 7);
        out->Write("789abc", 6);  // would cross 10: a new part
        out->Write("defghijk", 8);
        EXPECT_EQ(out->GetSize(), 21);
    }
    // The first part keeps the plain name, and the numbers start at .002 for the second.
    EXPECT_EQ(CoreTest::ReadFile(path), "0123456");
    EXPECT_EQ(CoreTest::ReadFile(path + ".002"), "789abc");
    EXPECT_EQ(CoreTest::ReadFile(path + ".003"), "defghijk");
    {
        MReference<Core::IFile> in = fs->OpenStream(P(path), MString("r"));
        EXPECT_EQ(in->GetSize(), 21);
        EXPECT_EQ(ReadStream(*in), "0123456789abcdefghijk");
        // 21 - 15 = 6, the last byte of the first part. The nine bytes read next take one from
        // that part, six from the second and two from the third, in a single call.
        EXPECT_EQ(in->Seek(-15, 'e'), 6);
        char buffer[9];
        ASSERT_EQ(in->Read(buffer, 9), 9);
        EXPECT_EQ(std::string(buffer, 9), "6789abcde");
    }
    // The limit of 10 still holds here, yet 13 bytes stay in one file: this name does not end in
    // .cwa as the archive's does.
    fs->OpenStream(P(scratch / "t/plain.bin"), MString("cwo"))->Write("0123456789abc", 13);
    EXPECT_EQ(CoreTest::ReadFile(scratch / "t/plain.bin").size(), 13u);
}

TEST(LocalFileSystem, AnArchiveWrittenWholeOverASplitOneLeavesNoOldParts) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "Daily.cwa";
    MReference<IFileSystem> fs = FileSystem();
    {
        // Three bytes and three more pass the limit of 4, so each piece gets a part of its own.
        // The variable lasts only for this block, and out, declared after it, is released first.
        const CoreTest::ScopedEnvironment partSize("CAIRNSTOW_TEST_PART_SIZE", "4");
        MReference<Core::IByteStream> out = fs->OpenStream(P(path), MString("cwo"));
        for (const char* piece : {"012", "345", "678"}) out->Write(piece, 3);
    }
    ASSERT_EQ(CoreTest::ReadFile(path + ".003"), "678");
    // A link under the next part number, put there by hand, shows whether the cleanup removes the
    // link or follows it to the file it names.
    ASSERT_EQ(::symlink((scratch / "kept").c_str(), (path + ".004").c_str()), 0);
    NativeTest::WriteFile(scratch / "kept", "k");

    fs->OpenStream(P(path), MString("cwo"))->Write("new", 3);  // whole: this folder does not split
    // access follows links, and "kept" exists, so a .004 still in place would be found here.
    for (const char* part : {".002", ".003", ".004"}) EXPECT_NE(::access((path + part).c_str(), F_OK), 0) << part;
    EXPECT_EQ(CoreTest::ReadFile(scratch / "kept"), "k");  // the link went, not what it named
    // Reading stops after the new bytes, which it would not do if an old part were still taken for
    // a continuation.
    EXPECT_EQ(ReadStream(*fs->OpenStream(P(path), MString("r"))), "new");
}

}  // namespace
