#include "Thread/MThreadHandler.h"

#include "ObjectTestSupport.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Core;
using namespace CoreTest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Runs body in a new process started afresh, whose pool is its own, and
// expects it to end normally.
void InFreshProcess(const std::function<void()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

}  // namespace

TEST(MThreadHandler, TwentyQueuedAtOnceStartInTheOrderOfThePasses) {
    constexpr int kCount = 20;
    std::array<Gate, kCount> gates;
    std::array<std::atomic<int>, kCount> workerOf;
    for (auto& w : workerOf) w = -1;
    std::atomic<int> started{0};
    std::vector<MReference<MThread>> threads;
    std::vector<MReference<IRunnable>> runnables;
    for (int i = 0; i < kCount; ++i) {
        threads.push_back(NewThread());
        runnables.push_back(Runnable([&, i](LambdaRunnable&) {
            workerOf[i] = MThreadHandler::CurrentWorker();
            ++started;
            gates[i].Wait();
        }));
    }
    RunTogether(threads, runnables);
    ASSERT_TRUE(WaitUntil([&] { return started == MThreadHandler::kWorkers; }));
    Platform::SleepMs(30);
    EXPECT_EQ(started, MThreadHandler::kWorkers);

    // Pass 1 takes every other entry (A0, A2 ... A18 on workers 0 to 9); pass 2
    // A1, A5, A9, A13, A17; pass 3 A3; A7, A11, A15, A19 wait for a free worker.
    const int expected[kCount] = {0, 10, 1, 15, 2, 11, 3, -1, 4, 12, 5, -1, 6, 13, 7, -1, 8, 14, 9, -1};
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(workerOf[i], expected[i]) << "A" << i;

    gates[0].Open();
    threads[0]->WaitFor();
    ASSERT_TRUE(WaitUntil([&] { return workerOf[7] != -1; }));
    EXPECT_EQ(workerOf[7], 0);
    for (auto& gate : gates) gate.Open();
    for (auto& thread : threads) thread->WaitFor();
    for (auto& thread : threads) EXPECT_TRUE(thread->Done());
}

TEST(MThreadHandler, AHeldBackEntryDoesNotBlockTheOnesBehindIt) {
    std::atomic<bool> heldRan{false};
    auto held = NewThread();
    auto behind = NewThread();
    RunTogether({held, behind}, {Runnable([&](LambdaRunnable&) { heldRan = true; }), Runnable([](LambdaRunnable&) {})},
                [&] { held->Suspend(); });
    behind->WaitFor();
    EXPECT_FALSE(heldRan);
    held->Resume();
    held->WaitFor();
    EXPECT_TRUE(heldRan);
}

TEST(MThreadHandler, TheLevelIsAppliedToTheWorkerBeforeTheRunnableStarts) {
    Gate gate;
    std::atomic<int> worker{-1};
    std::atomic<ThreadPriority> atStart{ThreadPriority::Normal};
    auto thread = NewThread();
    thread->SetPriority(8);
    thread->Run(Runnable([&](LambdaRunnable&) {
        atStart = MThreadHandler::WorkerPriority(MThreadHandler::CurrentWorker());
        worker = MThreadHandler::CurrentWorker();
        gate.Wait();
    }));
    ASSERT_TRUE(WaitUntil([&] { return worker != -1; }));
    EXPECT_EQ(atStart, ThreadPriority::Highest);
    thread->SetPriority(2);  // while running: at once
    EXPECT_EQ(MThreadHandler::WorkerPriority(worker), ThreadPriority::Lowest);
    gate.Open();
    thread->WaitFor();
    EXPECT_EQ(MThreadHandler::CurrentWorker(), -1);
}

TEST(MThreadHandlerDeathTest, CloseEndsEveryPoolThreadAndRefusesNewWork) {
    InFreshProcess([] {
        MThreadHandler::GetInstance();
        // Counted with the pool, since a sanitizer may start a thread of its
        // own along with the first one.
        const int before = ProcessThreadCount() - (MThreadHandler::kWorkers + 1);
        CloseThreadHandler();
        EXPECT_TRUE(WaitUntil([&] { return ProcessThreadCount() == before; }));

        std::atomic<bool> ran{false};
        auto thread = NewThread();
        const std::string text = FailureText([&] { thread->Run(Runnable([&](LambdaRunnable&) { ran = true; })); });
        EXPECT_NE(text.find(",queue not valid, [MTID:"), std::string::npos) << text;
        EXPECT_TRUE(thread->Done());
        thread->WaitFor();
        EXPECT_FALSE(ran);
        CloseThreadHandler();  // a second Close does nothing
    });
}

