/*
 * Checks the four replace rules, missing, older, all and changed, on real temporary folders. A
 * rule gets the target path, a source file system standing on the entry to restore and the target
 * file system, and answers whether to replace. The tests vary what the target holds, then take the
 * times away from the source, then leave out arguments. They also check that the file systems keep
 * their place, since the rules are called in turn on the same pair.
 */
#include "FailureText.h"
#include "MReplaceAll.h"
#include "MReplaceChanged.h"
#include "MReplaceMissing.h"
#include "MReplaceOlder.h"
#include "TempFolder.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MFileTime.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace {

using FileSystemRef = IReplaceStrategy::FileSystemRef;
using CoreTest::FailureText;

// A fixed whole second, so that cases can lie exactly one second to either side of it.
constexpr time_t kSourceTime = 1600000000;

// The time is set after the content, because writing would set it to the present again. The
// assertion leaves just this helper; the calling test goes on.
void WriteWithTime(const std::string& path, time_t seconds, const char* content = "content") {
    CoreTest::WriteFile(path, content);
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

FileSystemRef FileSystemOn(const std::string& folder) {
    return Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(("file://" + folder).c_str()));
}

// A source file system standing on its entry name, and the target's folder.
struct Folders {
    // Declared first because both paths are built from it. Members are destroyed in reverse, so
    // the file systems are released before the folder goes.
    CoreTest::TempFolder scratch;
    std::string source = scratch / "source";
    std::string target = scratch / "target";
    FileSystemRef sourceFs;
    FileSystemRef targetFs;

    explicit Folders(const char* name) {
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(target);
        // Written before the file system is opened, so that the listing below finds it.
        WriteWithTime(source + "/" + name, kSourceTime);
        sourceFs = FileSystemOn(source);
        // The break leaves the source on the wanted entry. That position is an input of the rules:
        // they are not told the source's name, and take its size and times from the current entry.
        for (bool more = sourceFs->First(); more; more = sourceFs->Next())
            if (sourceFs->GetName() == name) break;
        targetFs = FileSystemOn(target);
    }
};

// Seen from the target: OneSecondOlder means the target's file is older, which the table below
// calls SourceOneSecondNewer.
enum class Held { Nothing, SameTime, SameTimeOtherSize, OneSecondOlder, OneSecondNewer, OlderCaseTwin };

struct ReplaceCase {
    const char* name;
    friend void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }
    Held held;  // what the target holds beside the source's "Report.txt"
    // The expected answer of each rule.
    bool missing, older, all, changed;
};

class ReplaceRuleTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceRuleTest, RuleDecidesOnRealFolders) {
    Folders folders("Report.txt");
    // The twin differs in case alone. The path asked about stays "Report.txt", so the case relies
    // on a folder that tells the two names apart.
    const std::string held = GetParam().held == Held::OlderCaseTwin ? "report.txt" : "Report.txt";
    switch (GetParam().held) {
    case Held::Nothing: break;
    case Held::SameTime: WriteWithTime(folders.target + "/" + held, kSourceTime); break;
    // Three bytes against the source's seven at the same time: a difference in size and nothing
    // else.
    case Held::SameTimeOtherSize: WriteWithTime(folders.target + "/" + held, kSourceTime, "cut"); break;
    case Held::OneSecondOlder:
    case Held::OlderCaseTwin: WriteWithTime(folders.target + "/" + held, kSourceTime - 1); break;
    case Held::OneSecondNewer: WriteWithTime(folders.target + "/" + held, kSourceTime + 1); break;
    }
    const Core::MPathString path((folders.target + "/Report.txt").c_str());
    // A rule may move the target to read the entry there. All four share this target, so one that
    // did not go back would disturb the next.
    const Core::MPathString before = folders.targetFs->GetPath();

    EXPECT_EQ(MReplaceMissing().ShouldReplace(path, folders.sourceFs, folders.targetFs), GetParam().missing);
    EXPECT_EQ(MReplaceOlder().ShouldReplace(path, folders.sourceFs, folders.targetFs), GetParam().older);
    EXPECT_EQ(folders.targetFs->GetPath(), before) << "the older rule returns the target to its folder";
    EXPECT_EQ(MReplaceAll().ShouldReplace(path, folders.sourceFs, folders.targetFs), GetParam().all);
    EXPECT_EQ(MReplaceChanged().ShouldReplace(path, folders.sourceFs, folders.targetFs), GetParam().changed);
    EXPECT_EQ(folders.targetFs->GetPath(), before);
}

