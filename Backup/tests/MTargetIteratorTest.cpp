/*
 * Runs MTargetIterator against jobs built from path and value pairs, mostly with temp folders as
 * targets, and checks what ends up on disk, in the log or in the failure text. The usual path is
 * Job to build the tree, First to open a target, WriteThrough or ReadThrough on OpenTarget, then
 * CloseTarget and PutArchivesInPlace for archives. FailureText turns a thrown failure into text
 * and gives "<no failure>" when nothing was thrown, so good and bad cases share one comparison.
 * The registry's shared password and the removablefs setting outlive a single test, so tests that
 * change them set them again before they end.
 */
#include "BackupTestSupport.h"
#include "FailureText.h"
#include "FileSystemOperation.h"
#include "JobNode.h"
#include "MBurnMediaStrategy.h"
#include "MTargetIterator.h"
#include "MediaDoubles.h"
#include "RemovableMediaStrategy.h"
#include "TempFolder.h"

#include "IO/IFileSystemHandler.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using CoreTest::FailureText;
using CoreTest::ReadFile;
using FileSystemRef = MTargetIterator::FileSystemRef;
using Settings = std::vector<std::pair<std::string, std::string>>;

using BackupTest::StartsWith;

// A job named daily with the settings given as paths below its root.
NodeRef Job(const Settings& settings) {
    JobNodeRef job(new JobNode("daily", NodeRef()));
    for (const auto& [path, value] : settings) job->AddNode(Core::MPathString(path.c_str()), Core::MString(value.c_str()));
    return NodeRef(job);
}

// The operation decides the direction: tests that write pass Copy, and those that read an archive
// back pass Compare.
FileSystemOperationRef Copy() { return FileSystemOperationRef(new MFileSystemOperationCopy); }
FileSystemOperationRef Compare() { return FileSystemOperationRef(new MFileSystemOperationCompare); }

// Write may take less than it was offered, so the loop goes on from the count it returned. The
// ASSERT needs a void function and leaves only this helper, not the calling test.
void WriteThrough(const FileSystemRef& fileSystem, const char* path, const std::string& data) {
    Core::MReference<Core::IByteStream> stream = fileSystem->OpenStream(path, "cwo");
    for (size_t at = 0; at < data.size();) {
        const int64_t written = stream->Write(data.data() + at, static_cast<int64_t>(data.size() - at));
        // Zero would keep the loop going forever, and a negative count would turn into a huge
        // size_t in the next step.
        ASSERT_GT(written, 0);
        at += static_cast<size_t>(written);
    }
    stream->Close();
}

// Collects blocks of up to 4096 bytes until Read returns zero or less, so the cast to size_t never
// sees a negative count. Empty content gives an empty string.
std::string ReadThrough(const FileSystemRef& fileSystem, const char* path) {
    Core::MReference<Core::IByteStream> stream = fileSystem->OpenStream(path, "r");
    std::string data;
    char buffer[4096];
    for (int64_t n; (n = stream->Read(buffer, sizeof buffer)) > 0;) data.append(buffer, static_cast<size_t>(n));
    stream->Close();
    return data;
}

// Goes through three stages: no job, a job without a Targets node, and a job whose Targets node is
// empty. The first two fail in the constructor. The texts are compared only up to "[MTID:", as
// what follows is not fixed here.
TEST(TargetIteratorTest, AJobNeedsItsTargetsNode) {
    EXPECT_TRUE(StartsWith(FailureText([] { MTargetIterator(NodeRef(), Copy(), "", nullptr); }), "77631517,21089223,job null[MTID:"));
    EXPECT_TRUE(StartsWith(FailureText([] { MTargetIterator(Job({{"Settings/Backup/BackupType", "Full"}}), Copy(), "", nullptr); }),
                           "77631517,71786780,Targets not found[MTID:"));
    JobNodeRef job(new JobNode("daily", NodeRef()));
    // Passing the job as parent is what hangs the node below it; no other call adds it.
    JobNodeRef targets(new JobNode("Targets", NodeRef(job)));
    MTargetIterator iterator(NodeRef(job), Copy(), "", nullptr);
    // With no target to open, First answers false instead of failing, FreeSpace gives -1 and the
    // drive is empty.
    EXPECT_FALSE(iterator.First());
    EXPECT_EQ(iterator.FreeSpace(), -1);
    EXPECT_EQ(iterator.GetTargetDrive(), Core::MString(""));
}

