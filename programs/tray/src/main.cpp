// cwtray: the status monitor in the notification area. One copy runs per
// user: a second one ends at once with 0. "--install" and
// "--installcurrentuser" add its start-up entry (see TStatusPopup.h).
#include "TStatusPopup.h"
#include "TrayFolders.h"

#include "Object/Exception.h"
#include "Platform/NamedLock.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kMainCode = 53870129;
constexpr char kTrayLock[] = "Cairnstow Tray Process";

int stopPipe[2] = {-1, -1};

// SIGTERM ends the tray as Exit does, through the event loop.
void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(stopPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Taken at once, so that a SIGTERM before the event loop runs is
        // still seen by it.
        const bool stoppable = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stopPipe) == 0;
        if (stoppable) {
            struct sigaction action {};
            action.sa_handler = OnTerminate;
            ::sigaction(SIGTERM, &action, nullptr);
        }
        Core::Platform::NamedLock running(kTrayLock);
        if (!running.TryAcquire()) return 0;  // another copy runs

        QApplication application(argc, argv);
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