// With equal times the size decides for the changed rule alone; the older rule goes by time and
// says no. A target one second newer is kept by the older rule but replaced by the changed rule,
// to which a difference in either direction counts. The case twin gives the same answers as an
// empty target.
INSTANTIATE_TEST_SUITE_P(Targets, ReplaceRuleTest,
                         ::testing::Values(ReplaceCase{"EmptyTarget", Held::Nothing, true, true, true, true},
                                           ReplaceCase{"EqualTimes", Held::SameTime, false, false, true, false},
                                           ReplaceCase{"EqualTimesOtherSize", Held::SameTimeOtherSize, false, false, true, true},
                                           ReplaceCase{"SourceOneSecondNewer", Held::OneSecondOlder, false, true, true, true},
                                           ReplaceCase{"SourceOneSecondOlder", Held::OneSecondNewer, false, false, true, true},
                                           ReplaceCase{"CaseTwinIsAnotherFile", Held::OlderCaseTwin, true, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file system that holds no times, as an archive holds none: the entries
// and contents of a local folder, every time zero.
class TimelessFileSystem : public Core::IFileSystem {
public:
    // Shares the handle it is given, position included: a wrapper around a source that stands on
    // its entry stands there too.
    explicit TimelessFileSystem(FileSystemRef files) : files_(std::move(files)) {}
    int Open(const Core::MPathString& folder, const Core::MString& mode) override { return files_->Open(folder, mode); }
    void Close() override { files_->Close(); }
    bool First() override { return files_->First(); }
    bool Next() override { return files_->Next(); }
    Core::MString GetName() override { return files_->GetName(); }
    Core::MPathString GetPath() override { return files_->GetPath(); }
    bool Exists(const Core::MPathString& path) override { return files_->Exists(path); }
    int64_t GetSize() override { return files_->GetSize(); }
    // Writes nothing, so the caller keeps the values its three times had before the call.
    void GetTimes(Core::MFileTime&, Core::MFileTime&, Core::MFileTime&) override {}
    Core::MString GetAttrib() override { return files_->GetAttrib(); }
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString& path, const Core::MString& mode) override {
        return files_->OpenStream(path, mode);
    }
    int Delete(const Core::MPathString& path) override { return files_->Delete(path); }

private:
    FileSystemRef files_;
};

struct TimelessCase {
    const char* name;
    friend void PrintTo(const TimelessCase& c, std::ostream* os) { *os << c.name; }
    const char* held;  // the target's file, beside the backup's "content"; null for none
    // Not used when held is null.
    time_t heldTime;
    bool older;
};

class TimelessOlderTest : public ::testing::TestWithParam<TimelessCase> {};

// Whatever the date of the file there, only a file that is not the backed-up
// one is replaced.
TEST_P(TimelessOlderTest, ABackupWithoutTimesReplacesWhatDiffers) {
    Folders folders("Report.txt");
    // Null means no file at all, which differs from the empty file that "" creates.
    if (GetParam().held != nullptr) WriteWithTime(folders.target + "/Report.txt", GetParam().heldTime, GetParam().held);
    const FileSystemRef source(new TimelessFileSystem(folders.sourceFs));
    const Core::MPathString path((folders.target + "/Report.txt").c_str());
    const Core::MPathString before = folders.targetFs->GetPath();
    // Without a source time the rule has to compare the files themselves, which means reading
    // both; the two checks below make sure that neither file system has moved afterwards.
    EXPECT_EQ(MReplaceOlder().ShouldReplace(path, source, folders.targetFs), GetParam().older);
    EXPECT_EQ(folders.targetFs->GetPath(), before);
    EXPECT_EQ(source->GetName(), Core::MString("Report.txt")) << "the source stays on its entry";
}

// "CONTENT" has the same seven bytes in length as "content", so size alone would miss it. The
// longer file is an hour newer than the source's own date and is replaced all the same, while
// identical content is kept at both dates.
INSTANTIATE_TEST_SUITE_P(
    Targets, TimelessOlderTest,
    ::testing::Values(TimelessCase{"NothingThere", nullptr, 0, true},
                      TimelessCase{"EmptyFileOf2001", "", 978307200, true},
                      TimelessCase{"SameSizeOtherBytes", "CONTENT", kSourceTime, true},
                      TimelessCase{"LongerNewerFile", "content and more", kSourceTime + 3600, true},
                      TimelessCase{"SameFileOlder", "content", 978307200, false},
                      TimelessCase{"SameFileNewer", "content", kSourceTime + 3600, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArgumentCase {
    const char* name;
    friend void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }
    // Whether the argument is given; otherwise it is an empty path or a null handle.
    bool path, source, target;
    // The inner number and text, which follow the rule's own number in the message.
    const char* failure;
};

class ReplaceArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ReplaceArgumentTest, EveryRuleChecksItsArgumentsFirst) {
    Folders folders("a.txt");
    const ArgumentCase& c = GetParam();
    const Core::MPathString path(c.path ? (folders.target + "/a.txt").c_str() : "");
    const FileSystemRef source = c.source ? folders.sourceFs : FileSystemRef();
    const FileSystemRef target = c.target ? folders.targetFs : FileSystemRef();
    // Each rule puts its own number in front, so a message shows which rule refused:
    // "17348136,81953462,target path unknown" comes from the missing rule.
    const std::pair<int, std::unique_ptr<IReplaceStrategy>> rules[] = {
        {17348136, std::make_unique<MReplaceMissing>()}, {11819097, std::make_unique<MReplaceOlder>()},
        {10010202, std::make_unique<MReplaceAll>()}, {17348137, std::make_unique<MReplaceChanged>()}};
    for (const auto& [code, rule] : rules) {
        const std::string expected = std::to_string(code) + "," + c.failure + "[MTID:";
        // rfind with position 0 matches at the start or not at all. What follows "[MTID:" is left
        // out of the comparison.
        EXPECT_EQ(FailureText([&] { rule->ShouldReplace(path, source, target); }).rfind(expected, 0), 0u) << expected;
    }
}

// The first case lacks all three arguments and must report the path, which fixes that the path is
// checked before the handles.
INSTANTIATE_TEST_SUITE_P(Arguments, ReplaceArgumentTest,
                         ::testing::Values(ArgumentCase{"EmptyPathBeforeAll", false, false, false, "81953462,target path unknown"},
                                           ArgumentCase{"NoSource", true, false, true, "32424334,source fs null"},
                                           ArgumentCase{"NoTarget", true, true, false, "32037907,target fs null"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