// One Format value and how opening with it should end. PrintTo makes the test framework show the
// case name instead of the raw bytes of the struct.
struct PlainCase {
    const char* name;
    friend void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }
    const char* format;  // "" for none
    const char* failure;  // "" when the copy opens
};

class PlainTargetTest : public ::testing::TestWithParam<PlainCase> {};

// A plain copy writes files straight into the folder. The File setting is given on purpose to show
// that it has no effect without an archive format.
TEST_P(PlainTargetTest, APlainCopyIsTheLocationItself) {
    CoreTest::TempFolder folder;
    Settings settings{{"Targets/001/Location", folder.Path()}, {"Targets/001/File", "ignored.cwa"}};
    // An empty format leaves the node out altogether, so that case tests a missing setting and not
    // an empty one.
    if (*GetParam().format) settings.emplace_back("Targets/001/Format", GetParam().format);
    MTargetIterator iterator(Job(settings), Copy(), "", nullptr);
    const std::string failure = FailureText([&] { iterator.First(); });
    if (*GetParam().failure) {
        // Searched for anywhere in the text, because the numbers in front of the message are not
        // part of the case.
        EXPECT_NE(failure.find(GetParam().failure), std::string::npos) << failure;
        return;
    }
    ASSERT_EQ(failure, "<no failure>");
    WriteThrough(iterator.OpenTarget(), "a.txt", "plain");
    EXPECT_EQ(ReadFile(folder / "a.txt"), "plain");
    EXPECT_FALSE(std::filesystem::exists(folder / "ignored.cwa"));
    // The drive depends on the machine, so the test asks only that the folder's path begins with
    // it.
    EXPECT_TRUE(StartsWith(folder.Path(), std::string(iterator.GetTargetDrive().view())));
    // This call also writes the log line looked for next, so it has to come first.
    EXPECT_GT(iterator.FreeSpace(), 0);
    EXPECT_TRUE(BackupTest::LogHasLineHolding("backup.log", "FreeSpace - returned value is "));
}

