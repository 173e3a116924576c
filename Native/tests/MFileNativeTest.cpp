// The native stream: open modes and their retries, reading, writing all or
// failing, seeking, times and attributes, and the marks after Close.
#include "MFileNative.h"
#include "NativeTestSupport.h"

#include "Object/MReference.h"
#include "Platform/System.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>

namespace {

using Core::MPathString;
using Core::MReference;
using Core::MString;
using testing::HasSubstr;

// A file that can't be opened gives a stream that is not valid, while an empty path or mode raises
// from the constructor, so callers that expect the latter wrap this call in FailureText.
MReference<MFileNative> Open(const std::string& path, const char* mode) {
    return MReference<MFileNative>(new MFileNative(MPathString(path.c_str()), MString(mode)));
}

TEST(MFileNative, MissingFileWaitsLogsAndStaysInvalid) {
    NativeTest::Scratch scratch;
    const CoreTest::LogInto log(scratch.Path());
    const std::string path = scratch / "missing";
    // Taken before the open because the constructor itself does the waiting: a missing file is
    // given up only after at least 500 ms.
    const uint32_t start = Core::Platform::TickCount();
    MReference<MFileNative> file = Open(path, "r");
    EXPECT_GE(Core::Platform::TickCount() - start, 500u);
    EXPECT_FALSE(file->IsValid());
    EXPECT_THAT(log.Text(), HasSubstr("55910013,Unable to open file (r): '" + path + "', No such file or directory"));
    // Reading a stream that never opened raises instead of returning 0, so it can't be mistaken
    // for the end of a file. The text differs from that of a closed stream, which says "Read file
    // closed".
    EXPECT_THAT(NativeTest::FailureText([&] {
                    char byte;
                    file->Read(&byte, 1);
                }),
                HasSubstr("63941366,63815495,Read failed " + path));
}

TEST(MFileNative, CreationModesRefuseReplaceOrRequireAsTheyShould) {
    NativeTest::Scratch scratch;
    const CoreTest::LogInto log(scratch.Path());
    const std::string path = scratch / "f";
    NativeTest::WriteFile(path, "old text");
    // The letter c alone refuses a file that is there, w alone needs one, and c with o replaces
    // it.
    EXPECT_FALSE(Open(path, "cw")->IsValid());  // exists
    EXPECT_FALSE(Open(scratch / "none", "w")->IsValid());
    MReference<MFileNative> file = Open(path, "cwo");
    ASSERT_TRUE(file->IsValid());
    EXPECT_EQ(file->GetName(), MString(path.c_str()));  // a stream is named by its path
    // The 8 old bytes are gone as soon as the stream is open, before the first write.
    EXPECT_EQ(file->GetSize(), 0);
    EXPECT_EQ(file->Write("new", 3), 3);
    file->Close();
    EXPECT_EQ(CoreTest::ReadFile(path), "new");
    EXPECT_TRUE(Open(path, "r-x-qz")->IsValid());  // unknown letters are ignored
}

TEST(MFileNative, AppendCountsFromTheOldEnd) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "f";
    NativeTest::WriteFile(path, std::string(100, 'x'));
    MReference<MFileNative> file = Open(path, "wa");
    ASSERT_TRUE(file->IsValid());
    // Positions leave out the 100 bytes that were there, but the size counts them: after 10 bytes
    // the position is 10 and the size 110.
    EXPECT_EQ(file->GetPosition(), 0);
    EXPECT_EQ(file->Write("0123456789", 10), 10);
    EXPECT_EQ(file->GetPosition(), 10);
    EXPECT_EQ(file->GetSize(), 110);
    file->Close();
    EXPECT_EQ(CoreTest::ReadFile(path).substr(100), "0123456789");
}

