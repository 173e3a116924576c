/*
 * Drives the copy and compare operations through SetStreams, Step, Skip and ResetArchiveBit, first
 * on streams in memory and then on real files. SetStreams hands over both streams with the paths
 * used in failure texts; each Step then handles one block and answers its size, or 0 at the end,
 * when the streams are closed. The memory streams count reads and closes and can be limited to
 * short transfers, which real files seldom show. A file double that refuses to set attributes
 * covers the failures of the archive bit.
 */
#include "BackupTestSupport.h"
#include "FailureText.h"
#include "FileSystemOperation.h"
#include "TestStreams.h"

#include "IO/IFile.h"
#include "IO/IFileSystemHandler.h"
#include "Platform/System.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using BackupTest::Make;
using BackupTest::MemorySink;
using BackupTest::MemorySource;
using BackupTest::Pattern;
using Core::MString;
using CoreTest::FailureText;

FileSystemOperationRef NewCopy() { return FileSystemOperationRef(new MFileSystemOperationCopy); }
FileSystemOperationRef NewCompare() { return FileSystemOperationRef(new MFileSystemOperationCompare); }

// Steps until the operation answers 0; the answers in order.
std::vector<int> StepAll(const FileSystemOperationRef& operation) {
    std::vector<int> answers;
    // n starts at -1 so that the first step is taken. The limit of 1000 answers ends the loop if
    // an operation never gets to 0, so that the test fails and does not hang.
    for (int n = -1; n != 0 && answers.size() < 1000;) answers.push_back(n = operation->Step());
    return answers;
}

TEST(CopyTest, EmptySourceEndsAtTheFirstStepAndClosesBoth) {
    // Make sets this pointer and returns a reference to the same stream. The pointer is there to
    // look at the counters and does not keep the stream alive.
    MemorySource* source;
    MemorySink* target;
    auto copy = NewCopy();
    copy->SetStreams(Make(source, ""), Make(target), "/src/empty", "/dst/empty");
    EXPECT_EQ(copy->Step(), 0);
    EXPECT_EQ(source->closes, 1);
    EXPECT_EQ(target->closes, 1);
}

TEST(CopyTest, BlocksOfAtMost64KiB) {
    MemorySource* source;
    MemorySink* target;
    auto copy = NewCopy();
    copy->SetStreams(Make(source, Pattern(65536)), Make(target), "/src/a", "/dst/a");
    // A source of exactly one block still takes a second step: the end is known only when a read
    // brings nothing.
    EXPECT_EQ(StepAll(copy), (std::vector<int>{65536, 0}));
    EXPECT_EQ(target->data, Pattern(65536));
}

TEST(CopyTest, ShortReadsAndShortWritesCopyEveryByte) {
    MemorySource* source;
    MemorySink* target;
    auto copy = NewCopy();
    // The source gives at most 7000 bytes per read and the target takes at most 999 per write. One
    // block of 7000 thus needs eight writes, seven of 999 and one of 7, before the next read may
    // follow.
    copy->SetStreams(Make(source, Pattern(100000), 7000), Make(target, 999), "/src/a", "/dst/a");
    const std::vector<int> answers = StepAll(copy);
    EXPECT_EQ(answers.front(), 7000);
    EXPECT_EQ(answers.back(), 0);
    EXPECT_EQ(target->data, Pattern(100000));
}

TEST(CopyTest, TargetThatTakesNothingFailsInsteadOfLoopingForEver) {
    MemorySource* source;
    MemorySink* target;
    auto copy = NewCopy();
    // With a limit of 0 each write takes nothing, so repeating it for the rest of the block would
    // not get any further.
    copy->SetStreams(Make(source, "data"), Make(target, 0), "/src/a", "/dst/a");
    EXPECT_EQ(FailureText([&] { copy->Step(); }).rfind("78613236,46228652,Unable to write to target: /dst/a", 0), 0u);
}