// NATIVE counts as the plain format only in capitals; "native" is looked up as a url type and
// fails.
INSTANTIATE_TEST_SUITE_P(Formats, PlainTargetTest,
                         ::testing::Values(PlainCase{"NoFormat", "", ""}, PlainCase{"Native", "NATIVE", ""},
                                           PlainCase{"LowerCaseNativeIsAScheme", "native", "Unknown url type: native"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ArchiveCase {
    const char* name;
    friend void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.name; }
    const char* compression;
    const char* security;
    // Expected result: the archive is smaller than a quarter of the data.
    bool compressed;
    // Expected result: reading with a wrong password fails.
    bool encrypted;
};

class ArchiveTargetTest : public ::testing::TestWithParam<ArchiveCase> {};

// Writes one archive, judges compression by its size, then reads it back twice: with the right
// password, which must work at all levels, and with a wrong one, which must fail only where the
// case encrypts.
TEST_P(ArchiveTargetTest, LevelsAndPasswordReachTheArchive) {
    CoreTest::TempFolder folder;
    // Each round adds 111 very repetitive bytes, so the loop stops after 1802 rounds at 200022
    // bytes. A quarter of that is 50005, a limit that stored data cannot get under and compressed
    // data easily does.
    std::string data;
    while (data.size() < 200000) data += std::string(100, 'a') + "PLAIN-MARK\n";
    const Settings settings{{"Targets/001/Location", "file://" + folder.Path()}, {"Targets/001/Format", "CWA"},
                            {"Targets/001/File", "backup.cwa"}, {"Settings/Compression/CompressionLevel", GetParam().compression},
                            {"Settings/Security/SecurityLevel", GetParam().security}, {"Settings/Security/Password", "s3cret"}};
    // The writer lives only inside the lambda, so it is gone before the archive is read.
    // CloseTarget comes before PutArchivesInPlace, and only after both is backup.cwa looked for
    // under its final name.
    ASSERT_EQ(FailureText([&] {
                  MTargetIterator writer(Job(settings), Copy(), "", nullptr);
                  ASSERT_TRUE(writer.First());
                  WriteThrough(writer.OpenTarget(), "docs/letter.txt", data);
                  writer.CloseTarget();
                  ASSERT_TRUE(writer.PutArchivesInPlace());
              }),
              "<no failure>");
    const std::string archive = ReadFile(folder / "backup.cwa");
    // Comparing two truth values checks both directions: a compressed archive must be small, and a
    // stored one must not be.
    EXPECT_EQ(archive.size() < data.size() / 4, GetParam().compressed) << archive.size();

    // A verify run reads the archive back with the job's password, which the
    // source side hands to the shared password object.
    const Core::MReference<Core::IObject> sharedPassword = Core::GetObjectRegistry()->Get("restore_pwd2");
    sharedPassword->SetValue("password", "s3cret");
    EXPECT_EQ(FailureText([&] {
                  MTargetIterator reader(Job(settings), Compare(), "", nullptr);
                  ASSERT_TRUE(reader.First());
                  // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of
                  // 200000 characters.
                  EXPECT_TRUE(ReadThrough(reader.OpenTarget(), "docs/letter.txt") == data);
              }),
              "<no failure>");

    // An archive without encryption must still open with this password, so the same steps serve
    // all cases.
    sharedPassword->SetValue("password", "guess");
    const std::string failure = FailureText([&] {
        MTargetIterator reader(Job(settings), Compare(), "", nullptr);
        // The result is not checked, since a wrong password may show up in First, in OpenTarget or
        // while reading, and a failure at any of these counts.
        reader.First();
        ReadThrough(reader.OpenTarget(), "docs/letter.txt");
    });
    // The password object is shared through the registry and outlives this test, so "guess" must
    // not stay behind in it.
    sharedPassword->SetValue("reset", "");
    EXPECT_EQ(failure != "<no failure>", GetParam().encrypted) << failure;
}

// Only one of the two levels differs from None in a case, so a failing case points to a single
// setting.
INSTANTIATE_TEST_SUITE_P(
    Levels, ArchiveTargetTest,
    ::testing::Values(ArchiveCase{"Stored", "None", "None", false, false}, ArchiveCase{"Fast", "Fast", "None", true, false},
                      ArchiveCase{"Normal", "Normal", "None", true, false}, ArchiveCase{"Max", "Max", "None", true, false},
                      ArchiveCase{"Low", "None", "Low", false, true}, ArchiveCase{"Medium", "None", "Medium", false, true},
                      ArchiveCase{"High", "None", "High", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Settings added to a job that already has a location, and the start of the text expected from
// First. "<no failure>" stands for a target that opens.
struct MissingCase {
    const char* name;
    friend void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }
    Settings settings;
    const char* failure;
};

class TargetFailureTest : public ::testing::TestWithParam<MissingCase> {};

// Only the start of the text is compared, so a case may stop at "[MTID:" or earlier in a long
// message.
TEST_P(TargetFailureTest, OpeningFailsWithItsText) {
    CoreTest::TempFolder folder;
    Settings settings{{"Targets/001/Location", folder.Path()}};
    settings.insert(settings.end(), GetParam().settings.begin(), GetParam().settings.end());
    MTargetIterator iterator(Job(settings), Copy(), "", nullptr);
    const std::string failure = FailureText([&] { iterator.First(); });
    EXPECT_TRUE(StartsWith(failure, GetParam().failure)) << failure;
    // A job that cannot be written as it asks leaves the target as it was.
    if (failure != "<no failure>") {
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << failure;
    }
}

// Has neither level, so each case decides which one is missing or wrong. Unlike NATIVE, the
// archive format is accepted in small letters as well as capitals.
const Settings kArchive{{"Targets/001/Format", "cwa"}, {"Targets/001/File", "b.cwa"}};
// Takes the first list by value, so kArchive itself stays unchanged for the next case.
Settings With(Settings settings, const Settings& more) {
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

// In the level cases one level is valid and the other missing or wrong, so the text can come from
// one check only. Level names must match in case: "high" is refused. The split cases have no
// archive format, so the size is checked for a plain copy too. The limit is inclusive: 5M fails
// and 6M passes, while "0" is refused and does not mean unsplit.
INSTANTIATE_TEST_SUITE_P(
    Settings, TargetFailureTest,
    ::testing::Values(
        MissingCase{"NoCompressionLevel", With(kArchive, {{"Settings/Security/SecurityLevel", "None"}}),
                    "11692904,51682395,18205806,CompressionLevel level not found: the job has no setting "
                    "\"Settings/Compression/CompressionLevel\"; add it to the job (None, Fast, Normal or Max), or "
                    "make the job anew with Create New Job, which takes it from the template \"_default.xml\" in "
                    "the job folder[MTID:"},
        MissingCase{"NoSecurityLevel", With(kArchive, {{"Settings/Compression/CompressionLevel", "None"}}),
                    "11692904,51682395,79386283,SecurityLevel not found: the job has no setting "
                    "\"Settings/Security/SecurityLevel\"; add it to the job (None, Low, Medium or High), or make "
                    "the job anew with Create New Job, which takes it from the template \"_default.xml\" in the "
                    "job folder[MTID:"},
        MissingCase{"UnknownCompressionLevel",
                    With(kArchive, {{"Settings/Compression/CompressionLevel", "999"}, {"Settings/Security/SecurityLevel", "None"}}),
                    "11692904,51682395,18205806,CompressionLevel level not found: the job's setting "
                    "\"Settings/Compression/CompressionLevel\" is \"999\", which names no level; set it to None, Fast, "
                    "Normal or Max, or make the job anew with Create New Job, which takes it from the template "
                    "\"_default.xml\" in the job folder[MTID:"},
        MissingCase{"SecurityLevelInAnotherCase",
                    With(kArchive, {{"Settings/Compression/CompressionLevel", "Normal"}, {"Settings/Security/SecurityLevel", "high"}}),
                    "11692904,51682395,79386283,SecurityLevel not found: the job's setting "
                    "\"Settings/Security/SecurityLevel\" is \"high\", which names no level; set it to None, Low, "
                    "Medium or High, or make"},
        MissingCase{"EmptySecurityLevel",
                    With(kArchive, {{"Settings/Compression/CompressionLevel", "Normal"}, {"Settings/Security/SecurityLevel", ""}}),
                    "11692904,51682395,79386283,SecurityLevel not found: the job's setting "
                    "\"Settings/Security/SecurityLevel\" is \"\", which names no level"},
        MissingCase{"SplitOfFiveMegabytes", {{"Targets/001/Size", "5M"}}, "11692904,51682395,81293871,Split size cannot be smaller than 6 MB[MTID:"},
        MissingCase{"SplitOfNothing", {{"Targets/001/Size", "0"}}, "11692904,51682395,81293871,Split size cannot be smaller than 6 MB[MTID:"},
        MissingCase{"SplitOfSixMegabytes", {{"Targets/001/Size", "6M"}}, "<no failure>"},
        MissingCase{"SplitAuto", {{"Targets/001/Size", "auto"}}, "<no failure>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three volumes for two targets: the first Next moves to the second folder, and the next one finds
// no further target and starts another volume there. The part number counts volumes over the whole
// run, so the second folder gets part002 and part003, and the first volume keeps the plain name.
TEST(TargetIteratorTest, VolumesGoToTheNextTargetThenStayOnTheLast) {
    CoreTest::TempFolder first, second;
    const Settings settings{{"Targets/001/Location", first.Path()}, {"Targets/001/Format", "cwa"}, {"Targets/001/File", "backup.cwa"},
                            {"Targets/002/Location", second.Path()}, {"Targets/002/Format", "cwa"}, {"Targets/002/File", "backup.cwa"},
                            {"Settings/Compression/CompressionLevel", "Fast"}, {"Settings/Security/SecurityLevel", "None"}};
    MTargetIterator iterator(Job(settings), Copy(), "", nullptr);
    ASSERT_TRUE(iterator.First());
    WriteThrough(iterator.OpenTarget(), "one.txt", "1");
    ASSERT_TRUE(iterator.Next());
    WriteThrough(iterator.OpenTarget(), "two.txt", "2");
    ASSERT_TRUE(iterator.Next());
    WriteThrough(iterator.OpenTarget(), "three.txt", "3");
    // Only the last volume is closed by hand; the earlier two were left open when Next was called.
    iterator.CloseTarget();
    ASSERT_TRUE(iterator.PutArchivesInPlace());
    EXPECT_TRUE(std::filesystem::exists(first / "backup.cwa"));
    EXPECT_TRUE(std::filesystem::exists(second / "backup-part002.cwa"));
    EXPECT_TRUE(std::filesystem::exists(second / "backup-part003.cwa"));
    EXPECT_FALSE(std::filesystem::exists(second / "backup.cwa"));
}

// Room is the smallest of the three values, where a largest file or split size of zero or less
// sets no limit: 10 GB free with -1 and 650 MB gives 650 MB. A free space of -1 is handed back as
// -1, whatever the limits.
TEST(TargetIteratorTest, RoomIsTheFreeSpaceCutToTheLargestFileAndTheSplitSize) {
    // Both constants are 64 bits wide, so products such as 10 * GB, which is 10737418240, do not
    // overflow.
    constexpr int64_t MB = 1 << 20, GB = int64_t{1} << 30;
    struct Case {
        int64_t free, largest, split, room;
    } cases[] = {{100 * MB, 4 * GB, 650 * MB, 100 * MB}, {10 * GB, 4 * GB, 0, 4 * GB}, {10 * GB, 0, 0, 10 * GB},
                 {10 * GB, -1, 650 * MB, 650 * MB},       {-1, 4 * GB, 650 * MB, -1}};
    for (const Case& c : cases) EXPECT_EQ(MTargetIterator::Room(c.free, c.largest, c.split), c.room) << c.free << " " << c.largest;
}

// Equal room counts as no gain and a single byte more is enough. This holds only when the earlier
// volume was bounded by the medium's free space, which mediumFree tells; with it false, the same 6
// MB before and after is accepted.
TEST(TargetIteratorTest, ANextVolumeOnTheSameFixedDiskMustHaveMoreRoomThanTheOneBefore) {
    CoreTest::TempFolder folder;
    MTargetIterator iterator(Job({{"Targets/001/Location", folder.Path()}}), Copy(), "", nullptr);
    ASSERT_TRUE(iterator.First());
    // Read once and used for all comparisons below, since the free space of a live disk can change
    // between two calls.
    const int64_t room = iterator.FreeSpace();
    ASSERT_GT(room, 0);
    // The job has no split size, so the room comes from the medium.
    ASSERT_TRUE(iterator.LastRoom().mediumFree);
    EXPECT_EQ(iterator.LastRoom().room, room);
    EXPECT_TRUE(iterator.GainsNoRoom(iterator.LastRoom(), room));
    EXPECT_FALSE(iterator.GainsNoRoom(iterator.LastRoom(), room + 1));
    // A volume ended by its split size is no sign of a full disk.
    EXPECT_FALSE(iterator.GainsNoRoom(MTargetIterator::VolumeRoom{6 << 20, false}, 6 << 20));
}

struct ChoiceCase {
    const char* name;
    friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
    const char* location;
    const char* removableSetting;
    bool reading;  // a verify run's target
    const char* strategy;
};

class MediaChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

// The strategy is chosen from the location, the registry setting and the direction; a FakeDevice
// stands in for the file system, so no disc drive is needed.
TEST_P(MediaChoiceTest, LocationAndSettingChooseTheStrategy) {
    Core::GetObjectRegistry()->SetString("config/cdw/removablefs", GetParam().removableSetting);
    const MediaStrategyRef strategy =
        MTargetIterator::ChooseMediaStrategy(GetParam().location, FileSystemRef(new BackupTest::FakeDevice), "/jobs/daily.xml",
                                             GetParam().reading);
    // The registry is shared by the whole process, so the setting is emptied before the next case
    // or test runs.
    Core::GetObjectRegistry()->SetString("config/cdw/removablefs", "");
    const auto& object = *strategy;
    // typeid on the object gives its real class and matches it exactly, so a class derived from
    // one of the two would come out as "Plain", like any other strategy.
    const std::string chosen = typeid(object) == typeid(MBurnMediaStrategy)       ? "Burn"
                               : typeid(object) == typeid(RemovableMediaStrategy) ? "Removable"
                                                                                   : "Plain";
    EXPECT_EQ(chosen, GetParam().strategy);
}

// The setting matters only for a cdw location that is written: a folder stays Plain even with "1",
// and so does a disc that is read back. The words that turn it on are accepted in differing case,
// such as "YES" and "On", while an empty value or "off" leaves burning in place.
INSTANTIATE_TEST_SUITE_P(Locations, MediaChoiceTest,
                         ::testing::Values(ChoiceCase{"Folder", "file:///mnt/backup", "1", false, "Plain"},
                                           ChoiceCase{"Disc", "cdw://sr0:/", "", false, "Burn"},
                                           ChoiceCase{"DiscSettingOff", "cdw://sr0:/", "off", false, "Burn"},
                                           ChoiceCase{"DiscSettingOne", "cdw://sr0:/", "1", false, "Removable"},
                                           ChoiceCase{"DiscSettingYes", "cdw://sr0:/", "YES", false, "Removable"},
                                           ChoiceCase{"DiscSettingOn", "cdw://sr0:/", "On", false, "Removable"},
                                           ChoiceCase{"DiscSettingSet", "cdw://sr0:/", "set", false, "Removable"},
                                           ChoiceCase{"DiscSettingTrue", "cdw://sr0:/", "true", false, "Removable"},
                                           ChoiceCase{"DiscSettingEnable", "cdw://sr0:/", "Enable", false, "Removable"},
                                           ChoiceCase{"DiscReadBack", "cdw://sr0:/", "", true, "Plain"},
                                           ChoiceCase{"DiscReadBackSettingOn", "cdw://sr0:/", "1", true, "Plain"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TargetIteratorTest, MediaRequestsReachTheStrategyWithTheDrive) {
    CoreTest::TempFolder folder;
    BackupTest::RecordingObserver observer;
    // The list has no count, so a null pointer marks its end. The observer is declared before the
    // iterator and so outlives it.
    MediaObserver* const observers[] = {&observer, nullptr};
    MTargetIterator iterator(Job({{"Targets/001/Location", folder.Path()}}), Copy(), "", observers);
    ASSERT_TRUE(iterator.First());
    // An answer is kept ready, but nothing below should ask for it.
    observer.answers[MediaObserver::kRequest] = {"1"};
    EXPECT_TRUE(iterator.MediaReady());
    // The two flags appear in the log line as "Format" and "Erase", which is how the test sees
    // that they arrived.
    EXPECT_TRUE(iterator.PrepareMedia(true, true));
    EXPECT_TRUE(iterator.FinalizeMedia());
    EXPECT_TRUE(BackupTest::LogHasLineHolding("backup.log", "Prepare Media, Format, Erase"));
    // The free space of a real folder passes the room check, so no question is asked.
    EXPECT_TRUE(iterator.RequestNewMedia("Next Volume."));
    // Covers all the media calls above, not just the last one: none of them may have reached the
    // observer.
    EXPECT_TRUE(observer.heard.empty());
}

}  // namespace
