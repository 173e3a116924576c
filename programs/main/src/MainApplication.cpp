#include "MainApplication.h"

#include "ErrorDialog.h"

#include <cstdlib>

namespace MainProgram {

void UseOffscreenPlatformWithoutDisplay() {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0';
    };
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM")) return;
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
