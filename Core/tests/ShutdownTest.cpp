/*
 * Exercises the shutdown step runner, a full StopCore and the closing flags. The closing flag, the
 * wait flag and the hooked observer belong to the whole process, and the flag is still set after
 * SetClosing returns. Cases that need a fresh process therefore run as death tests, and a case
 * that hooks a local observer must unhook it before returning. Timing is checked by comparing tick
 * counts taken around SetClosing.
 */
#include "Object/Shutdown.h"

#include "IO/IFileSystemHandler.h"
#include "Object/ShutdownSteps.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectTestSupport.h"
#include "Platform/System.h"
#include "Plugin/IPluginHandler.h"
#include "RegistryTestSupport.h"
#include "TempFolder.h"
#include "plugins/TracedPluginApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace Core;
using CoreTest::FailureText;

namespace {

// Steps are plain functions without captures, so they report through this shared list; clear it
// before each run.
std::vector<std::string> ranSteps;

void FirstStep() { ranSteps.push_back("first"); }
void FailingStep() {
    ranSteps.push_back("failing");
    Raise(12121212, "step failed");
}
void LastStep() { ranSteps.push_back("last"); }

// Counts its notifications and notes whether the process was closing then.
class CountingObserver : public CloseObserver {
public:
    // The tick is taken last, so the pause measured from it excludes the notification itself.
    void OnClosing() override {
        sawClosing = IsClosing();
        ++calls;
        returnedAt = Platform::TickCount();
    }
    int calls = 0;
    bool sawClosing = false;
    uint32_t returnedAt = 0;
};

}  // namespace

TEST(StopCore, RunsItsStepsInOrderAndStopsAtTheFirstFailure) {
    ranSteps.clear();
    const ShutdownStep all[] = {FirstStep, LastStep};
    RunShutdownSteps(all);
    EXPECT_EQ(ranSteps, (std::vector<std::string>{"first", "last"}));

    ranSteps.clear();
    const ShutdownStep failing[] = {FirstStep, FailingStep, LastStep};
    const std::string text = FailureText([&] { RunShutdownSteps(failing); });
    // rfind from position 0 tests for a prefix: the runner's code stands before the step's own
    // 12121212, and whatever follows the message is ignored.
    EXPECT_EQ(text.rfind("61425537,12121212,step failed", 0), 0u) << text;
    EXPECT_EQ(ranSteps, (std::vector<std::string>{"first", "failing"}));
}

// In a process of its own, since it closes the process's services.
TEST(StopCore, ClosesTheFileSystemHandlerBeforeThePluginHandlerUnloadsTheLibraries) {
    // This style starts the test program anew for the child, which runs this body from the top and
    // so makes its own folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CoreTest::TempFolder folder;
    const std::string trace = folder / "trace";
    // Failed expectations in the child would not reach the parent, so the three results are folded
    // into the exit status.
    EXPECT_EXIT(
        {
            const CoreTest::IsolatedEnvironment environment(folder.Path());
            ::setenv(CoreTest::kPluginTraceVariable, trace.c_str(), 1);
            GetPluginHandler()->Load("testplugins/fshandler/PProbe.so");
            GetObjectRegistry()->SetString("config/cache", "probe");
            GetFileSystemHandler()->GetFileSystem("probe://a");  // kept by the cache
            StopCore();
            const bool registryClosed =
                FailureText([] { GetObjectRegistry()->GetString("x"); }).find("object registry closed") != std::string::npos;
            const bool pluginsClosed = GetPluginHandler()->GetPlugins()->Count() == 0;
            const bool inOrder = CoreTest::ReadFile(trace) == "destroy object probe\nunload probe\n";
            std::error_code ignored;  // std::exit skips the folder's destructor
            std::filesystem::remove_all(folder.Path(), ignored);
            std::exit(registryClosed && pluginsClosed && inOrder ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ClosingFlags, AreClearInANewProcess) {
    // A plainly forked child would inherit a closing flag set by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(IsClosing() ? 1 : 0), ::testing::ExitedWithCode(0), "");
}

TEST(ClosingFlags, SetClosingNotifiesTheObserverThenPausesASecond) {
    CountingObserver observer;
    HookClosing(&observer);
    SetClosing();
    const uint32_t returned = Platform::TickCount();
    // The observer is a local hooked by address, so it must be unhooked before it goes out of
    // scope.
    HookClosing(nullptr);
    EXPECT_EQ(observer.calls, 1);
    EXPECT_TRUE(observer.sawClosing);
    // Unsigned subtraction stays right even if the tick counter wraps between the two readings.
    EXPECT_GE(returned - observer.returnedAt, 1000u);
    EXPECT_TRUE(IsClosing());
}

TEST(ClosingFlags, SetClosingWaitsWhileTheWaitFlagIsSet) {
    // With 300 the one-second minimum decides when SetClosing returns; with 1500 the wait flag
    // does.
    for (const uint32_t resetAfter : {300u, 1500u}) {
        SetWaitClose();
        std::atomic<uint32_t> resetAt{0};
        const uint32_t start = Platform::TickCount();
        std::thread resetter([&] {
            Platform::SleepMs(resetAfter);
            // Stored before the reset, so a SetClosing released by the reset cannot return earlier
            // than this tick.
            resetAt = Platform::TickCount();
            ResetWaitClose();
        });
        SetClosing();
        const uint32_t returned = Platform::TickCount();
        resetter.join();
        EXPECT_GE(returned - start, 1000u) << resetAfter;
        EXPECT_GE(returned, resetAt.load()) << resetAfter;
        // It notices the reset within one step of 100 ms (with some slack for a busy machine).
        if (resetAfter > 1000) {
            // Not checked for 300, where the minimum pause alone leaves about 700 ms after the
            // reset.
            EXPECT_LE(returned - resetAt.load(), 250u);
        }
    }
}

TEST(ClosingFlags, OnlyTheLastHookedObserverIsNotified) {
    CountingObserver first;
    CountingObserver second;
    HookClosing(&first);
    HookClosing(&second);
    SetClosing();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);

    HookClosing(nullptr);
    SetClosing();
    EXPECT_EQ(second.calls, 1);
}
