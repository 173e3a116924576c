// cwtray: the status monitor in the notification area. One copy runs per
// user: a second one ends at once with 0. "--install" and
// "--installcurrentuser" add its start-up entry (see TStatusPopup.h).
// Without a display, or when the one named cannot be opened, it says so in
// one line and ends with 1.
#include "StartupLoader.h"
#include "TStatusPopup.h"
#include "TrayFolders.h"

#include "kit/DisplayPlatform.h"

#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Platform/NamedLock.h"
#include "Platform/System.h"
#include "Program/StandardSwitches.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kMainCode = 53870129;
constexpr char kTrayLock[] = "Cairnstow Tray Process";
constexpr char kUsage[] =
    "Usage: cwtray [--install | --installcurrentuser]\n"
    "The status monitor in the notification area: it follows a running backup job\n"
    "in a popup, asks its questions and stops jobs and the scheduler from its menu.\n"
    "It needs a display and ends when the uninstall leaves stop.action beside it.\n"
    "\n"
    "  --install            adds its start-up entry for every user (as root) and runs\n"
    "  --installcurrentuser\n"
    "                       adds its start-up entry for this user and runs\n"
    "  -h, --help           prints this text\n"
    "  --version            prints the version\n";

int stopPipe[2] = {-1, -1};

// SIGTERM (and SIGHUP) ends the tray as Exit does, through the event loop.
void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(stopPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = Core::Program::AnswerStandardSwitch(argc, argv, kUsage)) return *status;
    // An install or uninstall without a display (a package's, over ssh)
    // still adds or removes the start-up entry for the desktop sessions, and
    // leaves no tray running that nobody can see.
    if (!Core::Program::ScreenIsSet()) {
        const std::string program = Core::Platform::ExecutableFolder();
        if (argc > 1 && Tray::IsInstallSwitch(argv[1]))
            return Tray::InstallStartupEntry(argv[1], "cwtray", program) ? 0 : 1;
        if (::access((program + Tray::kStopMarker).c_str(), F_OK) == 0) {
            Tray::StartupLoader startup;
            startup.Load();
            startup.Remove(Tray::kTrayEntry);
            return 0;
        }
    }
    if (!Core::Program::HasScreen("cwtray")) return 1;
    try {
        // Taken at once, so that a SIGTERM before the event loop runs is
        // still seen by it.
        const bool stoppable = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stopPipe) == 0;
        if (stoppable) {
            struct sigaction action {};
            action.sa_handler = OnTerminate;
            ::sigaction(SIGTERM, &action, nullptr);
            ::sigaction(SIGHUP, &action, nullptr);
        }
        Core::Platform::NamedLock running(kTrayLock);
        if (!running.TryAcquire()) return 0;  // another copy runs

        Kit::DisplayPlatform platform;
        QApplication application(argc, argv);
        if (!platform.Reached()) {
            Core::Platform::WriteAll(STDERR_FILENO, Kit::DisplayPlatform::NoDisplayLine("cwtray"));
            return 1;
        }
        QApplication::setApplicationName("Cairnstow Status Monitor");
        QApplication::setQuitOnLastWindowClosed(false);

        TStatusPopup popup(Tray::FindFolders(), QApplication::arguments().mid(1));
        if (stoppable) {
            auto* stop = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &popup);
            QObject::connect(stop, &QSocketNotifier::activated, &popup, &TStatusPopup::Exit);
        }
        popup.Start();
        return application.exec();
    } catch (...) {
        Core::LogCaught(kMainCode);
        return 1;
    }
}
