// Split part files: part names, appends that open new parts, reads and seeks
// over the whole span, writes after a seek back, stale and missing parts.
#include "MFileSpan.h"
#include "NativeTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Core::MPathString;
using Core::MReference;
using Core::MString;
using testing::HasSubstr;

// The small default part size lets a few bytes open a new part. It limits what is written; a span
// opened for reading joins parts of other sizes too.
MReference<MFileSpan> Span(const std::string& path, const char* mode, int64_t partSize = 25) {
    return MReference<MFileSpan>(new MFileSpan(MPathString(path.c_str()), MString(mode), partSize));
}

// The count may exceed what is left: the text is cut to the number of bytes read, so callers can
// ask for 100 to get everything.
std::string ReadSpan(MFileSpan& span, int64_t count) {
    std::string text(static_cast<size_t>(count), '\0');
    text.resize(static_cast<size_t>(span.Read(text.data(), count)));
    return text;
}

TEST(MFileSpan, PartNamesHaveThreeDigits) {
    // The first part keeps the plain path, and numbered names start at 2.
    EXPECT_EQ(MFileSpan::PartName("a.cwa", 1), MString("a.cwa"));
    EXPECT_EQ(MFileSpan::PartName("a.cwa", 2), MString("a.cwa.002"));
    EXPECT_EQ(MFileSpan::PartName("a.cwa", 100), MString("a.cwa.100"));
    EXPECT_EQ(MFileSpan::PartName("a.cwa", 999), MString("a.cwa.999"));
}

TEST(MFileSpan, AppendsOpenANewPartInsteadOfCrossingThePartSize) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "t.cwa";
    NativeTest::WriteFile(path + ".002", "stale");
    NativeTest::WriteFile(path + ".005", "stale");
    {
        // The block releases the span before the part files are read back.
        MReference<MFileSpan> span = Span(path, "cwo");
        EXPECT_EQ(span->PartCount(), 1);  // stale parts deleted
        EXPECT_EQ(span->GetName(), MString(path.c_str()));
        EXPECT_EQ(span->Write("01234567890123456789", 20), 20);
        // 20 + 10 would pass 25, so the whole append goes to part 2 and part 1 stays at 20 bytes
        // instead of being filled up.
        EXPECT_EQ(span->Write("abcdefghij", 10), 10);
        EXPECT_EQ(span->PartCount(), 2);
        EXPECT_EQ(span->GetSize(), 30);
    }
    EXPECT_EQ(CoreTest::ReadFile(path), "01234567890123456789");
    EXPECT_EQ(CoreTest::ReadFile(path + ".002"), "abcdefghij");
    EXPECT_EQ(CoreTest::ReadFile(path + ".005"), "");

    MReference<MFileSpan> span = Span(path, "r");
    EXPECT_EQ(span->GetSize(), 30);
    EXPECT_EQ(ReadSpan(*span, 100), "01234567890123456789abcdefghij");
    // Part 1 holds 20 bytes, so offset 20 is the first byte of part 2: offsets follow the real
    // lengths of the parts, not the part size of 25.
    EXPECT_EQ(span->Seek(20, 'b'), 20);
    EXPECT_EQ(ReadSpan(*span, 3), "abc");
    EXPECT_EQ(span->Seek(15, 'b'), 15);
    EXPECT_EQ(ReadSpan(*span, 10), "56789abcde");  // across the boundary
    // The read before this ended at 25, and 25 - 3 = 22 is the third byte of part 2.
    EXPECT_EQ(span->Seek(-3, 'x'), 22);
    EXPECT_EQ(ReadSpan(*span, 2), "cd");
}

TEST(MFileSpan, OnlyThePartsOfThePathAreRemovedAndJoined) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "t.cwa";
    // Near misses: too few or too many digits, letters, the numbers 1 and 0, which no later part
    // has, and names that go on before the dot or have none.
    for (const char* other : {".02", ".0021", ".abc", ".001", ".000", "b.002", "x"})
        NativeTest::WriteFile(path + other, "other");
    NativeTest::WriteFile(scratch / "u.cwa.002", "other");
    NativeTest::WriteFile(path + ".003", "stale");
    NativeTest::WriteFile(path + ".999", "stale");
    // The numbers come in ascending order, and the gap between 3 and 999 does not end the search.
    EXPECT_EQ(MFileSpan::LaterPartNumbers(MString(path.c_str())), (std::vector<int>{3, 999}));
    MFileSpan::RemoveLaterParts(MString(path.c_str()));
    EXPECT_TRUE(MFileSpan::LaterPartNumbers(MString(path.c_str())).empty());
    for (const char* other : {".02", ".0021", ".abc", ".001", ".000", "b.002", "x"})
        EXPECT_EQ(CoreTest::ReadFile(path + other), "other") << other;
    EXPECT_EQ(CoreTest::ReadFile(scratch / "u.cwa.002"), "other");
}