TEST(MFileNative, SeeksFromEachOrigin) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "f";
    NativeTest::WriteFile(path, "0123456789abcdef");
    MReference<MFileNative> file = Open(path, "r");
    // The origin is b for the beginning, x for the current position and e for the end. Seek
    // returns the new position from the beginning, so 3 from x after 5 gives 8.
    EXPECT_EQ(file->Seek(0, 'e'), 16);
    EXPECT_EQ(file->Seek(5, 'b'), 5);
    EXPECT_EQ(file->Seek(3, 'x'), 8);
    EXPECT_EQ(file->GetPosition(), 8);
    char buffer[4];
    ASSERT_EQ(file->Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "89ab");
    // The read before this moved the position from 8 to 12, which doesn't matter here: -2 counts
    // from the end, 16 - 2 = 14.
    EXPECT_EQ(file->Seek(-2, 'e'), 14);
    EXPECT_THAT(NativeTest::FailureText([&] { file->Seek(-100, 'b'); }),
                HasSubstr("44522947,26227981,seek -100 from b failed, Invalid argument"));
}

TEST(MFileNative, AFileReadWholeGivesItsBytesSizeAndTimesAsTheFileWould) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "f";
    MFileNative::ReadWhole read;
    read.bytes = "0123456789abcdef";
    read.lastWrite = {12345, 678};
    // No file is ever written at this path, so what the stream answers must come from the bytes
    // and time handed in; the path only names it.
    MReference<MFileNative> file(new MFileNative(MPathString(path.c_str()), MString("r"), read));
    EXPECT_TRUE(file->IsValid());
    EXPECT_EQ(file->GetSize(), 16);
    Core::FILETIME written{};
    file->GetTimes(nullptr, nullptr, &written);
    EXPECT_EQ(written.dwLowDateTime, 12345u);
    EXPECT_EQ(written.dwHighDateTime, 678u);
    char buffer[8];
    ASSERT_EQ(file->Read(buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "012345");
    // The read of 6 bytes moved the position to 6, and 2 more make 8.
    EXPECT_EQ(file->Seek(2, 'x'), 8);
    ASSERT_EQ(file->Read(buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), "89abcdef");
    // At the end a read returns 0 and does not raise.
    EXPECT_EQ(file->Read(buffer, 8), 0);
    EXPECT_EQ(file->Seek(-4, 'e'), 12);
    // From 12 only 4 of the 16 bytes remain, so the count is short and just those bytes of the
    // buffer may be compared.
    ASSERT_EQ(file->Read(buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    // A seek past the end is allowed and keeps its position; only one before the beginning raises.
    EXPECT_EQ(file->Seek(40, 'b'), 40);
    EXPECT_EQ(file->Read(buffer, 8), 0);
    EXPECT_THAT(NativeTest::FailureText([&] { file->Seek(-100, 'b'); }),
                HasSubstr("44522947,26227981,seek -100 from b failed, Invalid argument"));
    file->Close();
    EXPECT_THAT(NativeTest::FailureText([&] { file->Read(buffer, 8); }), HasSubstr("Read file closed"));
}

TEST(MFileNative, ClosedStreamsSayWhy) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "f";
    NativeTest::WriteFile(path, "x");
    MReference<MFileNative> file = Open(path, "r");
    file->Close();
    // Closing twice is allowed: the second call must neither raise nor change what later calls
    // report.
    file->Close();
    EXPECT_EQ(file->GetPosition(), -1);
    char byte;
    EXPECT_THAT(NativeTest::FailureText([&] { file->Read(&byte, 1); }),
                HasSubstr("63941366,33667276,Read file closed " + path));
    // The stream was opened for reading only, yet the failure names the close, as that is checked
    // first.
    EXPECT_THAT(NativeTest::FailureText([&] { file->Write("x", 1); }), HasSubstr("46228652,56006984,Write file closed"));
}

TEST(MFileNative, EmptyPathOrModeRaise) {
    EXPECT_THAT(NativeTest::FailureText([] { Open("", "r"); }), HasSubstr("73979943,72130378,open file path empty, "));
    // The empty mode is reported whether or not the path exists.
    EXPECT_THAT(NativeTest::FailureText([] { Open("/tmp/x", ""); }),
                HasSubstr("73979943,78807802,open file flags empty, "));
}

TEST(MFileNative, FullDeviceRaisesTheWriteFailure) {
    // Linux opens this device like a file but fails each write to it with "No space left on
    // device", so no disk has to be filled.
    MReference<MFileNative> file = Open("/dev/full", "w");
    ASSERT_TRUE(file->IsValid());
    const std::string block(65536, 'z');
    EXPECT_THAT(NativeTest::FailureText([&] { file->Write(block.data(), static_cast<int64_t>(block.size())); }),
                HasSubstr("46228652,55122799,Write failed: /dev/full, No space left on device"));
}

TEST(MFileNative, FullFileSystemRaisesTheWriteFailure) {
    NativeTest::Scratch scratch;
    const std::string mountPoint = scratch / "small";
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    // Mounting needs privileges that a test run may not have.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs mount here; the full device covers the failure";
    {
        // The stream lives in a block of its own so that it is released before the unmount, which
        // fails while a file there is open.
        MReference<MFileNative> file = Open(mountPoint + "/big", "cwo");
        ASSERT_TRUE(file->IsValid());
        const std::string block(65536, 'z');
        // The loop goes on only while FailureText answers this same text, so the two must stay
        // equal.
        std::string failure = "<no failure>";
        // One block is as large as the whole file system, so the first write may still fit. Four
        // come to 256 KiB against 64 KiB, which is sure to run out.
        for (int i = 0; i < 4 && failure == "<no failure>"; ++i)
            failure = NativeTest::FailureText([&] { file->Write(block.data(), static_cast<int64_t>(block.size())); });
        EXPECT_THAT(failure, HasSubstr("46228652,55122799,Write failed: " + mountPoint + "/big, No space left on device"));
    }
    ::umount(mountPoint.c_str());
}

TEST(MFileNative, TimesAndAttributesGoThroughTheStream) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / ".f";
    MReference<MFileNative> file = Open(path, "cwo");
    ASSERT_TRUE(file->IsValid());
    Core::FILETIME access{0x12345678, 0x01D00000}, write{0x9ABCDEF0, 0x01D10000};
    // A null time is left out. The creation time can't be chosen here, so below it is only checked
    // to be there.
    file->SetTimes(nullptr, &access, &write);
    Core::FILETIME creation{}, readAccess{}, readWrite{};
    file->GetTimes(&creation, &readAccess, &readWrite);
    // Linux keeps nanoseconds: the 100 ns steps come back exactly.
    EXPECT_EQ(readAccess.dwLowDateTime, access.dwLowDateTime);
    EXPECT_EQ(readWrite.dwHighDateTime, write.dwHighDateTime);
    EXPECT_NE(creation.dwHighDateTime, 0u);

    // The h comes from the leading dot of the name, not from anything set.
    EXPECT_EQ(file->GetAttrib(), MString("ah"));
    // The letters replace the old set: a goes because it is not given, r is added, and x and s
    // leave no trace.
    file->SetAttrib(MString("rhxs"));
    EXPECT_EQ(file->GetAttrib(), MString("hr"));
    // Leaving h out does not remove it, since the name still starts with a dot; r is cleared.
    file->SetAttrib(MString("a"));
    EXPECT_EQ(file->GetAttrib(), MString("ah"));
    file->Close();
    ::unlink(path.c_str());
    // Attributes are set by path even after Close, so the failure is that of the unlinked file and
    // not of a closed stream.
    EXPECT_THAT(NativeTest::FailureText([&] { file->SetAttrib(MString("r")); }),
                HasSubstr("73574079,27548740,set attributes failed: " + path + "(r), No such file or directory"));
}

}  // namespace
