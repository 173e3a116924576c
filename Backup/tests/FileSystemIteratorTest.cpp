/*
 * Walks real folders with MFileSystemIterator and checks which entries it yields, where each one
 * lands in the target and which rules keep it from being written. A test builds its source tree
 * with Files, then steps through First and Next; GetOperation prepares the copy or compare for the
 * current entry, and stepping that to 0 does the work. Run does this for a whole tree and collects
 * the failures, while Walk looks at the entries alone. The process-wide run flags change what a
 * walk does, so they are put back after each test.
 */
#include "BackupTestSupport.h"
#include "FailureText.h"
#include "FileSystemOperation.h"
#include "IncludeStrategy.h"
#include "JobTrees.h"
#include "MFileSystemIterator.h"
#include "MReplaceAll.h"
#include "MReplaceMissing.h"
#include "MRestoreToAlternate.h"
#include "MRestoreToSingle.h"
#include "ReservedFolder.h"
#include "RunFlags.h"
#include "SourceIterator.h"

#include "IO/IFileSystemHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using CoreTest::FailureText;
using CoreTest::ReadFile;
using CoreTest::WriteFile;
using FileSystemRef = IFileSystemIterator::FileSystemRef;

FileSystemRef FileSystemOn(const std::string& path) {
    return Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(("file://" + path).c_str()));
}

// An include rule that leaves out the files named in it.
class LeaveOut : public IIncludeStrategy {
public:
    explicit LeaveOut(std::vector<std::string> names) : names_(std::move(names)) {}
    // The bare name is compared, exact in case and without its folder, so one listed name leaves
    // out entries of that name at any depth.
    bool IsIncluded(FileSystemRef source) override {
        return std::find(names_.begin(), names_.end(), std::string(source->GetName().view())) == names_.end();
    }

private:
    std::vector<std::string> names_;
};

class FileSystemIteratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(source_);
        std::filesystem::create_directories(target_);
    }
    // Resets all flags, not just those a test has set: a verify run turns restoreRun on by itself,
    // and that would otherwise reach the next test.
    void TearDown() override { GetRunFlags() = RunFlags(); }

    // Each file holds "new " and its own path, so the content found in the target tells which
    // source file it came from. Missing parent folders are made on the way.
    void Files(std::initializer_list<const char*> paths) {
        for (const std::string path : paths) {
            std::filesystem::create_directories(std::filesystem::path(source_ + "/" + path).parent_path());
            WriteFile(source_ + "/" + path, "new " + path);
        }
    }

    // The entries of a walk, as paths below the scratch folder.
    static std::vector<std::string> Walk(IFileSystemIterator& walk, const std::string& base) {
        std::vector<std::string> entries;
        for (bool more = walk.First(); more; more = walk.Next()) {
            auto source = walk.GetSource();
            // The base is cut off the entry's full path: with the scratch folder as base, the
            // source folder itself becomes "src" and a file in it "src/c.txt".
            entries.push_back(Core::MPathString(source->GetPath().Folder() + source->GetName())
                                  .RelativeTo(Core::MPathString(base.c_str()))
                                  .view()
                                  .data());
        }
        return entries;
    }

    // Walks the source into the target with a copy (or a compare), each
    // entry's operation stepped to its end; the failures by entry name.
    std::map<std::string, std::string> Run(FileSystemOperationRef operation, ReplaceStrategyRef replace,
                                           IncludeStrategyRef include = {}) {
        MFileSystemIterator walk(FileSystemOn(source_), FileSystemOn(target_), operation,
                                 RestoreToStrategyRef(new MRestoreToAlternate), std::move(replace), std::move(include));
        std::map<std::string, std::string> failures;
        for (bool more = walk.First(); more; more = walk.Next()) {
            const std::string name(walk.GetSource()->GetName().view());
            // GetOperation stands inside the guarded call because preparing an entry can fail as
            // well as stepping it. A failure ends this entry alone and the loop goes on with the
            // next.
            const std::string failure = FailureText([&] {
                auto prepared = walk.GetOperation();
                while (prepared->Step() > 0) {
                }
            });
            // The key is the bare name, so of two failing entries with the same name in different
            // folders just the later one would be kept.
            if (failure != "<no failure>") failures[name] = failure;
        }
        return failures;
    }

    // Where the alternate location puts a source entry.
    std::string TargetOf(const std::string& path) const { return target_ + source_ + "/" + path; }

    // Must stay the first member: the two paths below are initialized from it, and members are
    // initialized in the order of their declaration.
    CoreTest::TempFolder scratch_;
    std::string source_ = scratch_ / "src";
    std::string target_ = scratch_ / "dst";
};

