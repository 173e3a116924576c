// The placing thread of a store with several workers: chunks placed in the
// order queued, on a thread of its own, what is pending counted, and a failure
// that ends the placing.
#include "store/ChunkPlacer.h"

#include "FailureText.h"
#include "Object/Exception.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Chunk = std::vector<uint8_t>;
using CoreTest::FailureText;

std::span<const uint8_t> Span(const Chunk& chunk) { return {chunk.data(), chunk.size()}; }

// Holds the placing thread in its first item until opened.
class Gate {
public:
    void Pass() {
        std::unique_lock guard(lock_);
        open_.wait(guard, [&] { return opened_; });
    }
    void Open() {
        {
            std::lock_guard guard(lock_);
            opened_ = true;
        }
        open_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable open_;
    bool opened_ = false;
};

TEST(ChunkPlacer, PlacesEveryChunkInTheOrderQueuedOnAThreadOfItsOwn) {
    std::vector<int> kinds;
    std::vector<Chunk> placed;
    std::vector<std::thread::id> threads;
    ChunkPlacer placer(
        [&](int kind, std::span<const uint8_t> chunk) {
            kinds.push_back(kind);
            placed.emplace_back(chunk.begin(), chunk.end());
            threads.push_back(std::this_thread::get_id());
        },
        4, 100, 8);
    // Far more items than slots, so that the queue wraps and the caller waits.
    std::vector<Chunk> queued;
    for (int i = 0; i < 50; ++i) queued.push_back(i % 7 == 6 ? Chunk{} : Chunk(size_t(1 + i), uint8_t(i)));
    std::vector<int> queuedKinds;
    for (const Chunk& chunk : queued) {
        queuedKinds.push_back(int(chunk.size() % 3));
        placer.Queue(queuedKinds.back(), Span(chunk));
    }
    placer.Drain();
    EXPECT_EQ(placed, queued);
    EXPECT_EQ(kinds, queuedKinds);
    ASSERT_EQ(threads.size(), queued.size());
    for (const std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(placer.PendingBytes(), 0u);
}

TEST(ChunkPlacer, CountsWhatIsQueuedUntilItIsPlaced) {
    Gate gate;
    ChunkPlacer placer([&](int, std::span<const uint8_t>) { gate.Pass(); }, 4, 100, 8);
    const Chunk ten(10, 1), twenty(20, 2);
    placer.Queue(0, Span(ten));
    placer.Queue(0, Span(twenty));
    placer.Queue(1, {});
    // The item being placed counts until it is done.
    EXPECT_EQ(placer.PendingBytes(), 10u + 8u + 20u + 8u + 8u);
    gate.Open();
    placer.Drain();
    EXPECT_EQ(placer.PendingBytes(), 0u);
}

TEST(ChunkPlacer, AFailureDropsWhatIsQueuedAfterItAndIsRaisedFromThenOn) {
    Gate gate;
    int placedCount = 0;
    ChunkPlacer placer(
        [&](int, std::span<const uint8_t> chunk) {
            gate.Pass();
            ++placedCount;
            if (chunk.size() == 3) Core::Raise(12345678, "write failed");
        },
        8, 100, 0);
    const Chunk good(1, 1), bad(3, 3);
    placer.Queue(0, Span(good));
    placer.Queue(0, Span(bad));
    for (int i = 0; i < 5; ++i) placer.Queue(0, Span(good));
    gate.Open();
    EXPECT_NE(FailureText([&] { placer.Drain(); }).find("write failed"), std::string::npos);
    EXPECT_EQ(placedCount, 2);
    EXPECT_NE(FailureText([&] { placer.Queue(0, Span(good)); }).find("write failed"), std::string::npos);
    EXPECT_NE(FailureText([&] { placer.Drain(); }).find("write failed"), std::string::npos);
    EXPECT_EQ(placedCount, 2);
    EXPECT_EQ(placer.PendingBytes(), 0u);
}

}  // namespace
