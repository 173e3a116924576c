#include "EditorMode.h"

#include "Program/StandardSwitches.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace MainProgram {

namespace {

// The pipe through which the signal handler wakes the main thread: the
// handler only writes one byte, which is safe in a signal handler.
int wakePipe[2] = {-1, -1};

void OnTermination(int) {
    const int saved = errno;
    const char byte = 1;
    if (::write(wakePipe[1], &byte, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
    errno = saved;
}

}  // namespace

bool EditorHasScreen() { return Core::Program::HasScreen("The job editor"); }

void CloseOnTermination(QWidget* window) {
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the editor then ends only as SIGTERM's default
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        char bytes[16];
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        if (!target.isNull()) target->close();
    });
    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace MainProgram