FileSystemOperationRef Copy() { return FileSystemOperationRef(new MFileSystemOperationCopy); }
FileSystemOperationRef Compare() { return FileSystemOperationRef(new MFileSystemOperationCompare); }
ReplaceStrategyRef All() { return ReplaceStrategyRef(new MReplaceAll); }
ReplaceStrategyRef Missing() { return ReplaceStrategyRef(new MReplaceMissing); }

TEST_F(FileSystemIteratorTest, BreadthFirstFromTheSourceEntryItself) {
    Files({"b/b1.txt", "b/bb/deep.txt", "c.txt", "d/d1.txt"});
    std::filesystem::create_directory(source_ + "/e");
    // A walk that is only listed needs a source and nothing else; target, operation and the three
    // rules may all be empty.
    MFileSystemIterator walk(FileSystemOn(source_), {}, {}, {}, {}, {});
    EXPECT_EQ(Walk(walk, scratch_.Path()),
              (std::vector<std::string>{"src", "src/b", "src/c.txt", "src/d", "src/e", "src/b/b1.txt", "src/b/bb",
                                        "src/d/d1.txt", "src/b/bb/deep.txt"}));
}

struct StartCase {
    const char* name;
    const char* opened;  // below the source folder
    std::vector<std::string> entries;
};
// GoogleTest finds this overload by the argument's type and prints the case name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class WalkStartTest : public FileSystemIteratorTest, public ::testing::WithParamInterface<StartCase> {};

// Through the job's source, as the copy loop and the size estimate start.
TEST_P(WalkStartTest, YieldsTheEntries) {
    Files({"Report/a.txt", "Report/sub/b.txt", "single.txt"});
    JobNodeRef job = BackupTest::NewJob();
    BackupTest::AddLevels(job, {"Sources", "include", "file://", (source_ + "/" + GetParam().opened).c_str()}, "include");
    MSourceIterator sources(job);
    // First has to place the iterator on a source before GetFileSystem can open it.
    ASSERT_TRUE(sources.First());
    MFileSystemIterator walk(sources.GetFileSystem(), {}, {}, {}, {}, {});
    EXPECT_EQ(Walk(walk, source_), GetParam().entries);
}

