// The byte formats of the index and values files, and their readers facing
// damaged or crafted bytes.
#include "fs/IndexFile.h"

#include "ArchiveTestSupport.h"
#include "store/StoreFormat.h"

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

// The writer hands its output to the callback piece by piece; joining the pieces gives the whole
// file to compare.
std::string IndexBytes(const IndexNode& root) {
    std::string bytes;
    WriteIndexFile(root, [&](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

// Reads bytes as an index file into a fresh root.
IndexNode ReadIndex(const std::string& bytes) {
    auto data = std::make_shared<Bytes>(bytes.begin(), bytes.end());
    Core::MReference<Core::IByteStream> in = MemoryStream(data);
    IndexNode root;
    ReadIndexFile(*in, root);
    return root;
}

// Four bytes, lowest first: U32(1) is 01 00 00 00. The string is sized beforehand because PutLE32
// writes into it.
std::string U32(uint32_t v) {
    std::string s(4, '\0');
    StoreFormat::PutLE32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

std::string U64(uint64_t v) {
    std::string s(8, '\0');
    StoreFormat::PutLE64(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

// One node without its children: name length, name, size, position. A count of children must
// follow, so a leaf is written as Record(...) + U32(0). Record("a", 1, 2) takes 4 + 1 + 8 + 8 = 21
// bytes.
std::string Record(const std::string& name, uint64_t size, uint64_t position) {
    return U32(uint32_t(name.size())) + name + U64(size) + U64(position);
}

}  // namespace

TEST(IndexFile, EmptyAndOneEntryInTheirExactBytes) {
    IndexNode root;
    EXPECT_EQ(IndexBytes(root), std::string(4, '\0'));
    // The position needs more than 32 bits, so a writer that cut it to 0x64 would fail the
    // comparison.
    root.Add("a/b", 5, 0x1000000064);
    // The folder "a", made on the way to "b", has size and position 0. Each record is followed by
    // its count of children, then by those children.
    EXPECT_EQ(IndexBytes(root), U32(1) + Record("a", 0, 0) + U32(1) + Record("b", 5, 0x1000000064) + U32(0));
}

TEST(IndexFile, NamesKeepTheirCaseAndComeBackWithTheirTree) {
    IndexNode root;
    root.Add("Docs/Report.TXT", 1, 11);
    root.Add("docs/report.txt", 2, 22);
    root.Add("docs/sub/deep.bin", 3, 33);
    const IndexNode back = ReadIndex(IndexBytes(root));
    // An assertion rather than an expectation, since the next line dereferences the result.
    ASSERT_NE(back.Find("Docs/Report.TXT"), nullptr);
    EXPECT_EQ(back.Find("Docs/Report.TXT")->position, 11u);
    EXPECT_EQ(back.Find("docs/report.txt")->size, 2u);
    EXPECT_EQ(back.Find("docs/sub/deep.bin")->position, 33u);
    EXPECT_EQ(back.Find("DOCS/REPORT.TXT"), nullptr);
    // The empty path names the root itself, the same object and not a copy.
    EXPECT_EQ(back.Find(""), &back);
}

TEST(IndexFile, NameLengthsUpTo4096AreAccepted) {
    const std::string longest(4096, 'n');
    EXPECT_NE(ReadIndex(U32(1) + Record(longest, 1, 2) + U32(0)).Find(Core::MPathString(longest.c_str())), nullptr);
    EXPECT_NE(FailureText([&] { ReadIndex(U32(1) + Record(longest + "n", 1, 2) + U32(0)); }).find("bad index data"),
              std::string::npos);
    // A name length of 0xFFFFFFFF with only 20 bytes behind it must be refused too.
    EXPECT_NE(FailureText([&] { ReadIndex(U32(1) + U32(0xFFFFFFFF) + U64(0) + U64(0) + U32(0)); }).find("bad index data"),
              std::string::npos);
}

TEST(IndexFile, DamagedBytesAreBadIndexDataNeverAHangOrACrash) {
    // Two leaves of 21 + 4 bytes after a 4-byte count make 54 bytes. The cuts run from 0 to 53, so
    // even the empty file, which lacks its count, must fail.
    const std::string good = U32(2) + Record("a", 1, 2) + U32(0) + Record("b", 3, 4) + U32(0);
    // Every cut of a good file.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_NE(FailureText([&] { ReadIndex(good.substr(0, cut)); }).find("bad index data"), std::string::npos) << cut;
    // A count of four thousand million with a few bytes behind it ends at once.
    EXPECT_NE(FailureText([&] { ReadIndex(U32(0xFFFFFFFF) + Record("a", 1, 2) + U32(0)); }).find("bad index data"),
              std::string::npos);
    // A tree deeper than any archive writes.
    std::string deep;
    // Each round is a count of one child and that child's record, so the next round becomes its
    // child. The final U32(0) completes the 2000 levels: no byte is missing, and the refusal comes
    // from the depth.
    for (int i = 0; i < 2000; ++i) deep += U32(1) + Record("d", 0, 0);
    EXPECT_NE(FailureText([&] { ReadIndex(deep + U32(0)); }).find("bad index data"), std::string::npos);
}

TEST(IndexFile, ARepeatedNameKeepsTheFirstChild) {
    // Both records are complete leaves; the second, with position 20, is read past without
    // replacing the first.
    const IndexNode root = ReadIndex(U32(2) + Record("x", 1, 10) + U32(0) + Record("x", 2, 20) + U32(0));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.Find("x")->position, 10u);
}

TEST(ValuesFile, ExactBytesAndRoundTrip) {
    EXPECT_EQ(ValuesFileBytes({}), std::string(4, '\0'));
    const ValuesMap one = {{Core::MString("k"), Core::MString("v")}};
    // The pairs follow the count, key and value each ended by a zero byte. The explicit length 8
    // keeps the zeros that would otherwise end the literal at its second byte.
    EXPECT_EQ(ValuesFileBytes(one), std::string("\x01\x00\x00\x00k\x00v\x00", 8));
    ValuesMap values = {{Core::MString("safe_p"), Core::MString("ABCD")}, {Core::MString("empty"), Core::MString("")}};
    const std::string bytes = ValuesFileBytes(values);
    auto data = std::make_shared<Bytes>(bytes.begin(), bytes.end());
    Core::MReference<Core::IByteStream> in = MemoryStream(data);
    // Reading adds to the map it is given: the one pair here and the two from the file make three.
    ValuesMap back = {{Core::MString("kept"), Core::MString("1")}};
    ReadValuesFile(*in, back);
    EXPECT_EQ(back.size(), 3u);
    EXPECT_EQ(back[Core::MString("safe_p")], Core::MString("ABCD"));
    EXPECT_EQ(back[Core::MString("empty")], Core::MString(""));
}

TEST(ValuesFile, WriterRefusesWhatAReaderCouldNotParse) {
    // The length 3 carries the zero byte into the value. Written out, it would end the value after
    // "a" and turn "b" into the next key.
    ValuesMap zero = {{Core::MString("k"), Core::MString(std::string_view("a\0b", 3))}};
    EXPECT_NE(FailureText([&] { ValuesFileBytes(zero); }).find("bad values data"), std::string::npos);
    // The file would take 4 bytes of count, 2 for the key and 1048576 for the value with its zero:
    // 1048582 in all, just over 1 MiB.
    ValuesMap big = {{Core::MString("k"), Core::MString(std::string(1048575, 'v').c_str())}};
    EXPECT_NE(FailureText([&] { ValuesFileBytes(big); }).find("Values file too large"), std::string::npos);
}

TEST(ValuesFile, ShortOrOverCountedFilesYieldThePairsPresent) {
    // The count claims 1000 pairs, but the ten bytes hold two pairs and a key "c" without a value,
    // which is left out. The literals are split because "\01" would be read as one octal escape.
    const std::string bytes = U32(1000) + std::string("a\0" "1\0" "b\0" "2\0" "c\0", 10);
    auto data = std::make_shared<Bytes>(bytes.begin(), bytes.end());
    Core::MReference<Core::IByteStream> in = MemoryStream(data);
    ValuesMap values;
    ReadValuesFile(*in, values);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values[Core::MString("b")], Core::MString("2"));
}
