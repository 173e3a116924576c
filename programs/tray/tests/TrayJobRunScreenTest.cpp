// The staged tray following a run of the staged job program, as a person
// sees it on an X server of the test's own: the popup stays on screen for the
// whole run, also while the job writes no status (paused), and shows "Done"
// at its end. Runs only with CW_TEST_SCREEN (the "screen" label).
#include "JobWorld.h"
#include "JobSideFiles.h"
#include "TestScreen.h"
#include "TrayTestSupport.h"

#include "Platform/NamedLock.h"
#include "Platform/ProcessLauncher.h"

#include <signal.h>

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace {

using TestScreen::Keep;
using TrayTest::WaitFor;

using TrayTest::kPanel;
constexpr int kWidth = 311;
constexpr int kHeight = 81;
// Where the popup shows its current task.
const QRect kTaskArea(53, 29, 248, 16);

// The bottom right corner of the screen, where the popup shows.
QImage ShootCorner() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    return screen->grabWindow(0, area.right() + 1 - kWidth, area.bottom() + 1 - kHeight, kWidth, kHeight)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool ShowsPopup(const QImage& shot) {
    return shot.pixelColor(0, 0) == Qt::black && shot.pixelColor(kWidth - 1, kHeight - 1) == Qt::black &&
           shot.pixelColor(4, 46) == kPanel;
}

// The popup as it looks after following job through statuses, drawn in
// this process.
QImage PopupShowing(const std::string& job, const std::vector<std::string>& statuses) {
    TrayTest::TrayWorld world;
    TStatusPopup popup(world.Folders(), {});
    Core::Platform::NamedLock engine(kJobLockName);  // the engine of the run shown
    EXPECT_TRUE(engine.TryAcquire());
    for (const std::string& status : statuses) {
        world.JobFile(job + ".status", status);
        popup.PollJobs();
    }
    return popup.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The environment of this process for the tray: the X server's display,
// and no leak check. As in this process (see TestScreen.cpp): on a real X
// server the leak check would report the platform's session-bus thread, not
// our code.
std::vector<std::string> TrayEnvironment(const std::string& display) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!std::string(*entry).starts_with("DISPLAY=")) variables.emplace_back(*entry);
    variables.push_back("DISPLAY=" + display);
    variables.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    return variables;
}

TEST(TrayScreen, TheStagedTrayShowsAJobRunToItsEnd) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no X server";
    const std::string display = std::getenv("DISPLAY");
    const std::string copying = "CurrentTask=Copying Files\r\n";
    const QImage done = PopupShowing("daily", {copying, "CurrentTask=Done\r\nCurrentFile=N/A\r\n"}).copy(kTaskArea);
    ASSERT_NE(done, PopupShowing("daily", {copying}).copy(kTaskArea));

    E2E::JobWorld world;
    for (unsigned i = 0; i < 5; ++i) E2E::WriteSampleFile(world.Path("src/f" + std::to_string(i)), 100000, i);
    E2E::JobText job = E2E::PlainBackup(world, world.Path("src"));
    // A few seconds of status before the copy, long enough to be seen.
    job.Set("Settings/Actions/ExecBeforeBackup", "::wait;3;");
    world.WriteJob("daily.xml", job);

    Core::Platform::StartOptions trayOptions;
    trayOptions.environment = TrayEnvironment(display);
    Core::Platform::ChildProcess tray =
        Core::Platform::ChildProcess::Start({Core::Platform::ExecutableFolder() + "cwtray"}, trayOptions);
    ASSERT_TRUE(tray.Started());
    ASSERT_TRUE(WaitFor([] { return Core::Platform::NamedLock::IsHeld("Cairnstow Tray Process"); }));
    ::unsetenv("QT_QPA_PLATFORM");  // the job runs without a display
    Core::Platform::ChildProcess run = world.StartJob({"daily.xml"});
    ASSERT_TRUE(run.Started());

    QImage shot;
    ASSERT_TRUE(WaitFor([&] { return ShowsPopup(shot = ShootCorner()); }, 30000)) << "the run is never shown";
    Keep(shot, "tray_job_run_shown");
    // Shown from now on at every look until the task reads "Done".
    QString gone;
    QImage lastShown;
    auto stillShown = [&](const char* phase) {
        shot = ShootCorner();
        if (ShowsPopup(shot)) lastShown = shot;
        if (!ShowsPopup(shot) && gone.isEmpty()) {
            gone = phase;
            Keep(shot, "tray_job_run_gone");
        }
        return gone.isEmpty();
    };

    // A paused job writes no status; the tray must not take that for its end.
    world.WriteSideFile("daily.action", "Action=Pause\r\n");
    EXPECT_TRUE(WaitFor([&] { return !stillShown("pausing") || !std::filesystem::exists(world.JobDir() + "/daily.action"); },
                        30000))
        << "the job never took the pause";
    const auto paused = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - paused < std::chrono::seconds(3) && stillShown("paused"))
        QThread::msleep(50);
    Keep(shot, "tray_job_run_paused");
    world.WriteSideFile("daily.action", "Action=Continue\r\n");
    EXPECT_TRUE(WaitFor([&] { return !stillShown("copying") || shot.copy(kTaskArea) == done; }, 30000))
        << "no \"Done\" at the end";
    EXPECT_TRUE(gone.isEmpty()) << "the popup went away while the job was " << gone.toStdString();
    Keep(lastShown, "tray_job_run_done");

    ASSERT_TRUE(run.WaitFor(60000));
    EXPECT_EQ(run.ExitCode(), 0);
    ::kill(tray.Pid(), SIGTERM);
    ASSERT_TRUE(tray.WaitFor(10000));
}

}  // namespace
