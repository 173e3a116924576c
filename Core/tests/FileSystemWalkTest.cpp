/*
 * Checks an in-memory file system loaded as a plug-in, the breadth-first walk that runs on top of
 * the file system interface, and what the archive interface answers by default. The fixture takes
 * a new file system object for each test and resets the store, because objects share one store and
 * entries would carry over. Tests write through OpenStream with mode strings and read back with
 * Open, then First and Next until one answers false. The walk moves that same cursor, so a visitor
 * can ask the file system object about the entry it was called for.
 */
#include "IO/CatalogWalk.h"
#include "IO/IArchiveFileSystem.h"
#include "IO/MStringStreamImpl.h"
#include "ObjectTestSupport.h"
#include "memfs/MemFSClient.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Core;
using CoreTest::FailureText;
using CoreTest::LocSuffix;
using CoreTest::MemFSNumber;
using CoreTest::NewMemFS;

namespace {

std::string S(const MString& text) { return std::string(text.view()); }

// A fresh, empty store and one memfs object on it.
class MemFS : public ::testing::Test {
protected:
    // The fatal assertion leaves SetUp before the empty handle would be used, and the framework
    // then skips the test body.
    void SetUp() override {
        fs = NewMemFS();
        ASSERT_TRUE(fs.IsValid()) << "File/PMemFS.so did not load";
        fs->Command("reset", "");
    }
    // Writes one file. Folders on the way need no call of their own: "a/b/c.txt" alone makes "a"
    // and "a/b" appear in a walk. The stream handle goes at the end of the function.
    void Put(const char* path, const std::string& content = "") {
        MReference<IStringStream> text(new MStringStreamImpl(fs->OpenStream(path, "cwo")));
        text->Write(MString(std::string_view(content)));
    }
    // Opening with a "d" mode creates a folder; the returned stream is dropped at once.
    void Folder(const char* path) { fs->OpenStream(path, "dc"); }
    // Gives each entry as "name:attributes". The answer of Open is ignored, so a folder that does
    // not exist gives an empty list, not a failure.
    std::vector<std::string> List(const char* folder, const char* mode = "") {
        std::vector<std::string> names;
        fs->Open(folder, mode);
        for (bool more = fs->First(); more; more = fs->Next()) names.push_back(S(fs->GetName()) + ":" + S(fs->GetAttrib()));
        return names;
    }
    MReference<IFileSystem> fs;
};

using Names = std::vector<std::string>;

}  // namespace

// The entries are created out of order on purpose: b.txt comes before a.txt here, yet the listing
// gives a.txt first.
TEST_F(MemFS, ListsAFolderByNameWithTheAttributeFilter) {
    Put("top/b.txt", "bb");
    Folder("top/sub");
    // The letters after the dash become the attributes. This file lists as "hr", where one written
    // by Put lists as "a".
    fs->OpenStream("top/a.txt", "cwo-hr");
    Put("top/sub/deep.txt");
    EXPECT_EQ(List("top"), (Names{"a.txt:hr", "b.txt:a", "sub:d"}));
    // Slashes around the path make no difference, and "d" as the filter leaves only the folder.
    EXPECT_EQ(List("/top/", "d"), (Names{"sub:d"}));
    // The order of the filter's letters does not matter: "rh" finds the file listed as "hr".
    EXPECT_EQ(List("top", "rh"), (Names{"a.txt:hr"}));
    EXPECT_EQ(List(""), (Names{"top:d"}));
    EXPECT_EQ(List("nothing"), Names{});
}

// Open answers 0 for a folder, -1 for a file and something other than 0 for a missing path. After
// an Open that failed, First and Next both answer false.
TEST_F(MemFS, OpenAnswersWhatThePathNames) {
    Put("f.txt");
    EXPECT_EQ(fs->Open("", ""), 0);
    EXPECT_EQ(fs->Open("f.txt", ""), -1);
    EXPECT_NE(fs->Open("missing", ""), 0);
    EXPECT_FALSE(fs->First());
    EXPECT_FALSE(fs->Next());
    // The path and mode are recorded even though no folder "a/b" exists, so a test can read back
    // what the last Open was asked. Unknown keys and commands answer an empty text.
    fs->Open("a/b", "d");
    EXPECT_EQ(S(fs->GetValue("open_path")), "a/b");
    EXPECT_EQ(S(fs->GetValue("open_mode")), "d");
    EXPECT_EQ(S(fs->GetValue("no such key")), "");
    EXPECT_EQ(S(fs->Command("no such command", "x")), "");
}

