/*
 * Checks the adapters that make partial writes whole and give a plain stream a position. Streams
 * that take only part of a write stand underneath: a memory file with a limit per call, and a stub
 * that stores nothing.
 */
#include "store/StreamAdapters.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

// A stream that writes at most limit bytes a call (nothing for 0) and counts its calls.
class StingyStream : public Core::IByteStream {
public:
    explicit StingyStream(int64_t limit) : limit_(limit) {}
    // Reports up to 3 bytes without touching the buffer, so tests may rely on the count alone.
    int64_t Read(char*, int64_t count) override { return std::min<int64_t>(count, 3); }
    int64_t Write(const char*, int64_t count) override {
        ++writes;
        return std::min(count, limit_);
    }
    void Close() override {}
    int writes = 0;

private:
    int64_t limit_;
};

}  // namespace

TEST(StreamAdapters, WriteAllRepeatsUntilEveryByteIsWritten) {
    auto bytes = std::make_shared<Bytes>();
    // At 1000 bytes a call, the 4000 bytes below need four writes.
    Core::MReference<Core::IByteStream> inner = MemoryStream(bytes, 1000);
    MWriteAllSeekStream all{Core::MReference<Core::IByteStreamSeek>(inner)};
    const std::string data(4000, 'x');
    EXPECT_EQ(all.Write(data.data(), 4000), 4000);
    EXPECT_EQ(bytes->size(), 4000u);
    all.Seek(0, 'b');
    std::string back(5000, '\0');
    EXPECT_EQ(all.Read(back.data(), 5000), 4000);  // the end: what was there, no failure
}

TEST(StreamAdapters, WriteThatStopsShortRaises) {
    // A stream that takes 0 bytes makes no progress, so repeating the write without raising would
    // never end.
    Core::MReference<StingyStream> stingy(new StingyStream(0));
    MWriteAllSeekStream all{Core::MReference<Core::IByteStreamSeek>(new MByteStreamSeekBuffer(stingy))};
    EXPECT_NE(FailureText([&] { all.Write("abc", 3); }).find("write failed"), std::string::npos);
}

TEST(StreamAdapters, PlainStreamCountsItsPositionAndCannotSeek) {
    Core::MReference<StingyStream> plain(new StingyStream(1000));
    MByteStreamSeekBuffer buffer{plain};
    const std::string data(100, 'y');
    EXPECT_EQ(buffer.Write(data.data(), 100), 100);
    char back[20];
    EXPECT_EQ(buffer.Read(back, 20), 3);
    // Both directions advance the position: 100 written and 3 read.
    EXPECT_EQ(buffer.GetPosition(), 103);
    EXPECT_NE(FailureText([&] { buffer.Seek(0, 'b'); }).find("buffered seekable stream not implemented"),
              std::string::npos);
}
