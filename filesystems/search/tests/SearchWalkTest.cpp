// The search file system over generated trees of the "file" file system:
// results in walk order under their result names, streams of results,
// cancelling, refused deletes and bad expressions.
#include "CwfsRun.h"
#include "MStringText.h"
#include "MFSSearch.h"

#include "ErrorLog.h"
#include "FailureText.h"
#include "IsolatedRegistry.h"

#include "IO/IFileSystemHandler.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Progress/IProgressHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using CoreTest::Text;

namespace {

using Core::MPathString;
using Core::MString;
using CoreTest::FailureText;
using testing::HasSubstr;


// A progress display that records its actions and cancels on request.
class RecordingProgress : public Core::IProgressHandler {
public:
    // Holds no state of its own: it reads the owner's cancel flag at each poll, so a test can
    // change the answer between two calls of Next.
    class Action : public Core::IProgressAction {
    public:
        explicit Action(RecordingProgress& owner) : owner_(owner) {}
        bool IsCancelled() override { return owner_.cancel; }

    private:
        RecordingProgress& owner_;
    };
    // Titles go into a set because each Next starts an action of the same name; the counter keeps
    // the number of starts, to be compared with the ends.
    Core::MReference<Core::IProgressAction> StartAction(const MString& title) override {
        titles.insert(Text(title));
        ++started;
        return Core::MReference<Core::IProgressAction>(new Action(*this));
    }
    void EndAction(Core::MReference<Core::IProgressAction>) override { ++ended; }

