/*
 * Tests MStringStreamImpl, the text layer over a byte stream, mostly against a scripted stream
 * that can shorten transfers or force an answer. TextOver ties the two together, so a case sets
 * the script first, then calls the text stream and inspects both the returned text and the
 * recorded requests. ReadTo may fetch more than it returns and keeps the rest for the next ReadTo,
 * but Read goes past that rest. The last case repeats the basic reads over in-memory files.
 */
#include "IO/MStringStreamImpl.h"
#include "ObjectTestSupport.h"
#include "memfs/MemFSClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace Core;
using CoreTest::FailureText;
using CoreTest::LocSuffix;

namespace {

// A byte stream over a string that can give short pieces, answer a fixed
// value, and records what it was asked.
class ScriptedStream : public IByteStream {
public:
    explicit ScriptedStream(std::string content = "") : data(std::move(content)) {}

    // The request is recorded before a forced answer is returned, and a forced answer leaves the
    // buffer untouched. Otherwise the smallest of count, maxPiece and the remaining bytes is
    // served, which gives 0 at the end of the data.
    int64_t Read(char* buffer, int64_t count) override {
        readRequests.push_back(count);
        if (readAnswer) return *readAnswer;
        const int64_t n = std::min({count, maxPiece, static_cast<int64_t>(data.size()) - readPos});
        std::copy_n(data.data() + readPos, n, buffer);
        readPos += n;
        return n;
    }
    // A forced answer stores nothing in written, whatever number it claims.
    int64_t Write(const char* buffer, int64_t count) override {
        writeRequests.push_back(count);
        if (writeAnswer) return *writeAnswer;
        const int64_t n = std::min(count, maxPiece);
        written.append(buffer, static_cast<size_t>(n));
        return n;
    }
    void Close() override {}

    std::string data;
    int64_t readPos = 0;
    // Caps reads and writes alike; the default sets no limit.
    int64_t maxPiece = INT64_MAX;
    // While set, it answers every read, so a failure repeats until the test clears it.
    std::optional<int64_t> readAnswer;
    std::optional<int64_t> writeAnswer;
    std::vector<int64_t> readRequests;
    std::vector<int64_t> writeRequests;
    std::string written;
};

// A text stream over a scripted stream, with the scripted stream in reach.
struct TextOver {
    // Members are initialized in declaration order: bytes, then handle, then text, which is built
    // from handle. Keep that order when adding members.
    explicit TextOver(std::string content) : bytes(new ScriptedStream(std::move(content))), handle(bytes) {}
    ScriptedStream* bytes;  // lives as long as handle
    MReference<IByteStream> handle;
    MReference<IStringStream> text{new MStringStreamImpl(handle)};
};

// Copies the bytes, so the result outlives the temporary MString that a read returns.
std::string S(const MString& text) { return std::string(text.view()); }

}  // namespace

TEST(StringStream, TagReadingPairs) {
    TextOver t("a<b>c");
    EXPECT_EQ(S(t.text->ReadTo("<", false)), "a");
    // The "<" left by the previous call opens this piece. Once no delimiter is left, ReadTo
    // returns the rest, here "c", and then empty text.
    EXPECT_EQ(S(t.text->ReadTo(">", true)), "<b>");
    EXPECT_EQ(S(t.text->ReadTo("<", false)), "c");
    EXPECT_EQ(S(t.text->ReadTo("<", false)), "");
    EXPECT_EQ(S(t.text->ReadTo(">", true)), "");
}

TEST(StringStream, EmptyStreamAnswersEmptyTextEveryTime) {
    TextOver t("");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(S(t.text->ReadTo("x", i % 2 == 0)), "");
    EXPECT_EQ(S(t.text->Read(100)), "");
}

TEST(StringStream, ExcludedDelimiterStaysInFront) {
    TextOver t("ab;cd");
    EXPECT_EQ(S(t.text->ReadTo(";", false)), "ab");
    // The delimiter is still in front, so an excluding read yields nothing and moves nowhere; a
    // loop must take it with an including read.
    EXPECT_EQ(S(t.text->ReadTo(";", false)), "");
    EXPECT_EQ(S(t.text->ReadTo(";", true)), ";");
    EXPECT_EQ(S(t.text->ReadTo(";", true)), "cd");
}