TEST(CopyTest, ModesAndClone) {
    auto copy = NewCopy();
    EXPECT_EQ(copy->GetSourceMode(), MString("r"));
    EXPECT_EQ(copy->GetTargetMode(), MString("cwo"));
    copy->SetMode("wa");
    EXPECT_EQ(copy->GetTargetMode(), MString("wa"));
    MemorySource* source;
    MemorySink* target;
    copy->SetStreams(Make(source, "abc"), Make(target), "/src/a", "/dst/a");
    // The clone takes over streams and paths but not the mode, so "wa" is back to the default
    // "cwo". As the streams are shared, running the clone uses up the original's source too.
    auto clone = copy->Clone();
    EXPECT_EQ(clone->GetTargetMode(), MString("cwo"));
    EXPECT_EQ(clone->GetSourcePath(), MString("/src/a"));
    EXPECT_EQ(StepAll(clone), (std::vector<int>{3, 0}));  // the same streams
    EXPECT_EQ(target->data, "abc");
    copy->SetMode("");
    EXPECT_EQ(copy->GetTargetMode(), MString("cwo"));

    // A compare only reads its target, so a mode meant for a copy must have no effect on it.
    auto compare = NewCompare();
    compare->SetMode("wa");
    EXPECT_EQ(compare->GetTargetMode(), MString("r"));
    EXPECT_EQ(compare->GetSourceMode(), MString("r"));
}

TEST(CopyTest, SetStreamsClosesTheSourceHeldBefore) {
    MemorySource* first;
    MemorySource* second;
    MemorySink* target;
    auto copy = NewCopy();
    // The test holds references of its own, since the copy gives up the first source when the
    // second is set, and the counter is read after that.
    const auto firstHandle = Make(first, "a");
    const auto secondHandle = Make(second, "b");
    copy->SetStreams(firstHandle, Make(target), "/src/a", "/dst/a");
    copy->SetStreams(secondHandle, Core::MReference<Core::IByteStream>(), "/src/b", "/dst/b");
    EXPECT_EQ(first->closes, 1);
    EXPECT_EQ(copy->Step(), 0);  // no target: nothing copied
    // A step without a target still closes the source.
    EXPECT_EQ(second->closes, 1);
}

// One pair of contents with the expected outcome. targetChunk limits the bytes per read of the
// target alone, so that the two sides can deliver blocks of different length; failure is the
// middle part of the expected text.
struct CompareCase {
    const char* name;
    std::string source;
    std::string target;
    int64_t targetChunk;
    const char* failure;  // empty: equal
};

void PrintTo(const CompareCase& c, std::ostream* out) { *out << c.name; }

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, ComparesBlockByBlock) {
    const CompareCase& c = GetParam();
    MemorySource* source;
    MemorySource* target;
    auto compare = NewCompare();
    compare->SetStreams(Make(source, c.source), Make(target, c.target, c.targetChunk), "/src/a", "/dst/a");
    const std::string failure = FailureText([&] { StepAll(compare); });
    // The expected start is put together from three parts, for example "78613236," and
    // "40842659,Different Size: " and "/src/a"; the source's path is named, not the target's.
    if (*c.failure == '\0')
        EXPECT_EQ(failure, "<no failure>");
    else
        EXPECT_EQ(failure.rfind(std::string("78613236,") + c.failure + "/src/a", 0), 0u) << failure;
}

// Longer than two blocks of 64 KiB, so the changes at 70000 and 100000 lie beyond the first 65536
// bytes.
const std::string kBlock = Pattern(150000);

