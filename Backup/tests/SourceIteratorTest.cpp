/*
 * Drives MSourceIterator over job trees built in memory and checks which source URLs it yields,
 * which folder entries its include rule takes, and when it fails. The two helpers make a new
 * iterator on each call, so a test can extend a job between calls and see the effect. First() has
 * to succeed before a source's URL, file system or include rule is asked for. Tests that need
 * entries on disk create them in the scratch folder of the fixture, which also clears the shared
 * verify flag after each test.
 */
#include "BackupTestSupport.h"
#include "FailureText.h"
#include "JobTrees.h"
#include "RunFlags.h"
#include "SourceIterator.h"

#include "IO/IFile.h"
#include "IO/IFileSystemHandler.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using BackupTest::AddLevels;
using BackupTest::NewJob;
using Core::MString;

// The URLs that the iterator hands out, in order.
std::vector<std::string> SourceUrls(const JobNodeRef& job) {
    MSourceIterator sources(job);
    std::vector<std::string> urls;
    // First() also covers a job without sources: it answers false, the body never runs and the
    // list stays empty.
    for (bool more = sources.First(); more; more = sources.Next()) urls.emplace_back(sources.GetURL().view());
    return urls;
}

// The names that a walk of the source's folder takes, through the rule the
// iterator makes for the job's first source.
std::set<std::string> TakenNames(const JobNodeRef& job) {
    MSourceIterator sources(job);
    // ASSERT_TRUE returns without a value, so it cannot be used in a function that returns the
    // set; a failure here is recorded and the walk goes on.
    EXPECT_TRUE(sources.First());
    auto fs = sources.GetFileSystem();
    auto rule = sources.GetIncludeStrategy();
    std::set<std::string> taken;
    // The file system object is its own cursor. IsIncluded gets only fs and judges the entry it
    // stands on, so it has to be asked before Next() moves on.
    for (bool more = fs->First(); more; more = fs->Next())
        if (rule->IsIncluded(fs)) taken.emplace(fs->GetName().view());
    return taken;
}

class SourceIteratorTest : public ::testing::Test {
protected:
    // The flag outlives the test; left true, it would make mail sources vanish from the lists of
    // later tests in the same process.
    void TearDown() override { GetRunFlags().verifyRun = false; }

    // A job whose one source is the scratch folder, holding files and folders.
    JobNodeRef JobOverFolder(std::initializer_list<const char*> files, std::initializer_list<const char*> folders) {
        for (const char* file : files) CoreTest::WriteFile(folder_ / file, "x");
        for (const char* sub : folders) std::filesystem::create_directory(folder_ / sub);
        JobNodeRef job = NewJob();
        AddLevels(job, {"Sources", "include", "file://", folder_.Path().c_str()}, "include");
        return job;
    }

    CoreTest::TempFolder folder_;
};

TEST_F(SourceIteratorTest, SourcesInPreOrderWithNestedSourceAfterItsAncestor) {
    JobNodeRef job = NewJob();
    AddLevels(job, {"Sources", "include", "file:///", "home", "ann", "Docs"}, "include");
    AddLevels(job, {"Sources", "include", "file:///", "home", "ann", "Docs", "Old"}, "include");
    // The empty value makes this node a mere level of the tree and not a source, so Music is
    // absent from the expected list.
    AddLevels(job, {"Sources", "include", "file:///", "home", "ann", "Music"}, "");
    AddLevels(job, {"Sources", "include", "file:///", "home", "bob"}, "include");
    AddLevels(job, {"Sources", "include", "link://", "Desktop"}, "include");
    // Old is listed although it lies in Docs, because a source that does not exist stays one of
    // its own. The expected list therefore counts on these folders being absent from the machine.
    EXPECT_EQ(SourceUrls(job), (std::vector<std::string>{"file:///home/ann/Docs", "file:///home/ann/Docs/Old",
                                                         "file:///home/bob", "link://Desktop"}));
}

