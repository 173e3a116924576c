/*
 * Exercises locks taken by numeric id through one shared handler: nesting, waiting, cycles between
 * threads and guards that unlock at the end of a scope, followed by tests of the guard and the
 * non-waiting entry of a section. Because the handler outlives a single test, the tests give back
 * what they lock and often check that the record is gone. Failures are read as text, from the
 * exception or from the log that the LockLog fixture gives access to.
 */
#include "Thread/ILockHandler.h"

#include "ErrorLog.h"
#include "Object/ScopeLock.h"
#include "ObjectTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Core;
using CoreTest::FailureText;

namespace {

// The cast is not checked at run time; it holds as long as the instance really is an MLockHandler.
MLockHandler& Locks() { return *static_cast<MLockHandler*>(ILockHandler::GetInstance()); }

unsigned long Self() { return static_cast<unsigned long>(Platform::CurrentThreadId()); }

class LockLog : public CoreTest::ErrorLogTest {};

}  // namespace

TEST(MLockHandler, NestedLocksOfOneThreadShareOneRecord) {
    Locks().Lock(5, 11111111);
    Locks().Lock(5, 22222222);
    // A copy, so its count stays 2 while the unlocks below change the handler's own record.
    const LockSource record = Locks().Record(5);
    EXPECT_EQ(record.oid, 5u);
    EXPECT_EQ(record.tid, Self());
    EXPECT_EQ(record.count, 2);
    EXPECT_EQ(record.from, 11111111);
    // IsLocked asks on behalf of the given thread: a lock that this thread holds itself does not
    // count.
    EXPECT_FALSE(Locks().IsLocked(5, Self()));
    Locks().Unlock(5, 22222222);
    EXPECT_EQ(Locks().Record(5).count, 1);
    Locks().Unlock(5, 11111111);
    // A thread id of 0 stands for an id that nobody holds.
    EXPECT_EQ(Locks().Record(5).tid, 0u);
}

TEST(MLockHandler, AWaiterTakesTheIdWhenTheHolderLetsItGo) {
    Locks().Lock(6, 1);
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        Locks().Lock(6, 33333333);
        taken = true;
        const LockSource record = Locks().Record(6);
        EXPECT_EQ(record.tid, Self());
        // The waiter gets a fresh record with its own count and code; nothing of the holder's,
        // whose code was 1, carries over.
        EXPECT_EQ(record.count, 1);
        EXPECT_EQ(record.from, 33333333);
        Locks().Unlock(6, 33333333);
    });
    while (!Locks().IsLocked(6, 0) || Locks().Record(6).tid != Self()) std::this_thread::yield();
    // Gives the waiter time to reach its Lock. On a slow machine the check below may pass before
    // any waiting began, but it cannot fail for that reason.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken);
    // Any thread id other than the holder's will do here; Self() + 1 need not belong to a running
    // thread.
    EXPECT_TRUE(Locks().IsLocked(6, Self() + 1));
    Locks().Unlock(6, 1);
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(Locks().Record(6).tid, 0u);
}

TEST(MLockHandler, IdZeroIsNeverLocked) {
    Locks().Lock(0, 1);
    EXPECT_EQ(Locks().Record(0).tid, 0u);
    // Unlike the unknown id 42 in the next test, 0 may be unlocked without a lock to match.
    EXPECT_NO_THROW(Locks().Unlock(0, 1));
}

TEST(MLockHandler, UnlockingAnIdNobodyHoldsRaisesWithoutLogging) {
    // The text ends in the system's text of the thread's last error.
    EXPECT_EQ(FailureText([] {
                  // Set inside the lambda, right before the call, so that nothing in between can
                  // change errno.
                  errno = ENOENT;
                  Locks().Unlock(42, 1);
              }),
              "51391563,Unknown lock 42, " + Core::Platform::SystemErrorText(ENOENT));
    EXPECT_EQ(FailureText([] { Locks().Unlock(42, 1); }), "51391563,Unknown lock 42, ");
}

TEST(MLockHandler, GoesOnAfterYieldingToAHeldGlobalLock) {
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        EnterGlobalLock();
        held = true;
        while (!done) std::this_thread::yield();
        LeaveGlobalLock();
    });
    while (!held) std::this_thread::yield();
    // Has to return while the other thread still holds the global lock. That thread lets go once
    // done is set, which happens further down, so a Lock that insisted on the global lock would
    // hang the test.
    Locks().Lock(7, 1);
    EXPECT_EQ(Locks().Record(7).tid, Self());
    Locks().Unlock(7, 1);
    done = true;
    holder.join();
}

// Threads that each hold one id and then want the next one round the ring.
// The thread that closes the cycle gets the report; the others go on.
class LockCycle : public LockLog, public ::testing::WithParamInterface<int> {};