// The limit of 1 << 30 exceeds each text, so reads are not cut short. OneByteDiffers swaps a
// single byte and keeps the length. In TargetLonger the extra byte shows only if the target is
// read once more after the source has ended.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    ::testing::Values(CompareCase{"Equal", kBlock, kBlock, 1 << 30, ""},
                      CompareCase{"TargetInShortReads", kBlock, kBlock, 500, ""},
                      CompareCase{"Empty", "", "", 1 << 30, ""},
                      CompareCase{"TargetShorter", kBlock, kBlock.substr(0, 100000), 1 << 30, "40842659,Different Size: "},
                      CompareCase{"OneByteDiffers", kBlock, kBlock.substr(0, 70000) + "!" + kBlock.substr(70001),
                                  1 << 30, "69399290,Different Data: "},
                      CompareCase{"TargetLonger", kBlock, kBlock + "x", 1 << 30, "40842659,Different Size: "},
                      CompareCase{"EmptySourceLongerTarget", "", "x", 1 << 30, "40842659,Different Size: "}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

TEST(SkipTest, StreamThatIsNoFileIsReadAndDropped) {
    MemorySource* source;
    MemorySink* target;
    auto copy = NewCopy();
    copy->SetStreams(Make(source, Pattern(200000)), Make(target), "/src/a", "/dst/a");
    // Two reads drop the bytes, 65536 and then 34464, and the answer is the size of the last one,
    // not the total.
    EXPECT_EQ(copy->Skip(100000), 34464);
    EXPECT_EQ(source->reads, 2);
    StepAll(copy);
    EXPECT_EQ(target->data, Pattern(200000).substr(100000));
    // Skipping nothing answers 1, because 0 means that the source has ended. Callers can rely on
    // zero or not zero, not on the amount.
    EXPECT_EQ(copy->Skip(0), 1);
    EXPECT_EQ(copy->Skip(10), 0);  // the source has ended
}

// A file whose attributes cannot be set: the local file system fails so,
// with the system's text of error.
class ReadOnlyAttributesFile : public Core::IFile {
public:
    explicit ReadOnlyAttributesFile(const char* letters = "ra", int error = EIO) : letters_(letters), error_(error) {}
    int64_t Read(char*, int64_t) override { return 0; }
    int64_t Write(const char*, int64_t) override { return 0; }
    void Close() override {}
    int64_t Seek(int64_t offset, char) override { return offset; }
    int64_t GetPosition() override { return 0; }
    int64_t GetSize() override { return 0; }
    void GetTimes(Core::FILETIME*, Core::FILETIME*, Core::FILETIME*) override {}
    void SetTimes(Core::FILETIME*, Core::FILETIME*, Core::FILETIME*) override {}
    MString GetAttrib() override { return MString(letters_); }
    // Fails on each call and puts the letters it was given into the text, so a test can see what
    // was to be written.
    void SetAttrib(const MString& letters) override {
        Core::RaiseWithSystemText(27548740, "set attributes failed: /src/a(" + std::string(letters.view()) + ")",
                                  error_);
    }

private:
    // Only the pointer is kept, so the text must outlive the object; the tests pass literals.
    const char* letters_;
    int error_;
};

TEST(ResetArchiveBitTest, FailureIsNamedAsTheReset) {
    MemorySink* target;
    auto copy = NewCopy();
    copy->SetStreams(Core::MReference<Core::IByteStream>(new ReadOnlyAttributesFile), Make(target), "/src/a", "/dst/a");
    // The file has "ra" and the reset asks for "r", hence "(r)". Number and system text stay those
    // of the file's failure; only the wording changes.
    EXPECT_EQ(FailureText([&] { copy->ResetArchiveBit(); }),
              "27548740,reset archive bit failed: /src/a(r), " + Core::Platform::SystemErrorText(EIO));
}

// A mark that the file's rights or its file system refuse leaves the file
// marked for the next run, and is no failure of the file.
TEST(ResetArchiveBitTest, AMarkThatCannotBeWrittenStaysWithoutAFailure) {
    // These four say that the attribute may not or cannot be written here. EIO, used in the test
    // above, is a real fault and is still reported.
    for (const int refusal : {EACCES, EPERM, EROFS, ENOTSUP}) {
        MemorySink* target;
        auto copy = NewCopy();
        copy->SetStreams(Core::MReference<Core::IByteStream>(new ReadOnlyAttributesFile("ra", refusal)), Make(target),
                         "/src/a", "/dst/a");
        EXPECT_EQ(FailureText([&] { copy->ResetArchiveBit(); }), "<no failure>") << strerror(refusal);
    }
}

