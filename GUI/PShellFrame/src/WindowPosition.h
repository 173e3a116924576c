// Where the main window was when it last closed: "window.ini" in the
// application-data folder, four lines Left, Top, Width and Height in pixels.
// Written once, when the main window closes; applied once, after the pages
// are docked. Main thread only.
#pragma once

#include <QRect>

#include <string>
#include <string_view>

class QWidget;

namespace Frame {

// The text of the file for bounds.
std::string WindowPositionText(const QRect& bounds);

// The bounds that a file's text gives on top of current: each of the four
// values that is there and a whole number replaces its edge; the others keep
// current's.
QRect ReadWindowPosition(std::string_view text, const QRect& current);

// bounds moved (and shrunk when larger) so that they lie on screen.
QRect ClampToScreen(const QRect& bounds, const QRect& screen);

// The file: "config/appdata" (path variables expanded) + "window.ini", or
// the core's data folder's when the setting is empty.
std::string WindowPositionFile();

// Saves window's bounds into the file (a temporary file and a rename); a
// failure is logged.
void SaveWindowPosition(const QWidget* window);

// Applies the file to window and shows it; without a file the window is
// shown maximised. Bounds that lie off every screen are brought onto the
// window's screen.
void LoadWindowPosition(QWidget* window);

}  // namespace Frame