TEST_F(MemFS, EntryDetailsExistsAndDelete) {
    Put("d/f.txt", "12345");
    Folder("d/empty");
    fs->Open("d", "");
    ASSERT_TRUE(fs->First());
    // Folders and files are sorted together by name, so "empty" precedes "f.txt". A folder reports
    // size 0, the file its five bytes.
    EXPECT_EQ(S(fs->GetName()), "empty");
    EXPECT_EQ(fs->GetSize(), 0);
    ASSERT_TRUE(fs->Next());
    EXPECT_EQ(S(fs->GetName()), "f.txt");
    EXPECT_EQ(fs->GetSize(), 5);
    MFileTime created, accessed, written;
    fs->GetTimes(created, accessed, written);
    EXPECT_NE(written, MFileTime());
    EXPECT_FALSE(written < created);
    EXPECT_EQ(S(fs->GetPath()), "d");
    EXPECT_FALSE(fs->Next());

    EXPECT_TRUE(fs->Exists("d/f.txt"));
    // Backslashes, also a leading one, name the same entry as forward slashes.
    EXPECT_TRUE(fs->Exists("\\d\\empty"));
    EXPECT_FALSE(fs->Exists("d/g.txt"));
    // A folder must be emptied first: "d" is refused here and goes only after its file and its
    // subfolder have gone.
    EXPECT_NE(fs->Delete("d"), 0);  // not empty
    EXPECT_EQ(fs->Delete("d/f.txt"), 0);
    EXPECT_NE(fs->Delete("d/f.txt"), 0);
    EXPECT_EQ(fs->Delete("d/empty"), 0);
    EXPECT_EQ(fs->Delete("d"), 0);
    // The root cannot be deleted, even with nothing left in it.
    EXPECT_NE(fs->Delete(""), 0);
    EXPECT_EQ(List(""), Names{});
}

TEST_F(MemFS, ObjectsShareOneStoreAndAreCounted) {
    const int live = MemFSNumber(*fs, "live_objects");
    const int destroyed = MemFSNumber(*fs, "destroyed_objects");
    {
        MReference<IFileSystem> other = NewMemFS();
        MReference<IByteStream> stream = other->OpenStream("shared.txt", "cwo");
        // Two more objects live now: the second file system and the stream it opened. Both kinds
        // count.
        EXPECT_EQ(MemFSNumber(*fs, "live_objects"), live + 2);
        other = MReference<IFileSystem>();  // the stream outlives its file system
        EXPECT_EQ(stream->Write("abc", 3), 3);
        // Only the file system has gone so far. The stream follows at the end of the block, which
        // brings the count to two.
        EXPECT_EQ(MemFSNumber(*fs, "destroyed_objects"), destroyed + 1);
    }
    EXPECT_EQ(MemFSNumber(*fs, "live_objects"), live);
    EXPECT_EQ(MemFSNumber(*fs, "destroyed_objects"), destroyed + 2);
    // The text is read back through another object after its writer and its stream are gone, so
    // the content belongs to the store.
    EXPECT_EQ(S(MStringStreamImpl(fs->OpenStream("shared.txt", "r")).Read(10)), "abc");
}

// The scheme is the name under which the handler lists the factory. The implementation name the
// factory gives is also the type the object table records for an object it made.
TEST_F(MemFS, TheFactoryNamesTheSchemeAndTheInterface) {
    MReference<IPlugin> factory = IPluginHandler::GetInstance()->GetPlugins()->Get(MString("memfs"));
    ASSERT_TRUE(factory.IsValid());
    EXPECT_EQ(S(factory->GetInterfaceName()), "Core::IFileSystem");
    EXPECT_EQ(S(factory->GetImplementationName()), "MemFS::MFileSystemMem");
    OID id = fs.GetReference();
    EXPECT_EQ(S(CoreTest::Table().GetType(id)), "MemFS::MFileSystemMem");
}