TEST(ResetArchiveBitTest, AFileWhoseBitIsClearIsNotWritten) {
    MemorySink* target;
    auto copy = NewCopy();
    // SetAttrib of this file would raise EIO, so the absence of a failure proves that it was not
    // called.
    copy->SetStreams(Core::MReference<Core::IByteStream>(new ReadOnlyAttributesFile("r")), Make(target), "/src/a",
                     "/dst/a");
    EXPECT_EQ(FailureText([&] { copy->ResetArchiveBit(); }), "<no failure>");
}

// Real files through the "file" file system of the program folder.
class LocalFileOperationTest : public ::testing::Test {
protected:
    // The unnamed stream is closed at the end of its statement, so the data is on disk before a
    // test opens the file. The file system starts at the scratch folder, which lets Open take bare
    // names.
    void SetUp() override {
        std::ofstream(folder / "source.bin", std::ios::binary) << Pattern(200000);
        fileSystem = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(("file://" + folder.Path()).c_str()));
    }
    Core::MReference<Core::IByteStream> Open(const char* name, const char* mode) {
        return fileSystem->OpenStream(Core::MPathString(name), mode);
    }

    CoreTest::TempFolder folder;
    Core::MReference<Core::IFileSystem> fileSystem;
};

TEST_F(LocalFileOperationTest, CopyThenCompare) {
    auto copy = NewCopy();
    copy->SetStreams(Open("source.bin", "r"), Open("copy.bin", copy->GetTargetMode().c_str()), "source.bin", "copy.bin");
    // Has to run to the answer 0, which closes the target, before the copy is read back.
    StepAll(copy);
    EXPECT_EQ(CoreTest::ReadFile(folder / "copy.bin"), Pattern(200000));
    auto compare = NewCompare();
    compare->SetStreams(Open("source.bin", "r"), Open("copy.bin", "r"), "source.bin", "copy.bin");
    EXPECT_EQ(FailureText([&] { StepAll(compare); }), "<no failure>");
}

TEST_F(LocalFileOperationTest, SkipOnAFileSeeks) {
    auto copy = NewCopy();
    copy->SetStreams(Open("source.bin", "r"), Open("tail.bin", "cwo"), "source.bin", "tail.bin");
    // A file can seek, so the answer is the new position and nothing is read. Only the source
    // moves; the target is written from its start.
    EXPECT_EQ(copy->Skip(100000), 100000);
    StepAll(copy);
    EXPECT_EQ(CoreTest::ReadFile(folder / "tail.bin"), Pattern(200000).substr(100000));
}

TEST_F(LocalFileOperationTest, ResetArchiveBitClearsA) {
    auto copy = NewCopy();
    Core::MReference<Core::IFile> file(Open("source.bin", "r"));
    // Pos answers 0 when the letter is not found. Without the bit set at the start, the check
    // after the reset would prove nothing.
    ASSERT_NE(file->GetAttrib().Pos('a'), 0) << file->GetAttrib().c_str();
    copy->SetStreams(Core::MReference<Core::IByteStream>(file), Open("x.bin", "cwo"), "source.bin", "x.bin");
    copy->ResetArchiveBit();
    EXPECT_EQ(file->GetAttrib().Pos('a'), 0) << file->GetAttrib().c_str();
    // Seen again from a new stream on the same file.
    Core::MReference<Core::IFile> again(Open("source.bin", "r"));
    EXPECT_EQ(again->GetAttrib().Pos('a'), 0);

    // A stream that is no file: nothing happens.
    MemorySource* source;
    MemorySink* target;
    copy->SetStreams(Make(source, "x"), Make(target), "/src/a", "/dst/a");
    EXPECT_EQ(FailureText([&] { copy->ResetArchiveBit(); }), "<no failure>");
}

}  // namespace