TEST(StringStream, MultiByteDelimiter) {
    TextOver t("one\r\ntwo\r\n");
    EXPECT_EQ(S(t.text->ReadTo("\r\n", true)), "one\r\n");
    EXPECT_EQ(S(t.text->ReadTo("\r\n", false)), "two");
    EXPECT_EQ(S(t.text->ReadTo("\r\n", true)), "\r\n");
}

TEST(StringStream, ReadEndsAtZeroByteAndCountZeroIsEmpty) {
    TextOver t(std::string("ab\0cd", 5));
    EXPECT_EQ(S(t.text->Read(0)), "");
    EXPECT_EQ(S(t.text->Read(10)), "ab");
    EXPECT_EQ(S(t.text->Read(10)), "");  // the bytes after the zero went with that read
}

TEST(StringStream, ReadReadsAtMostCountAndDoesNotSeeTheReadAhead) {
    TextOver t("0123456789");
    EXPECT_EQ(S(t.text->Read(3)), "012");
    TextOver ahead("x<y");
    ahead.bytes->maxPiece = 2;  // ReadTo's block is "x<"
    // ReadTo returns "x" and keeps "<" for itself. Read(10) asks the byte stream directly and gets
    // "y", so the kept "<" comes out only with the next ReadTo, after a byte that followed it.
    EXPECT_EQ(S(ahead.text->ReadTo("<", false)), "x");
    EXPECT_EQ(S(ahead.text->Read(10)), "y");
    EXPECT_EQ(S(ahead.text->ReadTo(">", true)), "<");
}

TEST(StringStream, SmallDataNeedsNoBigBuffer) {
    TextOver t(std::string(100, 'x'));
    EXPECT_EQ(t.text->ReadTo("<", false).Length(), 100);
    // max_element on an empty list would return end, which must not be dereferenced.
    ASSERT_FALSE(t.bytes->readRequests.empty());
    EXPECT_LE(*std::max_element(t.bytes->readRequests.begin(), t.bytes->readRequests.end()), 65536);
}

TEST(StringStream, DelimiterBeyondOneBlockIsFound) {
    // Short pieces make every refill block 1000 bytes long.
    std::string content = std::string(4999, 'x') + "<tail";
    TextOver t(content);
    // The delimiter at index 4999 is the last byte of the fifth block, so four whole blocks are
    // gathered before it is found.
    t.bytes->maxPiece = 1000;
    EXPECT_EQ(t.text->ReadTo("<", false).Length(), 4999);
    EXPECT_EQ(S(t.text->ReadTo("<", true)), "<");
    EXPECT_EQ(S(t.text->ReadTo("<", true)), "tail");

    // A delimiter split across two blocks.
    TextOver split(std::string(999, 'y') + "</a>");
    // The first block ends in "<" and the second holds "/a>", so the search must look back across
    // the seam; 999 + 4 bytes make 1003.
    split.bytes->maxPiece = 1000;
    EXPECT_EQ(split.text->ReadTo("</a>", true).Length(), 1003);
}

TEST(StringStream, TwentyMegabyteTextWithDelimiterNearItsEnd) {
    const int size = 20 * 1024 * 1024;
    std::string content(static_cast<size_t>(size), 'z');
    // Leaves nine bytes after the delimiter: size - 10 before it, one for it, and 9 behind.
    content[static_cast<size_t>(size - 10)] = '<';
    TextOver t(content);
    const MString head = t.text->ReadTo("<", false);
    EXPECT_EQ(head.Length(), size - 10);
    EXPECT_EQ(head.view().find_first_not_of('z'), std::string_view::npos);
    EXPECT_EQ(S(t.text->ReadTo("<", true)), "<");
    EXPECT_EQ(S(t.text->ReadTo("<", true)), std::string(9, 'z'));
    EXPECT_EQ(S(t.text->ReadTo("<", true)), "");
}

TEST(StringStream, WriteWritesEverythingThroughShortWrites) {
    TextOver t("");
    t.bytes->maxPiece = 3;
    t.text->Write("abcdefgh");
    EXPECT_EQ(t.bytes->written, "abcdefgh");
    // Each further write asks for what is left: 8, then 8 - 3 = 5, then 5 - 3 = 2.
    EXPECT_EQ(t.bytes->writeRequests, (std::vector<int64_t>{8, 5, 2}));
}