TEST_P(LockCycle, IsReportedToTheThreadThatClosesItInsteadOfHanging) {
    const int threads = GetParam();
    // Makes sure that all threads hold their first id before one asks for its second. Without it
    // they could run one after another and never form a cycle.
    std::barrier ready(threads);
    std::atomic<int> failures{0}, completed{0};
    std::vector<std::string> texts(static_cast<size_t>(threads));
    std::vector<std::thread> ring;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        ring.emplace_back([&, t] {
            const unsigned long own = 2000000000 + static_cast<unsigned long>(t);
            // The remainder closes the ring: with 3 threads, 0 wants the id of 1, 1 that of 2, and
            // 2 that of 0.
            const unsigned long next = 2000000000 + static_cast<unsigned long>((t + 1) % threads);
            // Declared outside the try, so the thread that gets the report keeps this id until its
            // lambda ends. Letting it go then frees the neighbour: if thread 2 fails, thread 1 can
            // finish, and after it thread 0.
            ObjScopeLock first(own, 40000000 + t);
            ready.arrive_and_wait();
            try {
                ObjScopeLock second(next, 50000000 + t);
                ++completed;
            } catch (const Exception& e) {
                // Each thread writes to its own element of a vector sized beforehand, so no lock
                // is needed.
                texts[static_cast<size_t>(t)] = e.Message();
                ++failures;
            }
        });
    }
    for (auto& thread : ring) thread.join();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(completed, threads - 1);
    for (const std::string& text : texts) {
        // An empty text belongs to a thread that got both locks.
        if (text.empty()) continue;
        EXPECT_EQ(text.rfind("46182935,58316207,timeout: ", 0), 0u) << text;
        // Which thread closes the cycle varies from run to run, so the numbers lack their last
        // digit: "200000000" matches the ids 2000000000 to 2000000002, and "5000000" the codes
        // from 50000000 on.
        for (const char* part : {" entering 200000000", ":unknown from 5000000", "\n already locked by: ",
                                 "\nILockHandler dump:\nlocks:\noid: 200000000", "\nwaiting:\noid: 200000000"})
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        EXPECT_NE(Log().find("46182935,58316207,timeout: "), std::string::npos) << Log();
    }
    for (int t = 0; t < threads; ++t) EXPECT_EQ(Locks().Record(2000000000 + static_cast<unsigned long>(t)).tid, 0u);
}

INSTANTIATE_TEST_SUITE_P(TwoAndThreeThreads, LockCycle, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Threads"; });

TEST_F(LockLog, AWaitOfOverASecondIsLoggedOnceAsASuspectedDeadlock) {
    Locks().Lock(8, 1);
    std::thread waiter([] {
        Locks().Lock(8, 66666666);
        Locks().Unlock(8, 66666666);
    });
    // Longer than the second after which a wait is reported, yet the waiter still gets the id
    // afterwards: the suspicion is logged, not raised.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    Locks().Unlock(8, 1);
    waiter.join();
    const std::string log = Log();
    const size_t first = log.find("71629048,suspected deadlock: timeout: ");
    EXPECT_NE(first, std::string::npos) << log;
    // Searching on from just behind the first hit finds a second report, if there is one.
    EXPECT_EQ(log.find("71629048,", first + 1), std::string::npos) << log;
}

TEST_F(LockLog, ObjScopeLockHoldsForItsScopeAndLogsAFailedUnlock) {
    try {
        ObjScopeLock outer(9, 77777777);
        // The second guard nests on the same id; the exception unwinds both, so the record must be
        // gone afterwards.
        ObjScopeLock inner(9, 88888888);
        EXPECT_EQ(Locks().Record(9).count, 2);
        throw Exception("leaving");
    } catch (const Exception&) {
    }
    EXPECT_EQ(Locks().Record(9).tid, 0u);

    {
        ObjScopeLock guard(10, 12345678);
        Locks().Unlock(10, 12345678);  // the guard's own Unlock then finds nothing
    }
    // The guard's failed Unlock ends up in the log with the guard's own code in front, since an
    // exception leaving a destructor would end the program.
    EXPECT_NE(Log().find("12345678,51391563,Unknown lock 10, "), std::string::npos) << Log();
}

TEST(ScopeLock, HoldsTheSectionForItsScopeAlsoWhenAFailureLeavesIt) {
    MCriticalSection section;
    try {
        ScopeLock lock(section, 23232323);
        EXPECT_EQ(section.LastCaller(), 23232323);
        EXPECT_FALSE(section.CanEnter());
        throw Exception("leaving");
    } catch (const Exception&) {
    }
    EXPECT_TRUE(section.CanEnter());
}

TEST(MCriticalSection, TryEnterTakesAFreeOrOwnSectionAndNeverWaitsForAnother) {
    MCriticalSection section;
    ASSERT_TRUE(section.TryEnter(31313131));
    EXPECT_EQ(section.LastCaller(), 31313131);
    EXPECT_TRUE(section.TryEnter(32323232));  // re-entrant for its holder
    EXPECT_EQ(section.RecursionCount(), 2);
    bool tookIt = true;
    // Needs another thread, because the holder's own TryEnter would succeed. The join orders the
    // accesses, so a plain bool is enough.
    std::thread([&] { tookIt = section.TryEnter(33333333); }).join();
    EXPECT_FALSE(tookIt);
    section.Leave();
    section.Leave();
    std::thread([&] {
        tookIt = section.TryEnter(34343434);
        // The thread that took the section has to leave it itself; a Leave from the main thread
        // would not release it.
        if (tookIt) section.Leave();
    }).join();
    EXPECT_TRUE(tookIt);
    EXPECT_TRUE(section.CanEnter());
}
