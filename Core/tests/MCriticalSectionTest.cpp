/*
 * Pins down the nesting rules of a re-entrant section and of the global lock: a thread may enter
 * again, and others get in once its entries are matched by leaves. Helper threads show what the
 * holder cannot observe by itself, and joining them makes their results final before the last
 * checks.
 */
#include "Thread/MCriticalSection.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Core;

TEST(MCriticalSection, NestedEntriesFreeTheSectionOnlyAtTheLastLeave) {
    MCriticalSection cs;
    EXPECT_TRUE(cs.CanEnter());
    // -2 means never entered; a section that was used and freed reports -1.
    EXPECT_EQ(cs.LastCaller(), -2);
    cs.Enter(10000001);
    cs.Enter(10000002);
    cs.Enter(10000003);
    EXPECT_EQ(cs.RecursionCount(), 3);
    // Nested entries leave the code of the outermost one in place.
    EXPECT_EQ(cs.LastCaller(), 10000001);
    cs.Leave();
    cs.Leave();
    // CanEnter tells whether the section is free, so it is false even for the holder, who could
    // enter again.
    EXPECT_FALSE(cs.CanEnter());
    cs.Leave();
    EXPECT_TRUE(cs.CanEnter());
    EXPECT_EQ(cs.LastCaller(), -1);
    cs.Leave();  // on a free section: nothing happens
    EXPECT_TRUE(cs.CanEnter());
}

TEST(MCriticalSection, WaiterGetsTheSectionWhenTheHolderLeaves) {
    MCriticalSection cs;
    cs.Enter(1);
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        cs.Enter(2);
        entered = true;
        EXPECT_EQ(cs.RecursionCount(), 1);
        EXPECT_EQ(cs.LastCaller(), 2);
        cs.Leave();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(entered);
    cs.Leave();
    waiter.join();
    EXPECT_TRUE(entered);
}

TEST(MCriticalSection, LeaveFromAnotherThreadDoesNotRelease) {
    MCriticalSection cs;
    cs.Enter(1);
    std::thread([&] { cs.Leave(); }).join();
    EXPECT_FALSE(cs.CanEnter());
    cs.Leave();
}

TEST(GlobalLock, OwnerRecordIsAHintAfterNestedExit) {
    EnterGlobalLock();
    EnterGlobalLock();
    LeaveGlobalLock();
    // The inner leave already clears the owner, so 0 does not prove that the lock is free.
    EXPECT_EQ(GlobalLockOwner(), 0);
    std::atomic<bool> got{false};
    std::thread other([&] {
        EnterGlobalLock();
        got = true;
        LeaveGlobalLock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got);  // still held by the outer entry
    LeaveGlobalLock();
    other.join();
    EXPECT_TRUE(got);
    LeaveGlobalLock();  // not held: ignored
}
