/*
 * Drives a reusable thread object whose runs are carried out by the pool's workers, from its idle
 * state through running, pausing, stopping and failing to being run again. Run hands over a
 * runnable wrapped around a lambda, the lambda reports through atomics or blocks on a Gate, and
 * WaitFor or WaitUntil brings the test back in step with it. Many lambdas capture locals of the
 * test by reference, so the run has to be over before those locals go out of scope. Checks that
 * something does not happen rest on a short sleep.
 */
#include "Thread/MThread.h"

#include "ErrorLog.h"
#include "ObjectTestSupport.h"
#include "ReleasingNeighbours.h"
#include "TempFolder.h"
#include "ThreadTestSupport.h"
#include "Thread/MThreadHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Core;
using namespace CoreTest;

// A thread that was never run counts as finished, so WaitFor must not block on it. It starts at
// level 5, which PriorityOfLevel maps to Normal.
TEST(MThread, NewThreadIsDoneAndWaitForReturnsAtOnce) {
    auto thread = NewThread();
    EXPECT_TRUE(thread->Done());
    thread->WaitFor();
    EXPECT_EQ(thread->Priority(), 5);
    EXPECT_FALSE(thread->Suspended());
}

TEST(MThread, DoneOnlyAfterTheRunEndsAndTheRunnableIsReleasedByThen) {
    // The flags and the gate are shared and captured by value, so they stay alive for the worker
    // even if a failed ASSERT leaves the test early.
    auto gate = std::make_shared<Gate>();
    auto destroyed = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto thread = NewThread();
    thread->Run(Runnable(
        [=](LambdaRunnable&) {
            *started = true;
            gate->Wait();
        },
        [=] { *destroyed = true; }));
    ASSERT_TRUE(WaitUntil([&] { return started->load(); }));
    EXPECT_FALSE(thread->Done());
    EXPECT_FALSE(*destroyed);
    gate->Open();
    thread->WaitFor();
    EXPECT_TRUE(thread->Done());
    EXPECT_TRUE(*destroyed);  // nobody else held it
    // The finished run has left the thread without a runnable, so Stop fails just as it does on a
    // new thread.
    EXPECT_NE(FailureText([&] { thread->Stop(); }).find("Null reference"), std::string::npos);
}

// The runnable's destructor may be plug-in code: once the creator sees Done it
// may unload that plug-in, also while other threads drain the release stack.
TEST(MThread, TheRunnablesDestructorHasReturnedWhenDoneIsSeenWhileOtherThreadsRelease) {
    ReleasingNeighbours neighbours(7);
    auto thread = NewThread();
    int early = 0;
    for (int round = 0; round < 200; ++round) {
        // Each round has its own flag, so a destructor that ends late cannot mark the next round
        // as finished.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        thread->Run(Runnable([](LambdaRunnable&) {},
                             [=] {
                                 // The delay before the flag is set widens the window: if WaitFor
                                 // returned before the destructor did, the flag would still read
                                 // false and the round would count as early.
                                 std::this_thread::sleep_for(std::chrono::microseconds(200));
                                 *finished = true;
                             }));
        thread->WaitFor();
        if (!*finished) ++early;
    }
    EXPECT_EQ(early, 0);
}

TEST(MThread, RunsAgainWithANewRunnableOnceFinished) {
    std::atomic<int> runs{0};
    auto thread = NewThread();
    for (int i = 0; i < 3; ++i) {
        thread->Run(Runnable([&](LambdaRunnable&) { ++runs; }));
        thread->WaitFor();
        EXPECT_EQ(runs, i + 1);
    }
}

// Levels are held to 0 to 9 with both ends allowed: 12 is stored as 9 and -3 as 0, while 7 stays
// 7.
TEST(MThread, SetPriorityClampsTheLevel) {
    const struct {
        int level;
        int stored;
    } cases[] = {{12, 9}, {-3, 0}, {0, 0}, {7, 7}, {9, 9}};
    auto thread = NewThread();
    for (const auto& c : cases) {
        thread->SetPriority(c.level);
        EXPECT_EQ(thread->Priority(), c.stored) << c.level;
    }
}

TEST(MThread, LevelsMapToTheSevenPlatformPriorities) {
    using P = ThreadPriority;
    const P expected[] = {P::Idle,   P::Lowest, P::Lowest,  P::Lower,   P::Lower,
                          P::Normal, P::Higher, P::Higher,  P::Highest, P::TimeCritical};
    // Ten levels share seven priorities, so 1 and 2, 3 and 4, and 6 and 7 fall together. Levels
    // outside the range take the nearest end, without SetPriority having clamped them first.
    for (int level = 0; level <= 9; ++level) EXPECT_EQ(PriorityOfLevel(level), expected[level]) << level;
    EXPECT_EQ(PriorityOfLevel(-1), P::Idle);
    EXPECT_EQ(PriorityOfLevel(10), P::TimeCritical);
}

TEST(MThread, SuspendBeforePickupHoldsTheStartUntilResume) {
    std::atomic<bool> started{false};
    auto thread = NewThread();
    // Suspended before any pass can see the entry.
    RunTogether({thread}, {Runnable([&](LambdaRunnable&) { started = true; })}, [&] { thread->Suspend(); });
    Platform::SleepMs(50);
    EXPECT_FALSE(started);
    // A run that is queued but held back already counts as not done, so a waiter would block until
    // Resume lets it start.
    EXPECT_FALSE(thread->Done());
    thread->Resume();
    thread->WaitFor();
    EXPECT_TRUE(started);
}

