#include "MainApplication.h"

#include "ErrorDialog.h"

#include "Program/StandardSwitches.h"

#include <cstdlib>

namespace MainProgram {

void UseOffscreenPlatformWithoutDisplay() {
    if (Core::Program::ScreenIsSet()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

MainApplication::MainApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool MainApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCaughtFailure();
        return false;
    }
}

}  // namespace MainProgram