    bool cancel = false;
    int started = 0;
    int ended = 0;
    std::set<std::string> titles;
};

// The search path of masks below a folder of the file system "file".
std::string SearchPathOf(const std::string& masks, const std::string& folder) {
    std::string root = "file://" + folder;
    std::string encoded;
    // The folder "/tmp" gives "file;81;;41;;41;;41;tmp".
    for (const char c : root) encoded += c == '/' ? ";41;" : c == ':' ? ";81;" : std::string(1, c);
    return ";0se;" + masks + ";e28;" + encoded + ";a15;";
}

// Gives each test a tree of its own, a recording progress handler and helpers that write the
// marker texts independently of the code under test.
class SearchWalk : public CoreTest::ErrorLogTest {
protected:
    void SetUp() override {
        CoreTest::IsolateProcessRegistry(folder / "registry");
        progress = Core::MReference<RecordingProgress>(new RecordingProgress);
        // Set after the registry is isolated, so that the walk's StartAction and EndAction reach
        // this recorder.
        Core::GetObjectRegistry()->Set(MString(Core::RegistryNames::kProgressHandler), progress);
        Core::SetLogDir(folder.Path().c_str());  // the registry, just made, pointed the log at its data folder
        root = folder / "tree";
    }
    // Missing parent folders are made as well, so one call can build a whole branch.
    void Make(const std::string& relative, const std::string& content = "") {
        const std::filesystem::path path = root + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // Goes through the file-system handler, so the scheme lookup and the decoding of the URL are
    // tested along with the walk.
    Core::MReference<Core::IFileSystem> Search(const std::string& masks) {
        return Core::GetFileSystemHandler()->GetFileSystem(
            Core::MURLString(("search://" + SearchPathOf(masks, root)).c_str()));
    }
    // Collects the names while walking, since GetName answers for the current entry only.
    static std::vector<std::string> Results(Core::IFileSystem& fs) {
        std::vector<std::string> names;
        for (bool more = fs.First(); more; more = fs.Next()) names.push_back(Text(fs.GetName()));
        return names;
    }
    // Encodes slashes but no colons, so it fits ResultName only while the tree's path holds no
    // ":".
    std::string Folder(const std::string& relative) const {
        std::string text = root + relative;
        std::string encoded;
        for (const char c : text) encoded += c == '/' ? ";5a;" : std::string(1, c);
        return encoded;
    }

    Core::MReference<RecordingProgress> progress;
    std::string root;
};

// The tree has matches on three levels, one of them with a capital extension, and one file that
// does not match.
TEST_F(SearchWalk, ResultsComeBreadthFirstUnderTheirResultNames) {
    Make("a.doc", "A");
    Make("x.txt");
    Make("p/b.DOC", "B");
    Make("p/p2/d.doc", "D");
    Make("q/c.doc", "C");
    Core::MReference<Core::IFileSystem> search = Search("*.doc");
    const std::vector<std::string> names = Results(*search);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "a.doc;3f;" + Folder(""));
    // The order of p and q within the root is up to the file system, so these two may swap. The
    // file in p/p2 still comes last, because p2 is queued only while p is being listed, behind q.
    EXPECT_THAT(std::vector<std::string>(names.begin() + 1, names.begin() + 3),
                testing::UnorderedElementsAre("b.DOC;3f;" + Folder("/p"), "c.doc;3f;" + Folder("/q")));
    EXPECT_EQ(names[3], "d.doc;3f;" + Folder("/p/p2"));
    EXPECT_EQ(progress->titles, std::set<std::string>{"Searching"});
    EXPECT_EQ(progress->started, progress->ended);
    // Folders are results too, and a found folder lists its whole tree flat.
    EXPECT_THAT(Results(*Search("p*")), testing::UnorderedElementsAre("p;3f;" + Folder(""), "p2;3f;" + Folder("/p")));
    // The relative path "/p" makes the walk start in that folder and GetName answer plain names
    // without a folder part.
    const Core::MReference<Core::IFileSystem> inside = Core::GetFileSystemHandler()->GetFileSystem(
        Core::MURLString(("search://" + SearchPathOf("*", root) + "/p;3f;" + Folder("")).c_str()));
    EXPECT_THAT(Results(*inside), testing::UnorderedElementsAre("b.DOC", "p2", "d.doc"));
}

// Reads a result in a subfolder by its whole search URL, then asks for it by its result name
// alone.
TEST_F(SearchWalk, ResultsReadThroughTheWalkedFileSystemAndCwfs) {
    Make("sub/report.doc", "report bytes");
    // The relative path here is "/report.doc", but the file lies in "/sub"; the bytes are found
    // only if the folder after ";3f;" is used.
    const std::string url = "search://" + SearchPathOf("*.doc", root) + "/report.doc;3f;" + Folder("/sub");
    const NativeTest::CwfsRun run = NativeTest::Cwfs({"cat", url}, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "report bytes");
    Core::MReference<Core::IFileSystem> search = Search("*.doc");
    EXPECT_TRUE(search->Exists(MPathString(("report.doc;3f;" + Folder("/sub")).c_str())));
    // The code of the guarded method comes first, then the code that was raised inside it.
    EXPECT_THAT(FailureText([&] { search->Delete(MPathString("report.doc")); }),
                testing::StartsWith("34219421,74458673,Not implemented"));
    EXPECT_EQ(Text(search->GetValue("anything")), "");
    EXPECT_EQ(Text(search->Command("anything", "")), "");
}

// Thirty matching files in one folder make each Next exactly one step, so steps and results can be
// counted against each other.
TEST_F(SearchWalk, CancellingEndsNextWithFalseAndEndsTheAction) {
    for (int i = 0; i < 30; ++i) Make(std::string("f").append(std::to_string(i)).append(".txt"));
    Core::MReference<Core::IFileSystem> search = Search("*");
    ASSERT_TRUE(search->First());
    progress->cancel = true;
    int answered = 0;
    while (search->Next()) ++answered;
    // Of ten steps in a row one polls, so at most nine calls succeed before the cancelled one.
    EXPECT_LT(answered, 10);  // polled on every tenth step at most
    EXPECT_EQ(progress->started, progress->ended);
    progress->cancel = false;
    int rest = 0;
    while (search->Next()) ++rest;
    // Of 30 files First takes one and the cancelled step passes one over. If 4 calls succeed
    // before the cancel, 24 follow it: 1 + 4 + 24 is 29.
    EXPECT_EQ(1 + answered + rest, 29);  // goes on where it stopped; the cancelled step's entry is passed
}

// The "#" hands the unclosed group on unescaped. Opening still succeeds, since the expression is
// compiled only when First tests a name.
TEST_F(SearchWalk, InvalidRawExpressionFailsFirstUnderItsId) {
    Make("a.txt");
    Core::MReference<Core::IFileSystem> search = Search("#(unclosed");
    EXPECT_THAT(FailureText([&] { search->First(); }), testing::StartsWith("80580427,"));
}

TEST_F(SearchWalk, IncompletePathsHaveNoTargetAndListNothing) {
    // In turn: no markers at all, an empty mask list with a complete root, and masks without a
    // root.
    for (const std::string path : {"", ";0se;;e28;file;81;;41;;41;;41;tmp;a15;", ";0se;*"}) {
        MFSSearch search;
        EXPECT_EQ(search.Open(MPathString(path.c_str()), MString("")), 0);
        EXPECT_FALSE(search.First()) << path;
        EXPECT_EQ(Text(search.GetName()), "");
        // OpenStream first tries to open "x" as a search path, which gives no target either, and
        // then fails on the null reference.
        EXPECT_THAT(FailureText([&] { search.OpenStream(MPathString("x"), MString("r")); }),
                    HasSubstr("Null reference"));
    }
}

// Builds a chain of nested folders longer than the walk may go and checks where the results end.
TEST_F(SearchWalk, WalkStopsAtItsDepthLimitAndLogsTheCut) {
    std::string deep;
    // The file of level n lies in a folder of depth n + 1, as the root has depth 1. Level 255 is
    // thus in the last folder listed, and the files of levels 256 to 258 exist but are not found.
    for (int level = 1; level <= MFSSearch::kMaxDepth + 2; ++level) {
        deep += "d/";
        Make(deep + "f" + std::to_string(level) + ".txt");
    }
    Make("f0.txt");
    Core::MReference<Core::IFileSystem> search = Search("f*.txt");
    const std::vector<std::string> names = Results(*search);
    // f0 in the root, f1 one level down ... f255 in the deepest folder listed.
    ASSERT_EQ(names.size(), static_cast<size_t>(MFSSearch::kMaxDepth));
    // Breadth-first order puts the deepest file last.
    EXPECT_THAT(names.back(), testing::StartsWith("f" + std::to_string(MFSSearch::kMaxDepth - 1) + ".txt;3f;"));
    EXPECT_THAT(Log(), HasSubstr("no deeper than 256 levels"));
}

}  // namespace
