// What editor mode needs beyond the common start: a screen to show the
// editor on, and the polite stop of Linux (SIGTERM, or SIGHUP as its
// terminal closes) closing the main window as its close button does, so
// that the pages save as they do at any close.
#pragma once

class QWidget;

namespace MainProgram {

// Whether the editor has somewhere to show: a display (DISPLAY or
// WAYLAND_DISPLAY) or a platform chosen by QT_QPA_PLATFORM. Without one it
// says so on standard error and answers false. Call before the application
// object is made.
bool EditorHasScreen();

// From now on a SIGTERM or SIGHUP closes window on the main thread. Call once, on the
// main thread, after the application object is made.
void CloseOnTermination(QWidget* window);

}  // namespace MainProgram