TEST(MThread, SuspendOfARunningThreadPausesItAtItsNextSafePoint) {
    std::atomic<int> steps{0};
    auto thread = NewThread();
    thread->Run(Runnable([&](LambdaRunnable& self) {
        while (!self.Stopped()) {
            // The pause takes hold here, before the step is counted. Once it ends, the loop
            // condition is read again, which is how a stopped run gets out.
            LambdaRunnable::Pause();
            ++steps;
            Platform::SleepMs(1);
        }
    }));
    ASSERT_TRUE(WaitUntil([&] { return steps > 0; }));
    thread->Suspend();
    // The worker may already be past Pause but not yet at the increment when Suspend returns. With
    // 7 read here, 7 or 8 is right after the sleep, and from then on the count must stand still.
    const int atSuspend = steps;  // at most one more step can be under way
    Platform::SleepMs(50);
    const int paused = steps;
    EXPECT_LE(paused, atSuspend + 1);
    Platform::SleepMs(20);
    EXPECT_EQ(steps, paused);
    thread->Resume();
    EXPECT_TRUE(WaitUntil([&] { return steps > paused; }));

    // Stop ends a pause too, so a suspended run can still be stopped.
    thread->Suspend();
    thread->Stop();
    thread->WaitFor();
    EXPECT_TRUE(thread->Done());
}

TEST(MThread, WaitWhileSuspendedOffThePoolReturnsAtOnce) {
    // Shared with the plain thread, which may be detached and then write the flag after the test
    // has returned.
    auto returned = std::make_shared<std::atomic<bool>>(false);
    std::thread plain([returned] {
        LambdaRunnable::Pause();
        *returned = true;
    });
    const bool done = WaitUntil([&] { return returned->load(); });
    if (!done) plain.detach();  // a thread that never returns must not block the test's end
    else plain.join();
    EXPECT_TRUE(done);
}

TEST(MThread, StopReachesTheRunnableOfARunningThread) {
    std::atomic<bool> running{false};
    auto thread = NewThread();
    thread->Run(Runnable([&](LambdaRunnable& self) {
        running = true;
        while (!self.Stopped()) Platform::SleepMs(1);
    }));
    // Waits until the loop is entered, so that Stop meets a runnable that is really running.
    ASSERT_TRUE(WaitUntil([&] { return running.load(); }));
    EXPECT_FALSE(thread->Done());
    thread->Stop();
    thread->WaitFor();
    EXPECT_TRUE(thread->Done());
}

TEST(MThread, StopOnANewThreadFailsWithNullReference) {
    auto thread = NewThread();
    EXPECT_NE(FailureText([&] { thread->Stop(); }).find("Null reference"), std::string::npos);
}

class MThreadLog : public CoreTest::ErrorLogTest {};

TEST_F(MThreadLog, AFailingRunnableEndsItsRunWithOneLogLine) {
    auto thread = NewThread();
    thread->Run(Runnable([](LambdaRunnable&) { Raise(12121212, "broken"); }));
    thread->WaitFor();
    const std::string log = Log();
    // The number and the text given to Raise both appear in the line, and the newline count shows
    // that the failure is logged once.
    EXPECT_NE(log.find(",Error in thread: 12121212,broken, "), std::string::npos) << log;
    EXPECT_EQ(log.find("[MTID:"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    // A foreign failure has its own text, and the worker takes the next job.
    thread->Run(Runnable([](LambdaRunnable&) { throw std::runtime_error("foreign"); }));
    thread->WaitFor();
    // The comma straight after "thread" tells this line from the first one, which has a colon
    // there.
    EXPECT_NE(Log().find(",Error in thread, "), std::string::npos) << Log();
    std::atomic<bool> ran{false};
    thread->Run(Runnable([&](LambdaRunnable&) { ran = true; }));
    thread->WaitFor();
    EXPECT_TRUE(ran);
}

TEST(MThread, ManyRunnablesFromSeveralThreadsRunExactlyOnceEach) {
    constexpr int kCallers = 6;
    constexpr int kRunsEach = 200;
    std::vector<std::atomic<int>> runs(kCallers * kRunsEach);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            std::vector<MReference<MThread>> kept;
            for (int i = 0; i < kRunsEach; ++i) {
                // Gives every run a counter of its own: caller 5 with i = 199 gets 5 * 200 + 199 =
                // 1199, the last of 1200.
                const int slot = c * kRunsEach + i;
                auto thread = NewThread();
                thread->SetPriority(1 + i % 9);  // idle (0) could starve on a loaded machine
                thread->Run(Runnable([&runs, slot](LambdaRunnable&) { ++runs[slot]; }));
                if (i % 2 == 0) kept.push_back(thread);  // the others live on in the pool only
            }
            for (auto& thread : kept) thread->WaitFor();
        });
    }
    for (auto& caller : callers) caller.join();
    // The callers waited for the threads they kept, which are the even ones. The odd ones can be
    // followed through their counters alone, and they must have run before the vector goes away.
    EXPECT_TRUE(WaitUntil([&] {
        for (auto& r : runs)
            if (r.load() == 0) return false;
        return true;
    }));
    // The wait above shows that no run was lost; this shows that none was done twice.
    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << i;
}
