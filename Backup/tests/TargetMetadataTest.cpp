/*
 * Writes the two metadata files of a backup target, info.ini about the split parts and loc_map.ini
 * about the sources, and reads them back. Target pairs a scratch folder with a file system on it,
 * so a test can compare the exact bytes on disk before it checks what the readers make of them.
 * The parsers also get text directly, which allows damaged content to be tried without a file. One
 * test sends both files through an archive, where writing has to be finished and the archive put
 * in place before a second iterator reads it.
 */
#include "FailureText.h"
#include "FileSystemOperation.h"
#include "JobNode.h"
#include "MTargetIterator.h"
#include "TargetMetadata.h"
#include "TempFolder.h"

#include "IO/IFileSystemHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;
using FileSystemRef = Core::MReference<Core::IFileSystem>;

struct Target {
    // Declared before fileSystem, so the folder exists when the constructor uses its path and is
    // destroyed only after the reference to the file system is gone.
    CoreTest::TempFolder folder;
    FileSystemRef fileSystem;
    Target() {
        fileSystem = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(("file://" + folder.Path()).c_str()));
    }
    std::string Info() const { return CoreTest::ReadFile(folder / "cw20_a9f8002ac1372211/info.ini"); }
    std::string Map() const { return CoreTest::ReadFile(folder / "cw20_a9f8002ac1372211/loc_map.ini"); }
};

TEST(TargetMetadataTest, OneVolumeIsThreeLinesAndANul) {
    Target target;
    ASSERT_EQ(CoreTest::FailureText([&] { WriteSplitInfo(target.fileSystem, 1, "", 0, true); }), "<no failure>");
    // The s suffix keeps the literal's full length. Without it the expected string would end
    // before the \0, and the closing NUL in the file would not match.
    EXPECT_EQ(target.Info(), "split_part=1\r\nsplit_last=1\r\ncontinue_pos=0\r\n\0"s);
}

TEST(TargetMetadataTest, ThreeVolumesCarryTheirPartAndWhereTheyContinue) {
    Target first, second, third;
    WriteSplitInfo(first.fileSystem, 1, "", 0, false);
    WriteSplitInfo(second.fileSystem, 2, "/home/ann/big.dat", 1048576, false);
    WriteSplitInfo(third.fileSystem, 3, "", 1048576, true);
    // Lines with nothing to say are left out, so there is no split_last=0 and no empty
    // continue_file; continue_pos is written even when it is 0.
    EXPECT_EQ(first.Info(), "split_part=1\r\ncontinue_pos=0\r\n\0"s);
    EXPECT_EQ(second.Info(), "split_part=2\r\ncontinue_file=/home/ann/big.dat\r\ncontinue_pos=1048576\r\n\0"s);
    EXPECT_EQ(third.Info(), "split_part=3\r\nsplit_last=1\r\ncontinue_pos=1048576\r\n\0"s);
    EXPECT_EQ(ReadSplitInfo(second.fileSystem).continueFile, Core::MString("/home/ann/big.dat"));
    EXPECT_TRUE(ReadSplitInfo(third.fileSystem).last);
}

TEST(TargetMetadataTest, APartThatIsNotTheLastNamesTheFileThatRunsOnIntoTheNext) {
    Target first, last;
    WriteSplitInfo(first.fileSystem, 1, "", 0, false, "/home/ann/big.dat");
    // Nothing follows the last part, and both sides keep to that: the writer drops other.dat here
    // because last is true, and the parser ignores next_file beside split_last=1 below.
    WriteSplitInfo(last.fileSystem, 2, "/home/ann/big.dat", 1048576, true, "/home/ann/other.dat");
    EXPECT_EQ(first.Info(), "split_part=1\r\ncontinue_pos=0\r\nnext_file=/home/ann/big.dat\r\n\0"s);
    EXPECT_EQ(last.Info(), "split_part=2\r\nsplit_last=1\r\ncontinue_file=/home/ann/big.dat\r\ncontinue_pos=1048576\r\n\0"s);
    EXPECT_EQ(ReadSplitInfo(first.fileSystem).nextFile, Core::MString("/home/ann/big.dat"));
    EXPECT_EQ(ParseSplitInfo("split_part=3\r\nsplit_last=1\r\nnext_file=/x\r\n").nextFile, Core::MString(""))
        << "nothing runs on past the last part";
}

TEST(TargetMetadataTest, TheMapIsOneLinePerSourceAndAnEmptyMapTheNulAlone) {
    Target empty, two;
    WriteLocationMap(empty.fileSystem, LocationMap());
    // With the suffix this is a string of one character, so an empty map still gives a file of
    // exactly one byte.
    EXPECT_EQ(empty.Map(), "\0"s);
    LocationMap map;
    map.Add("/home/ann/Docs");
    map.Add("/srv/data");
    WriteLocationMap(two.fileSystem, map);
    EXPECT_EQ(two.Map(), "/home/ann/Docs=/home/ann/Docs\r\n/srv/data=/srv/data\r\n\0"s);
    const LocationMap read = ReadLocationMap(two.fileSystem);
    EXPECT_EQ(read.Lines().Lines(), map.Lines().Lines());
    // The root is not stored in the map file. It comes from the file system that the map is read
    // through, here the folder's own path.
    EXPECT_EQ(read.BackupRoot(), Core::MPathString(two.folder.Path().c_str()));
    EXPECT_TRUE(ReadLocationMap(empty.fileSystem).Lines().Lines().empty());
}