// A source inside another is part of its walk and is not walked again;
// one that only shares the start of its name, one reached through a link
// that leads elsewhere, and one that does not exist (its failure is told)
// stay sources of their own.
TEST_F(SourceIteratorTest, ASourceInsideAnotherIsWalkedWithItOnly) {
    const std::string outer = folder_ / "a";
    std::filesystem::create_directories(outer + "/in/deep");
    std::filesystem::create_directories(folder_ / "ab");
    std::filesystem::create_directories(folder_ / "elsewhere/x");
    // link leads out of a, so a walk of a does not cover link/x. inside leads back to a/in, so
    // inside/deep is the same folder as a/in/deep, which that walk already reaches.
    std::filesystem::create_directory_symlink(folder_ / "elsewhere", outer + "/link");
    std::filesystem::create_directory_symlink(outer + "/in", outer + "/inside");
    JobNodeRef job = NewJob();
    AddLevels(job, {"Sources", "include", "file://", outer.c_str()}, "include");
    AddLevels(job, {"Sources", "include", "file://", outer.c_str(), "in"}, "include");
    AddLevels(job, {"Sources", "include", "file://", outer.c_str(), "in", "deep"}, "include");
    AddLevels(job, {"Sources", "include", "file://", outer.c_str(), "link", "x"}, "include");
    AddLevels(job, {"Sources", "include", "file://", outer.c_str(), "inside", "deep"}, "include");
    AddLevels(job, {"Sources", "include", "file://", outer.c_str(), "missing"}, "include");
    AddLevels(job, {"Sources", "include", "file://", (folder_ / "ab").c_str()}, "include");
    // Four of the seven sources remain: in, in/deep and inside/deep are covered by a. ab stays
    // because lying inside is a matter of whole path components, not of a shared beginning.
    EXPECT_EQ(SourceUrls(job), (std::vector<std::string>{"file://" + outer, "file://" + outer + "/link/x",
                                                         "file://" + outer + "/missing", "file://" + folder_ / "ab"}));
}

TEST_F(SourceIteratorTest, NoSourcesWithoutIncludeTreeOrIncludedNode) {
    EXPECT_TRUE(SourceUrls(NewJob()).empty());
    JobNodeRef job = NewJob();
    // Two ways to end up without a source: a node below include that lacks the value, and a node
    // that has the value but sits below exclude.
    AddLevels(job, {"Sources", "include", "file:///", "home"}, "");
    AddLevels(job, {"Sources", "exclude", "file:///", "home"}, "include");
    EXPECT_TRUE(SourceUrls(job).empty());
}

TEST_F(SourceIteratorTest, EmptyJobFails) {
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins this way; what follows MTID: is not compared. The constructor itself fails, before
    // First() is called.
    EXPECT_EQ(CoreTest::FailureText([] { MSourceIterator sources{JobNodeRef()}; }).rfind("35732514,65438809,job null[MTID:", 0),
              0u);
}

struct JoinCase {
    const char* name;
    std::vector<MString> levels;
    const char* url;
};
// gtest finds this overload through the argument's namespace and prints the case name on failure;
// without it the report would show the raw bytes of the struct.
void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.name; }

class JoinLevelsTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinLevelsTest, GivesTheUrl) { EXPECT_EQ(MSourceIterator::JoinLevels(GetParam().levels), MString(GetParam().url)); }