TEST(MFileSpan, ACreateThatIsRefusedLeavesTheSplitFileWhole) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "t.cwa";
    NativeTest::WriteFile(path, "one-");
    NativeTest::WriteFile(path + ".002", "two-");
    try {
        // The refusal may come as an exception or as a stream that is not valid; both are
        // accepted. What counts is that later parts are not removed before the first file could be
        // created.
        Span(path, "cw");
    } catch (const Core::Exception&) {
    }
    EXPECT_EQ(CoreTest::ReadFile(path + ".002"), "two-");
    EXPECT_EQ(ReadSpan(*Span(path, "r"), 100), "one-two-");
}

TEST(MFileSpan, ATrailerThatStraddlesTwoPartsIsFoundFromTheEnd) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "t.cwa";
    const std::string trailer = "AAAAAAAABBBBBBBBCCCCCCCCDDDDDDDD";
    {
        MReference<MFileSpan> span = Span(path, "cwo", 40);
        span->Write(std::string(30, '.').data(), 30);
        // 30 + 8 = 38 fits into 40, but the next 8 would make 46. So the first piece ends part 1
        // and the other three, 24 bytes, go to part 2.
        for (int i = 0; i < 4; ++i) span->Write(trailer.data() + 8 * i, 8);
        EXPECT_EQ(span->PartCount(), 2);
    }
    EXPECT_EQ(CoreTest::ReadFile(path).size(), 38u);
    MReference<MFileSpan> span = Span(path, "r");
    // The span holds 38 + 24 = 62 bytes, and 62 - 32 = 30 lies in part 1.
    EXPECT_EQ(span->Seek(-32, 'e'), 30);
    EXPECT_EQ(ReadSpan(*span, 32), trailer);
}

TEST(MFileSpan, WritingAfterASeekBackKeepsLaterParts) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "t.cwa";
    MReference<MFileSpan> span = Span(path, "cwo", 10);
    span->Write("0123456789", 10);
    span->Write("abcdefghij", 10);
    span->Write("KLMNO", 5);
    span->Seek(7, 'b');
    // Unlike an append, a write over existing bytes is divided at the part boundary, since the
    // parts there must keep their lengths.
    EXPECT_EQ(span->Write("xxxxxxxx", 8), 8);  // 3 bytes in part 1, 5 in part 2
    span->Seek(0, 'e');
    // Back at the end, appending goes on in part 3, where 5 + 1 bytes still fit into 10.
    span->Write("!", 1);
    span->Close();
    EXPECT_EQ(CoreTest::ReadFile(path), "0123456xxx");
    EXPECT_EQ(CoreTest::ReadFile(path + ".002"), "xxxxxfghij");
    EXPECT_EQ(CoreTest::ReadFile(path + ".003"), "KLMNO!");
}

TEST(MFileSpan, AMissingMiddlePartIsJoinedOverAndLogged) {
    NativeTest::Scratch scratch;
    const CoreTest::LogInto log(scratch.Path());
    const std::string path = scratch / "t.cwa";
    NativeTest::WriteFile(path, "one-");
    NativeTest::WriteFile(path + ".002", "two-");
    NativeTest::WriteFile(path + ".004", "four");
    MReference<MFileSpan> span = Span(path, "r");
    // The count is of the files found, not the highest number, 4.
    EXPECT_EQ(span->PartCount(), 3);
    // The gap takes up no offsets: part 4 follows directly on part 2.
    EXPECT_EQ(ReadSpan(*span, 100), "one-two-four");
    EXPECT_THAT(log.Text(), HasSubstr("38164527,Missing part of a split file: " + path + ".003"));
}

TEST(MFileSpan, TheLastPartNumberIsTheLimit) {
    NativeTest::Scratch scratch;
    const CoreTest::LogInto log(scratch.Path());
    // With a part size of 1 each written byte needs a part of its own, so the loop uses up the
    // part numbers exactly and the next byte has none left.
    MReference<MFileSpan> span = Span(scratch / "t.cwa", "cwo", 1);
    for (int i = 0; i < MFileSpan::kLastPartNumber; ++i) span->Write("x", 1);
    EXPECT_THAT(NativeTest::FailureText([&] { span->Write("x", 1); }),
                HasSubstr("69345687,91530286,Too many parts of a split file: "));
    span->Close();
    // Parts written before the failure stay readable, one byte in each.
    EXPECT_EQ(Span(scratch / "t.cwa", "r")->GetSize(), MFileSpan::kLastPartNumber);
}

TEST(MFileSpan, TimesAndAttributesAreThoseOfTheFirstPart) {
    NativeTest::Scratch scratch;
    const std::string path = scratch / "t.cwa";
    MReference<MFileSpan> span = Span(path, "cwo", 4);
    span->Write("1234", 4);
    span->Write("5678", 4);
    // With 4 bytes to a part, the two writes made two files, and only the first becomes read-only.
    span->SetAttrib(MString("r"));
    EXPECT_EQ(span->GetAttrib(), MString("r"));
    struct stat state {};
    ASSERT_EQ(::stat((path + ".002").c_str(), &state), 0);
    // The second part must keep its owner's write permission.
    EXPECT_NE(state.st_mode & S_IWUSR, 0u);
}

}  // namespace