TEST(MThreadHandlerDeathTest, CloseStopsRunningWorkAndFinishesQueuedWork) {
    InFreshProcess([] {
        MThreadHandler::GetInstance();
        const int before = ProcessThreadCount() - (MThreadHandler::kWorkers + 1);
        std::atomic<int> running{0};
        std::atomic<int> stopped{0};
        std::atomic<bool> queuedRan{false};
        std::vector<MReference<MThread>> threads;
        for (int i = 0; i < MThreadHandler::kWorkers; ++i) {
            threads.push_back(NewThread());
            threads.back()->Run(Runnable([&](LambdaRunnable& self) {
                ++running;
                while (!self.Stopped()) Platform::SleepMs(1);
                ++stopped;
            }));
        }
        ASSERT_TRUE(WaitUntil([&] { return running == MThreadHandler::kWorkers; }));
        std::vector<MReference<MThread>> queued;
        for (int i = 0; i < 3; ++i) {
            queued.push_back(NewThread());
            queued.back()->Run(Runnable([&](LambdaRunnable&) { queuedRan = true; }));
        }
        MThreadHandler::GetInstance()->Close();
        // Close waits a bounded time for stopped work; on a loaded machine the
        // work may end after it returned, so its end is waited for.
        EXPECT_TRUE(WaitUntil([&] { return stopped == MThreadHandler::kWorkers; }));
        for (auto& thread : threads) EXPECT_TRUE(WaitUntil([&] { return thread->Done(); }));
        for (auto& thread : queued) EXPECT_TRUE(thread->Done());
        EXPECT_FALSE(queuedRan);
        EXPECT_TRUE(WaitUntil([&] { return ProcessThreadCount() == before; }));
    });
}

TEST(MThreadHandlerDeathTest, CloseGivesUpOnAJobThatIgnoresStopAfterItsBound) {
    InFreshProcess([] {
        auto gate = std::make_shared<Gate>();  // shared with the job, which outlives Close
        std::atomic<bool> started{false};
        auto thread = NewThread();
        thread->Run(Runnable([gate, &started](LambdaRunnable&) {
            started = true;
            gate->Wait();
        }));
        ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
        const auto start = Clock::now();
        CloseThreadHandler();
        const milliseconds took = Since(start);
        EXPECT_GE(took, milliseconds(550));
        EXPECT_LT(took, milliseconds(30000));  // gave up rather than waiting for the job
        EXPECT_FALSE(thread->Done());
        gate->Open();  // the detached worker finishes the job and then ends
        thread->WaitFor();
        EXPECT_TRUE(thread->Done());
    });
}

TEST(MThreadHandlerDeathTest, ProcessExitWithoutCloseEndsPromptlyWhileWorkIsRunning) {
    const auto start = Clock::now();
    InFreshProcess([] {
        auto* gate = new Gate;  // never opened: a job that ignores Stop
        std::atomic<int> running{0};
        auto stoppable = NewThread();
        stoppable->Run(Runnable([&running](LambdaRunnable& self) {
            ++running;
            while (!self.Stopped()) Platform::SleepMs(1);
        }));
        auto stuck = NewThread();
        stuck->Run(Runnable([gate, &running](LambdaRunnable&) {
            ++running;
            gate->Wait();
        }));
        ASSERT_TRUE(WaitUntil([&] { return running == 2; }));
        // Leaving the body calls exit: the library's guard closes the pool.
    });
    EXPECT_LT(Since(start), milliseconds(60000));  // a hang, not a slow start of the child
}

TEST(MThreadHandlerDeathTest, AForkedChildLeavesItsParentsPoolAlone) {
    MThreadHandler::GetInstance();
    // Forking while another thread holds a lock of the allocator would leave
    // it held in the child: let the new pool threads settle into their waits.
    Platform::SleepMs(100);
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto start = Clock::now();
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
    EXPECT_LT(Since(start), milliseconds(30000));  // the child does not wait for its parent's pool
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}