INSTANTIATE_TEST_SUITE_P(
    Levels, JoinLevelsTest,
    ::testing::Values(JoinCase{"RootSchemeThenFolders", {"file:///", "home", "ann", "Docs"}, "file:///home/ann/Docs"},
                      JoinCase{"SchemeThenAbsolutePath", {"file://", "/abs/src"}, "file:///abs/src"},
                      JoinCase{"MountPointThenFolder", {"file://", "/", "home"}, "file:///home"},
                      JoinCase{"MountPointBelowRoot", {"file://", "/media/STICK", "backup"}, "file:///media/STICK/backup"},
                      JoinCase{"OtherScheme", {"link://", "Desktop"}, "link://Desktop"},
                      JoinCase{"ShortFirstNameTakesNoSeparator", {"C:", "Data"}, "C:Data"},
                      JoinCase{"SingleLevel", {"file:///"}, "file:///"}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST_F(SourceIteratorTest, VerifyRunPassesOverMailSourcesAndGoesOn) {
    JobNodeRef job = NewJob();
    AddLevels(job, {"Sources", "include", "file:///", "a"}, "include");
    AddLevels(job, {"Sources", "include", "outlook://", "Agents", "Microsoft Outlook", "Inbox"}, "include");
    AddLevels(job, {"Sources", "include", "outlook://", "Agents", "Microsoft Outlook", "Sent"}, "include");
    AddLevels(job, {"Sources", "include", "registry://", "HKEY_CURRENT_USER"}, "include");
    EXPECT_EQ(SourceUrls(job).size(), 4u);
    GetRunFlags().verifyRun = true;
    // The two mail sources follow each other, so Next() has to step over several in a row to reach
    // the registry source.
    EXPECT_EQ(SourceUrls(job), (std::vector<std::string>{"file:///a", "registry://HKEY_CURRENT_USER"}));
    // With nothing but skipped sources, First() itself has to answer false.
    JobNodeRef mailOnly = NewJob();
    AddLevels(mailOnly, {"Sources", "include", "outlook://", "Agents", "Microsoft Outlook"}, "include");
    EXPECT_TRUE(SourceUrls(mailOnly).empty());
}

TEST_F(SourceIteratorTest, HandsThePasswordToTheRestorePasswordObject) {
    JobNodeRef job = NewJob();
    AddLevels(job, {"Settings", "Security", "Password"}, "p\xc3\xa4ss word");
    // Constructing the iterator is enough to hand the password over; neither First() nor Next() is
    // called. The non-ASCII letter and the blank show that the text arrives unchanged.
    MSourceIterator sources(job);
    auto held = Core::GetObjectRegistry()->Get(MString("restore_pwd2"));
    EXPECT_EQ(held->GetValue(MString("old")), MString("p\xc3\xa4ss word"));
    // The object belongs to the registry that the whole process shares, so it is reset to keep
    // this password out of later tests.
    held->SetValue(MString("reset"), MString(""));
}

TEST_F(SourceIteratorTest, UnknownSchemeFailsInGetFileSystem) {
    JobNodeRef job = NewJob();
    AddLevels(job, {"Sources", "include", "nosuch://", "x"}, "include");
    MSourceIterator sources(job);
    // An unknown scheme does not stop the walk over the sources; the failure comes only when the
    // file system is asked for.
    ASSERT_TRUE(sources.First());
    const std::string failure = CoreTest::FailureText([&] { sources.GetFileSystem(); });
    EXPECT_EQ(failure.rfind("81784861,", 0), 0u);
    EXPECT_NE(failure.find("Unknown url type: nosuch"), std::string::npos);
}

struct ExcludeCase {
    const char* name;
    const char* setting;
    std::set<std::string> taken;
};
void PrintTo(const ExcludeCase& c, std::ostream* out) { *out << c.name; }

// Adds the parameter through WithParamInterface, because TestWithParam would bring in a second
// ::testing::Test base beside the one from SourceIteratorTest.
class ExcludedExtensionTest : public SourceIteratorTest, public ::testing::WithParamInterface<ExcludeCase> {};

TEST_P(ExcludedExtensionTest, TakesWhatTheListLeaves) {
    JobNodeRef job = JobOverFolder({"x.TMP", "y.bak", "tmp", "x.tmp2", "keep.txt", "dot."}, {"dir.tmp"});
    AddLevels(job, {"Settings", "Backup", "Exclude"}, GetParam().setting);
    EXPECT_EQ(TakenNames(job), GetParam().taken);
}

// An item is compared with the text after the dot, or with the whole name if there is no dot, so
// the item tmp drops both x.TMP and the file tmp. Items keep their blanks: " bak" does not match
// y.bak. The trailing comma in "txt," adds an empty item, which matches the empty extension of
// "dot.". The folder dir.tmp stays throughout, as the list applies to files.
INSTANTIATE_TEST_SUITE_P(
    Lists, ExcludedExtensionTest,
    ::testing::Values(ExcludeCase{"CaseIgnored", "tmp,BAK", {"x.tmp2", "keep.txt", "dot.", "dir.tmp"}},
                      ExcludeCase{"BlankNotTrimmed", "tmp, bak", {"y.bak", "x.tmp2", "keep.txt", "dot.", "dir.tmp"}},
                      ExcludeCase{"EmptyItemTakesNameEndingInDot", "txt,", {"x.TMP", "y.bak", "tmp", "x.tmp2", "dir.tmp"}}),
    [](const ::testing::TestParamInfo<ExcludeCase>& info) { return std::string(info.param.name); });

TEST_F(SourceIteratorTest, IncrementalTakesOnlyFilesWithTheArchiveMark) {
    JobNodeRef job = JobOverFolder({"changed.txt", "saved.txt"}, {"folder"});
    auto fs = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(MString(folder_.Path().c_str())));
    Core::MReference<Core::IFile> saved(fs->OpenStream(MString((folder_ / "saved.txt").c_str()), MString("r")));
    // Taking the letter a out of the attribute text clears the archive mark, so an incremental run
    // passes over saved.txt.
    saved->SetAttrib(saved->GetAttrib().Replace(MString("a"), MString("")));
    saved->Close();

    EXPECT_EQ(TakenNames(job), (std::set<std::string>{"changed.txt", "saved.txt", "folder"}));
    AddLevels(job, {"Settings", "Backup", "BackupType"}, "Incremental");
    EXPECT_EQ(TakenNames(job), (std::set<std::string>{"changed.txt", "folder"}));
    // The setting is matched with its case: in lower case it does not select an incremental run,
    // and saved.txt is taken again.
    AddLevels(job, {"Settings", "Backup", "BackupType"}, "incremental");
    EXPECT_EQ(TakenNames(job), (std::set<std::string>{"changed.txt", "saved.txt", "folder"}));
}

TEST_F(SourceIteratorTest, ExcludedPlacesAndWhatLiesBelowAreLeftOut) {
    // The file Tmp and the folder tmp can exist side by side only on a case-sensitive file system,
    // which this test needs.
    JobNodeRef job = JobOverFolder({"a.txt", "tmp.txt", "Tmp"}, {"tmp", "tmpfiles", "sub"});
    const std::string base = folder_.Path().substr(1);  // the levels below "file:///"
    CoreTest::WriteFile(folder_ / "tmp/inner.txt", "x");
    CoreTest::WriteFile(folder_ / "sub/gone.txt", "x");
    CoreTest::WriteFile(folder_ / "sub/kept.txt", "x");
    AddLevels(job, {"Sources", "exclude", "file:///", base.c_str(), "tmp"}, "exclude");
    AddLevels(job, {"Sources", "exclude", "file:///", base.c_str(), "sub", "gone.txt"}, "exclude");
    AddLevels(job, {"Sources", "exclude", "file:///", base.c_str(), "a.txt"}, "include");
    AddLevels(job, {"Sources", "exclude", "link://", "a.txt"}, "exclude");
    EXPECT_EQ(TakenNames(job), (std::set<std::string>{"a.txt", "tmp.txt", "Tmp", "tmpfiles", "sub"}));

    // Below an excluded folder nothing is taken, whatever the entry.
    MSourceIterator sources(job);
    ASSERT_TRUE(sources.First());
    // The rule made for the source is now applied to file systems opened on its subfolders, so it
    // has to judge an entry by its full place and not by its bare name.
    auto rule = sources.GetIncludeStrategy();
    for (const char* folder : {"tmp", "sub"}) {
        auto fs = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(MString((folder_ / folder).c_str())));
        std::set<std::string> taken;
        for (bool more = fs->First(); more; more = fs->Next())
            if (rule->IsIncluded(fs)) taken.emplace(fs->GetName().view());
        // inner.txt has no exclude entry of its own and falls with its folder tmp; in sub only the
        // named file gone.txt is dropped.
        EXPECT_EQ(taken, std::string(folder) == "tmp" ? std::set<std::string>{} : std::set<std::string>{"kept.txt"});
    }
}

}  // namespace
