// The file-system handler's cases that take seconds: the start of the disc
// host with its pause, and the wait for a shared object that is never let go.
#include "IO/DiscHost.h"
#include "IO/IFileSystemHandler.h"
#include "ObjectTestSupport.h"
#include "Platform/NamedLock.h"
#include "Platform/System.h"
#include "fshandler/FileSystemHandlerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace Core;
using namespace CoreTest;

namespace {

// The lines "started <pid>" that the fake hosts wrote so far.
int HostStarts(const std::string& marker) {
    const std::string text = ReadFile(marker);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

using FileSystemHandlerSlowTest = FileSystemHandlerTest;

}  // namespace

TEST_F(FileSystemHandlerSlowTest, ADiscUrlStartsTheHostOnceAndPausesForIt) {
    const std::string marker = folder / "marker";
    ScopedEnvironment markerVariable("CW_FAKE_HOST_MARKER", marker.c_str());
    SetSetting("config/remote", "testplugins/fshandler/fakehost");

    // No "remote" plug-in in this folder: the host is started all the same.
    Restart("testplugins/good");
    const uint32_t start = Platform::TickCount();
    const std::string text = FailureText([&] { Get("cd://disc/a.txt"); });
    EXPECT_GE(Platform::TickCount() - start, 2000u);
    // What the host's start left in errno explains nothing: the text ends in
    // ", " and no system text.
    EXPECT_TRUE(IsChain(text, CoreTest::WithSystemText("94659166,81597685,Unknown url type: remote"))) << text;
    ASSERT_TRUE(WaitForFile(marker).has_value());
    EXPECT_EQ(HostStarts(marker), 1);

    // The host holds its lock now: no second start (which would log the
    // refused name), so no pause.
    Restart(kProbeFolder);
    SetSetting("config/remote", kRefusedHost);
    const size_t logged = ErrorLog().size();
    EXPECT_EQ(Recorded(Get("cd://disc/a.txt"), "open_folder"), "127.0.0.1:987/cdw://disc/a.txt");
    EXPECT_EQ(ErrorLog().size(), logged);
    EXPECT_EQ(HostStarts(marker), 1);

    std::ofstream(marker + ".stop").put('\n');
    for (int step = 0; step < 500 && Platform::NamedLock::IsHeld(kDiscHostLockName); ++step) Platform::SleepMs(10);
    EXPECT_FALSE(Platform::NamedLock::IsHeld(kDiscHostLockName));
}

TEST_F(FileSystemHandlerSlowTest, ARefusedHostIsLoggedAndPausedForAllTheSame) {
    SetSetting("config/remote", kRefusedHost);
    const uint32_t start = Platform::TickCount();
    EXPECT_EQ(Recorded(Get("cd://disc/a.txt"), "open_folder"), "127.0.0.1:987/cdw://disc/a.txt");
    EXPECT_GE(Platform::TickCount() - start, 2000u);
    const std::vector<std::string> log = ErrorLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Host program outside the program folder: /bin/sh"), std::string::npos) << log[0];
}

TEST_F(FileSystemHandlerSlowTest, ASharedObjectHeldTooLongTimesOutTheOtherThread) {
    SetSetting("config/cache", "probe");
    MReference<IFileSystem> held = Get("probe://a");
    const size_t logged = ErrorLog().size();

    std::string text;
    std::string location;
    uint32_t waited = 0;
    std::thread other([&] {
        location = LocSuffix();
        const uint32_t start = Platform::TickCount();
        text = FailureText([&] { Get("probe://b"); });
        waited = Platform::TickCount() - start;
    });
    other.join();
    // The waits between the passes fail in nothing: no system text follows ", ".
    EXPECT_EQ(text, "94659166,20172509,86883838,Timed out waiting for singleton filesystem: probe, " + location);
    EXPECT_GE(waited, 9900u);
    EXPECT_LT(waited, 60000u);  // timed out rather than waiting on
    EXPECT_EQ(ErrorLog().size(), logged + 2);
}