struct InfoCase {
    const char* name;
    friend void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }
    // A std::string and not a char pointer, because some texts hold a NUL in the middle and the
    // parser has to receive what follows it too.
    std::string text;
    int part;
    bool last;
    const char* continueFile;
    int64_t continuePos;
};

class SplitInfoReadTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(SplitInfoReadTest, ReadsUpToTheNulWithItsDefaults) {
    const SplitInfo info = ParseSplitInfo(GetParam().text);
    EXPECT_EQ(info.part, GetParam().part);
    EXPECT_EQ(info.last, GetParam().last);
    EXPECT_EQ(info.continueFile, Core::MString(GetParam().continueFile));
    EXPECT_EQ(info.continuePos, GetParam().continuePos);
}

// The defaults are part 1, not last, no file and position -1. Continue values count only for a
// continued part: with split_part=1 even continue_pos=9 reads as -1. Text that is no number, or
// 99999999999, which does not fit an int, leaves the part at 1, and split_last=yes does not count
// as last. In NothingAfterTheNulCounts the part is 2, but the position stays -1 because its line
// stands behind the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitInfoReadTest,
    ::testing::Values(InfoCase{"LastOfOne", "split_part=1\r\nsplit_last=1\r\ncontinue_pos=0\r\n\0"s, 1, true, "", -1},
                      InfoCase{"FirstPartIgnoresItsContinueValues", "split_part=1\r\ncontinue_file=/x\r\ncontinue_pos=9\r\n\0"s, 1, false, "", -1},
                      InfoCase{"ContinuedPart", "split_part=3\r\ncontinue_file=/x\r\ncontinue_pos=1048576\r\n\0"s, 3, false, "/x", 1048576},
                      InfoCase{"NothingAfterTheNulCounts", "split_part=2\r\n\0split_last=1\r\ncontinue_pos=5\r\n"s, 2, false, "", -1},
                      InfoCase{"NoNumbers", "split_part=two\r\nsplit_last=yes\r\n"s, 1, false, "", -1},
                      InfoCase{"PartOutOfRange", "split_part=99999999999\r\n"s, 1, false, "", -1},
                      InfoCase{"Junk", "\x01\xff=\r\r\n==\n\x80"s, 1, false, "", -1},
                      InfoCase{"Empty", "", 1, false, "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TargetMetadataTest, AMissingInfoFileSaysNothing) {
    CoreTest::TempFolder folder;
    const SplitInfo info =
        ReadSplitInfo(Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(("file://" + folder.Path()).c_str())));
    // No file gives the same defaults as an empty text, and no failure.
    EXPECT_EQ(info.part, 1);
    EXPECT_FALSE(info.last);
    EXPECT_EQ(info.continuePos, -1);
}

TEST(TargetMetadataTest, AnArchiveKeepsBothFilesBesideItsOwn) {
    CoreTest::TempFolder folder;
    JobNodeRef job(new JobNode("daily", NodeRef()));
    job->AddNode("Targets/001/Location", folder.Path().c_str());
    job->AddNode("Targets/001/Format", "cwa");
    job->AddNode("Targets/001/File", "b.cwa");
    job->AddNode("Settings/Compression/CompressionLevel", "Normal");
    job->AddNode("Settings/Security/SecurityLevel", "None");
    LocationMap map;
    map.Add("/home/ann");
    {
        MTargetIterator writer{NodeRef(job), FileSystemOperationRef(new MFileSystemOperationCopy), "", nullptr};
        ASSERT_TRUE(writer.First());
        WriteLocationMap(writer.OpenTarget(), map);
        WriteSplitInfo(writer.OpenTarget(), 4, "/home/ann/big.dat", 77, true);
        // The order matters: both files are written while the target is open, then it is closed,
        // and then the archive is put in place for the reader below.
        writer.CloseTarget();
        ASSERT_TRUE(writer.PutArchivesInPlace());
    }
    MTargetIterator reader{NodeRef(job), FileSystemOperationRef(new MFileSystemOperationCompare), "", nullptr};
    ASSERT_TRUE(reader.First());
    const SplitInfo info = ReadSplitInfo(reader.OpenTarget());
    EXPECT_EQ(info.part, 4);
    EXPECT_TRUE(info.last);
    EXPECT_EQ(info.continuePos, 77);
    const LocationMap read = ReadLocationMap(reader.OpenTarget());
    EXPECT_EQ(read.Lines().Lines(), map.Lines().Lines());
    // Names in an archive have no folder in front of them, so the root is empty, unlike that of a
    // folder target.
    EXPECT_EQ(read.BackupRoot(), Core::MPathString(""));
}

TEST(TargetMetadataTest, MapReaderStopsAtTheNul) {
    const LocationMap map = ParseLocationMap("/a=/a\r\n\0/b=/b\r\n"s, "/mnt/backup");
    // The source /b stands behind the NUL and never enters the map, so paths below it are not
    // admitted, while /a also admits what lies under it.
    EXPECT_EQ(map.Lines().Lines(), std::vector<std::string>{"/a=/a"});
    EXPECT_TRUE(map.Admits("/a/x"));
    EXPECT_FALSE(map.Admits("/b/x"));
}

}  // namespace