// All entries of one folder come before those of the folders below it: first the four of "root",
// then those of "root/x", then "root/z", and "root/x/y" last. Within a folder they come by name.
TEST_F(MemFS, BreadthFirstWalkVisitsEveryEntryFolderByFolder) {
    Put("root/a.txt");
    Put("root/x/x1.txt");
    Put("root/x/y/y1.txt");
    Put("root/z/z1.txt");
    Folder("root/x/empty");
    Put("root/b.txt");
    std::vector<std::pair<std::string, std::string>> seen;
    // Taken before the walk and compared after it, so an object that the walk left behind would
    // show.
    const int objects = CoreTest::Table().ObjectCount();
    WalkFolder(*fs, "root", [&](const MPathString& path, const MString& attributes) {
        seen.emplace_back(S(path), S(attributes));
        // The open folder and the current name together give the visited path, so the walk must
        // not move on or open a subfolder before the visitor returns.
        EXPECT_EQ(S(fs->GetPath().Folder() + fs->GetName()), S(path));  // the entry is current
    });
    const std::vector<std::pair<std::string, std::string>> expected{
        {"root/a.txt", "a"}, {"root/b.txt", "a"},         {"root/x", "d"},
        {"root/z", "d"},     {"root/x/empty", "d"},       {"root/x/x1.txt", "a"},
        {"root/x/y", "d"},   {"root/z/z1.txt", "a"},      {"root/x/y/y1.txt", "a"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(CoreTest::Table().ObjectCount(), objects);
}

// The starting folder itself is not visited. Paths begin with the path that was open, "a/b" for an
// open "a"; from the root they have no leading slash.
TEST_F(MemFS, WalkStartsAtTheFolderAlreadyOpen) {
    Put("a/b/c.txt");
    fs->Open("a", "");
    std::vector<std::string> seen;
    WalkOpenFolder(*fs, [&](const MPathString& path, const MString&) { seen.push_back(S(path)); });
    EXPECT_EQ(seen, (Names{"a/b", "a/b/c.txt"}));

    seen.clear();
    WalkFolder(*fs, "", [&](const MPathString& path, const MString&) { seen.push_back(S(path)); });
    EXPECT_EQ(seen, (Names{"a", "a/b", "a/b/c.txt"}));
}

// The walk puts its own code before the visitor's and lets the failure through, so the caller sees
// 59714260 first and then 12121212 with its text.
TEST_F(MemFS, AVisitorFailureEndsTheWalkWithItsCode) {
    Put("w/f.txt");
    EXPECT_EQ(FailureText([&] {
                  WalkFolder(*fs, "w", [](const MPathString&, const MString&) { Raise(12121212, "stop"); });
              }),
              "59714260,12121212,stop" + LocSuffix());
}

namespace {

// An archive file system that implements nothing but what it must.
class BareArchive : public IArchiveFileSystem {
public:
    int Open(const MPathString&, const MString&) override { return 1; }
    void Close() override {}
    bool First() override { return false; }
    bool Next() override { return false; }
    MString GetName() override { return MString(""); }
    MPathString GetPath() override { return MPathString(""); }
    bool Exists(const MPathString&) override { return false; }
    int64_t GetSize() override { return 0; }
    void GetTimes(MFileTime&, MFileTime&, MFileTime&) override {}
    MString GetAttrib() override { return MString(""); }
    MReference<IByteStream> OpenStream(const MPathString&, const MString&) override { return {}; }
    int Delete(const MPathString&) override { return 1; }
    using IArchiveFileSystem::OpenArchive;
    // Overriding this overload hides the base's others in this class; the using line above keeps
    // the stream overload visible.
    void OpenArchive(const MPathString&, const MString&) override {}
    void CloseArchive() override {}
    int64_t ArchiveSize() override { return 0; }
    void SetCompression(int) override {}
    void SetEncryption(int) override {}
    void SetPassword(MString) override {}
};

}  // namespace

// Command, GetValue and the stream overload of OpenArchive are not overridden, so the base
// versions answer: two empty texts and a raised failure.
TEST(FileSystemDefaults, CommandAnswersEmptyAndStreamOpenArchiveIsNotImplemented) {
    MReference<IArchiveFileSystem> archive(new BareArchive);
    EXPECT_EQ(S(archive->Command("rollback", "3")), "");
    EXPECT_EQ(S(archive->GetValue("anything")), "");
    EXPECT_EQ(FailureText([&] { archive->OpenArchive(MReference<IByteStream>(), "r"); }), "54907999,Not implemented");
}

TEST_F(MemFS, ContainerOpenCreatesOnlyForWriting) {
    // Opening to read raises and must leave no empty container behind, which the Exists check
    // confirms.
    EXPECT_EQ(FailureText([&] { IArchiveFileSystem::OpenContainer(*fs, "t/b.cwa", "r"); }),
              "48603159,37592048,Archive not found: t/b.cwa" + LocSuffix());
    EXPECT_FALSE(fs->Exists("t/b.cwa"));

    // A missing container opened to write is created empty, whatever the mode.
    MReference<IByteStream> created = IArchiveFileSystem::OpenContainer(*fs, "t/b.cwa", "wa");
    EXPECT_TRUE(fs->Exists("t/b.cwa"));
    EXPECT_EQ(created->Write("data", 4), 4);
    created->Close();

    // An existing one opens with the mode as given.
    MReference<IByteStream> appended = IArchiveFileSystem::OpenContainer(*fs, "t/b.cwa", "wa");
    appended->Write("+", 1);
    appended->Close();
    // Asking for 100 characters gives the five there are. The second open kept "data" and wrote
    // behind it.
    EXPECT_EQ(S(MStringStreamImpl(IArchiveFileSystem::OpenContainer(*fs, "t/b.cwa", "r")).Read(100)), "data+");
}