// The lambda turns the case name into the end of the test's name, so names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Starts, WalkStartTest,
    ::testing::Values(StartCase{"FileYieldsItselfAlone", "single.txt", {"single.txt"}},
                      StartCase{"FolderYieldsItselfThenItsEntries", "Report", {"Report", "Report/a.txt", "Report/sub", "Report/sub/b.txt"}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A missing folder would walk as an empty one, and a backup of nothing
// would pass for a success.
TEST_F(FileSystemIteratorTest, ACaseTwinIsNoMatchAndTheSourceIsMissing) {
    Files({"Report/a.txt"});
    JobNodeRef job = BackupTest::NewJob();
    BackupTest::AddLevels(job, {"Sources", "include", "file://", (source_ + "/report").c_str()}, "include");
    MSourceIterator sources(job);
    // First still succeeds, since the job does hold an entry; the missing folder shows when
    // GetFileSystem opens it. The test needs a file system that tells "Report" from "report".
    ASSERT_TRUE(sources.First());
    EXPECT_NE(FailureText([&] { sources.GetFileSystem(); }).find("Unable to open source: " + source_ + "/report"),
              std::string::npos);
}

TEST_F(FileSystemIteratorTest, BackupWritesFilesBelowTheTargetAndMakesEmptyFolders) {
    Files({"a.txt", "a:b.txt", "sub/c.txt"});
    // Neither folder holds a file, so no copied file would bring them into being; the walk has to
    // make them itself.
    std::filesystem::create_directories(source_ + "/empty/inner");
    EXPECT_TRUE(Run(Copy(), All()).empty());
    EXPECT_EQ(ReadFile(TargetOf("a.txt")), "new a.txt");
    EXPECT_EQ(ReadFile(TargetOf("a:b.txt")), "new a:b.txt");
    EXPECT_EQ(ReadFile(TargetOf("sub/c.txt")), "new sub/c.txt");
    EXPECT_TRUE(std::filesystem::is_directory(TargetOf("empty/inner")));
    EXPECT_TRUE(std::filesystem::is_empty(TargetOf("empty/inner")));
}

TEST_F(FileSystemIteratorTest, RestoreIntoOneFolderOrVerifyMakesNoFolders) {
    Files({"sub/c.txt"});
    std::filesystem::create_directory(source_ + "/empty");
    for (const bool verify : {false, true}) {
        GetRunFlags().restoreRun = true;
        GetRunFlags().verifyRun = verify;
        RestoreToStrategyRef into = verify ? RestoreToStrategyRef(new MRestoreToAlternate)
                                           : RestoreToStrategyRef(new MRestoreToSingle);
        // The operation is prepared for each entry but not stepped, as folders would be made
        // during the preparation. CloseStreams then lets go of the streams opened for it.
        MFileSystemIterator walk(FileSystemOn(source_), FileSystemOn(target_), verify ? Compare() : Copy(), into, All(),
                                 {});
        // A compared file missing from the target fails; only folders matter here.
        for (bool more = walk.First(); more; more = walk.Next())
            FailureText([&] { walk.GetOperation()->CloseStreams(); });
        // The first two places are straight below the target, the third is where the alternate
        // location would put the folder.
        EXPECT_FALSE(std::filesystem::exists(target_ + "/sub")) << verify;
        EXPECT_FALSE(std::filesystem::exists(target_ + "/empty")) << verify;
        EXPECT_FALSE(std::filesystem::exists(TargetOf("empty"))) << verify;
    }
}

// Without a restore-to strategy the source folder is joined to the target's
// path, and only a drive component ("C:" whole) loses its colon.
TEST_F(FileSystemIteratorTest, WithoutRestoreToStrategyOnlyADriveComponentLosesItsColon) {
    // A colon is an ordinary character in names here, so all three can be created. "C:" is a whole
    // component of one letter and a colon and becomes "C"; "Cd:" and "a:b.txt" stay as they are.
    Files({"a:b.txt", "C:/x.txt", "Cd:/y.txt"});
    MFileSystemIterator walk(FileSystemOn(source_), FileSystemOn(target_), Copy(), {}, All(), {});
    for (bool more = walk.First(); more; more = walk.Next()) {
        auto operation = walk.GetOperation();
        while (operation->Step() > 0) {
        }
    }
    EXPECT_EQ(ReadFile(TargetOf("a:b.txt")), "new a:b.txt");
    EXPECT_EQ(ReadFile(TargetOf("Cd:/y.txt")), "new Cd:/y.txt");
    EXPECT_EQ(ReadFile(TargetOf("C/x.txt")), "new C:/x.txt");
}

// One combination of copy mode and rules, with the target file present beforehand. An empty mode
// leaves the copy at its default, which replaces the content; "wa" appends to it.
struct RuleCase {
    const char* name;
    const char* mode;      // the copy's target mode
    bool replaceMissing;   // keep what the target holds, else replace all
    bool leaveOut;         // the include rule leaves the file out
    bool written;
};
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class WriteRuleTest : public FileSystemIteratorTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(WriteRuleTest, WritesOrKeepsTheTarget) {
    Files({"a.txt"});
    std::filesystem::create_directories(std::filesystem::path(TargetOf("a.txt")).parent_path());
    // The old content makes the three outcomes distinct: "old|" when kept, "new a.txt" when
    // replaced, "old|new a.txt" when appended.
    WriteFile(TargetOf("a.txt"), "old|");
    FileSystemOperationRef copy = Copy();
    // The mode has to be set before the walk prepares the entry, because appending overrides both
    // the replace rule and the include rule.
    copy->SetMode(GetParam().mode);
    const auto failures = Run(copy, GetParam().replaceMissing ? Missing() : All(),
                              GetParam().leaveOut ? IncludeStrategyRef(new LeaveOut({"a.txt"})) : IncludeStrategyRef());
    EXPECT_TRUE(failures.empty());
    const std::string expected = !GetParam().written ? "old|" : std::string(GetParam().mode) == "wa" ? "old|new a.txt" : "new a.txt";
    EXPECT_EQ(ReadFile(TargetOf("a.txt")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WriteRuleTest,
    ::testing::Values(RuleCase{"ReplaceAllWrites", "", false, false, true},
                      RuleCase{"ReplaceRefusedKeeps", "", true, false, false},
                      RuleCase{"LeftOutKeeps", "", false, true, false},
                      RuleCase{"AppendWritesThoughRefused", "wa", true, false, true},
                      RuleCase{"AppendWritesThoughLeftOut", "wa", false, true, true}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST_F(FileSystemIteratorTest, VerifyComparesWhateverTheReplaceRuleSaysButNotWhatIsLeftOut) {
    Files({"same.txt", "differs.txt", "left-out.txt"});
    for (const char* name : {"same.txt", "differs.txt", "left-out.txt"}) {
        std::filesystem::create_directories(std::filesystem::path(TargetOf(name)).parent_path());
        // "NEW " is as long as "new ", so differs.txt has the right size and fails on its data.
        // left-out.txt differs in the same way and would be a second failure if it were compared.
        WriteFile(TargetOf(name), std::string(name) == "same.txt" ? "new same.txt" : "NEW " + std::string(name));
    }
    GetRunFlags().verifyRun = true;
    // Missing() refuses to replace a target that exists, as all three do here, yet the compare
    // still has to take place.
    const auto failures = Run(Compare(), Missing(), IncludeStrategyRef(new LeaveOut({"left-out.txt"})));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures.begin()->second.find("Different"), std::string::npos);
    EXPECT_EQ(failures.begin()->first, "differs.txt");
    // The test set only verifyRun; restoreRun was turned on during the run.
    EXPECT_TRUE(GetRunFlags().restoreRun);
}

TEST_F(FileSystemIteratorTest, NameLeadingOutOfTheTargetIsRefusedAndTheWalkGoesOn) {
    Files({"a.txt", "b.txt"});
    // The ".." sits in the source's own path, and the alternate location carries that path into
    // the target, so the folder and both files are refused.
    MFileSystemIterator walk(FileSystemOn(source_ + "/../src"), FileSystemOn(target_), Copy(),
                             RestoreToStrategyRef(new MRestoreToAlternate), All(), {});
    std::vector<std::string> refused;
    for (bool more = walk.First(); more; more = walk.Next()) {
        const std::string failure = FailureText([&] { walk.GetOperation(); });
        // rfind with position 0 can match only at the very start, which makes this a check of the
        // prefix.
        EXPECT_EQ(failure.rfind("35621786,", 0), 0u);
        if (failure.find("Name leads out of the target folder: ") != std::string::npos)
            refused.emplace_back(walk.GetSource()->GetName().view());
    }
    EXPECT_EQ(refused, (std::vector<std::string>{"src", "a.txt", "b.txt"}));
    // The refusal comes before anything is created, folders included.
    EXPECT_TRUE(std::filesystem::is_empty(target_));
}

// The path classes read "\" as a separator: such a name cannot be addressed,
// so the walk never hands it out, nor anything in its place.
TEST_F(FileSystemIteratorTest, NameHoldingABackslashIsPassedOver) {
    // On disk these are a file named "a\b.txt" and a folder named "sub\dir". Read as a path, the
    // first would mean a/b.txt, which the next call creates as a separate, real file that must
    // still be copied.
    Files({"a\\b.txt", "c.txt", "sub\\dir/inner.txt"});
    Files({"a/b.txt"});
    MFileSystemIterator walk(FileSystemOn(source_), FileSystemOn(target_), Copy(), RestoreToStrategyRef(new MRestoreToAlternate),
                             All(), {});
    for (bool more = walk.First(); more; more = walk.Next()) {
        auto operation = walk.GetOperation();
        while (operation->Step() > 0) {
        }
    }
    EXPECT_EQ(ReadFile(TargetOf("a/b.txt")), "new a/b.txt");
    EXPECT_EQ(ReadFile(TargetOf("c.txt")), "new c.txt");
    EXPECT_FALSE(std::filesystem::exists(TargetOf("sub")));
    // The literal stands for two backslashes, as the log doubles the single one in the name.
    EXPECT_TRUE(BackupTest::LogHasLineHolding("errors.log", "Skipped a name with a backslash: " + source_ + "/a\\\\b.txt"));
}

TEST_F(FileSystemIteratorTest, RestoreDecodesSavedSearchNamesAndLeavesTheReservedFolder) {
    // The file's content keeps the encoded path, which proves below that the decoded target came
    // from this source. The temporary string behind c_str() lives until the call to Files has
    // ended.
    Files({";0se;report;e28;;41;data;41;Work;a15;/a.doc;3f;enc", std::string(kReservedFolder).append("/info.ini").c_str()});
    GetRunFlags().restoreRun = true;
    EXPECT_TRUE(Run(Copy(), All()).empty());
    EXPECT_EQ(ReadFile(TargetOf("report in ,data,Work/a.doc")), "new ;0se;report;e28;;41;data;41;Work;a15;/a.doc;3f;enc");
    EXPECT_FALSE(std::filesystem::exists(TargetOf(std::string(kReservedFolder) + "/info.ini")));
}

TEST_F(FileSystemIteratorTest, WithoutOperationOrTarget) {
    Files({"a.txt"});
    MFileSystemIterator noOperation(FileSystemOn(source_), FileSystemOn(target_), {}, {}, All(), {});
    ASSERT_TRUE(noOperation.First());
    // Without an operation the answer is an empty reference and no failure, so a caller has to
    // test it before stepping.
    EXPECT_FALSE(noOperation.GetOperation().IsValid());
    MFileSystemIterator noTarget(FileSystemOn(source_), {}, Copy(), {}, All(), {});
    EXPECT_EQ(Walk(noTarget, scratch_.Path()), (std::vector<std::string>{"src", "src/a.txt"}));
    // First starts the walk over after Walk has run it to its end. A missing target is no
    // hindrance to walking and is reported only when an operation is asked for, whereas a missing
    // source already fails in the constructor.
    ASSERT_TRUE(noTarget.First());
    EXPECT_EQ(FailureText([&] { noTarget.GetOperation(); }).rfind("35621786,99935912,target null[MTID:", 0), 0u);
    EXPECT_EQ(FailureText([] { MFileSystemIterator walk({}, {}, {}, {}, {}, {}); }).rfind("61207329,98289005,source null[MTID:", 0),
              0u);
}

}  // namespace