TEST(StringStream, EmptyWriteIsOneWriteOfZeroBytes) {
    TextOver t("");
    t.text->Write("");
    // Empty text is still passed down, and the answer 0 counts as success here because nothing was
    // asked for.
    EXPECT_EQ(t.bytes->writeRequests, (std::vector<int64_t>{0}));
}

TEST(StringStream, StreamThatWritesNothingOrFailsRaises) {
    // For five bytes, 0 would make a retry loop endless, -1 is a failure, and 9 claims more than
    // was offered.
    for (int64_t answer : {0, -1, 9}) {
        TextOver t("");
        t.bytes->writeAnswer = answer;
        EXPECT_EQ(FailureText([&] { t.text->Write("abcde"); }),
                  "74403082,26481937,write failed: " + std::to_string(answer) + " of 5" + LocSuffix());
    }
}

TEST(StringStream, NegativeReadAnswerOrCountRaises) {
    TextOver t("abc");
    t.bytes->readAnswer = -1;
    EXPECT_EQ(FailureText([&] { t.text->Read(10); }), "97644934,95173640,read failed: -1" + LocSuffix());
    // ReadTo puts its own code before the one Read reports, so codes run from the outermost
    // operation to the innermost.
    EXPECT_EQ(FailureText([&] { t.text->ReadTo("<", true); }),
              "34108479,97644934,95173640,read failed: -1" + LocSuffix());
    // A new stream without a forced answer, so only the negative count can cause the failure.
    TextOver n("abc");
    EXPECT_EQ(FailureText([&] { n.text->Read(-1); }), "97644934,84392016,Negative count: -1" + LocSuffix());
}

TEST(StringStream, EmptyHandleRaisesNullStreamWithTheOperationsCode) {
    // Construction accepts an empty handle; the error appears only when an operation needs the
    // stream.
    MReference<IStringStream> text(new MStringStreamImpl(MReference<IByteStream>()));
    EXPECT_EQ(FailureText([&] { text->Read(1); }), "97644934,69092754,Null stream" + LocSuffix());
    EXPECT_EQ(FailureText([&] { text->ReadTo("<", false); }), "34108479,97644934,69092754,Null stream" + LocSuffix());
    EXPECT_EQ(FailureText([&] { text->Write("x"); }), "74403082,73065912,Null stream" + LocSuffix());
}

TEST(StringStream, ReleasingTheTextStreamLeavesTheByteStreamOpen) {
    const int before = CoreTest::Table().ObjectCount();
    {
        TextOver t("abc");
        const OID id = t.handle.GetReference();
        t.text = MReference<IStringStream>();
        // One reference remains, held by t.handle, so the text stream gave back its own without
        // taking the byte stream along.
        EXPECT_EQ(CoreTest::Table().GetRefCount(id), 1);
    }
    EXPECT_EQ(CoreTest::Table().ObjectCount(), before);
}

TEST(StringStream, TextWrittenThroughOneMemFSObjectIsReadThroughAnother) {
    MReference<IFileSystem> writer = CoreTest::NewMemFS();
    ASSERT_TRUE(writer.IsValid()) << "File/PMemFS.so did not load";
    writer->Command("reset", "");
    {
        // The inner scope releases the writing stream before the other object opens the file.
        MReference<IStringStream> out(new MStringStreamImpl(writer->OpenStream("t.xml", "cwo")));
        out->Write("a<b>c");
    }
    MReference<IFileSystem> reader = CoreTest::NewMemFS();
    MReference<IByteStream> bytes = reader->OpenStream("t.xml", "r");
    MReference<IStringStream> in(new MStringStreamImpl(bytes));
    EXPECT_EQ(S(in->ReadTo("<", false)), "a");
    EXPECT_EQ(S(in->ReadTo(">", true)), "<b>");
    EXPECT_EQ(S(in->ReadTo("<", false)), "c");
    EXPECT_EQ(S(in->ReadTo("<", false)), "");
    EXPECT_EQ(S(in->ReadTo(">", true)), "");

    {
        MReference<IByteStream> out = writer->OpenStream("z.bin", "cwo");
        // The explicit length carries the zero byte and the two bytes after it into the file; the
        // text read then stops at "ab".
        out->Write("ab\0cd", 5);
    }
    EXPECT_EQ(S(MReference<IStringStream>(new MStringStreamImpl(reader->OpenStream("z.bin", "r")))->Read(100)), "ab");
}
