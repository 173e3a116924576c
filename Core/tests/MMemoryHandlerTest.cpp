/*
 * Checks an allocator that keeps a record of the blocks it hands out and uses it to report sizes
 * and to refuse bad requests. The tests share one instance, so they free what they take; a block
 * left over would show in the total usage. Refusals are compared as texts of two codes and a
 * reason, followed by the system's text for the last error.
 */
#include "Object/MMemoryHandler.h"

#include "ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Core;
using CoreTest::FailureText;
using CoreTest::IsChain;
using CoreTest::WithSystemText;

namespace {
MMemoryHandler& Allocator() { return *MMemoryHandler::GetInstance(); }
}  // namespace

TEST(MMemoryHandler, HandsOutZeroFilledBlocksAndRecordsTheirSize) {
    EXPECT_EQ(MMemoryHandler::instance, MMemoryHandler::GetInstance());
    auto* block = static_cast<unsigned char*>(Allocator().Alloc(100));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(Allocator().SizeOf(block), 100);
    Allocator().Free(block);
    // The address serves only as a key here; the freed memory is not read.
    EXPECT_EQ(Allocator().SizeOf(block), -1);
    // The total covers the whole shared instance, so a block still held by other code would fail
    // this too.
    EXPECT_EQ(Allocator().MemoryUsage(), 0);
}

TEST(MMemoryHandler, RefusesEmptyRequests) {
    // Zero and a negative size are refused alike, with the same codes.
    for (const int size : {0, -1}) {
        EXPECT_PRED2(IsChain, FailureText([&] { Allocator().Alloc(size); }), WithSystemText("23118839,10051766,Alloc empty"));
    }
}

TEST(MMemoryHandler, RefusesBlocksItDidNotHandOutAndLeavesThemUntouched) {
    auto* block = static_cast<char*>(Allocator().Alloc(32));
    // The refusals of Free share the first code, 22001777; the second one tells the reasons apart.
    EXPECT_PRED2(IsChain, FailureText([] { Allocator().Free(nullptr); }), WithSystemText("22001777,74943755,Null pointer"));
    // An address inside a block is as unknown as a foreign one: only the start that Alloc returned
    // is accepted.
    EXPECT_PRED2(IsChain, FailureText([&] { Allocator().Free(block + 8); }),
                 WithSystemText("22001777,90109066,Unknown data block"));
    int local = 0;
    EXPECT_PRED2(IsChain, FailureText([&] { Allocator().Free(&local); }),
                 WithSystemText("22001777,90109066,Unknown data block"));
    // The refused calls must leave the record intact, or the proper Free below would fail as well.
    EXPECT_EQ(Allocator().SizeOf(block), 32);
    Allocator().Free(block);
}

TEST(MMemoryHandler, ASecondFreeIsRefusedAsAlreadyDeleted) {
    void* block = Allocator().Alloc(16);
    Allocator().Free(block);
    // The handler still remembers the freed address, so the reason differs from that for an
    // unknown block.
    EXPECT_PRED2(IsChain, FailureText([&] { Allocator().Free(block); }),
                 WithSystemText("22001777,70099841,Data block already deleted"));
    // The system's text is that of the thread's last error when it was raised.
    EXPECT_PRED2(IsChain, FailureText([&] {
                     errno = EACCES;
                     Allocator().Free(block);
                 }),
                 WithSystemText("22001777,70099841,Data block already deleted", EACCES));
}

TEST(MMemoryHandler, GoesOnWorkingAfterClose) {
    // Close is not final: the same instance must serve and record new blocks afterwards.
    Allocator().Close();
    void* block = Allocator().Alloc(8);
    EXPECT_EQ(Allocator().SizeOf(block), 8);
    Allocator().Free(block);
}

TEST(MMemoryHandler, ThreadsShareOneBookkeeping) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            // Four threads run through the same sizes, so blocks of different threads exist side
            // by side. A record that was mixed up or lost between them would show as a wrong size.
            for (int i = 1; i <= 500; ++i) {
                void* block = MMemoryHandler::GetInstance()->Alloc(i);
                EXPECT_EQ(MMemoryHandler::GetInstance()->SizeOf(block), i);
                MMemoryHandler::GetInstance()->Free(block);
            }
        });
    }
    for (auto& thread : threads) thread.join();
}
