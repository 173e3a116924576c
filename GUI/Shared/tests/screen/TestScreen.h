// An X server of the test's own (Xvfb) for the cases that show windows as a
// person sees them, and the screenshots they keep beside the test output.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

namespace TestScreen {

// With CW_TEST_SCREEN set: starts Xvfb on a free display, points DISPLAY at
// it and chooses the xcb platform; returns false when it cannot. Without it:
// chooses the offscreen platform.
bool Start();
// Ends the server Start made.
void Stop();

// What the screen shows of window now, saved as <name>.png in the
// screenshot folder; a null image when it cannot be taken.
QImage Shoot(const QWidget* window, const QString& name);

// The whole screen now, saved as <name>.png in the screenshot folder; a null
// image when it cannot be taken.
QImage ShootScreen(const QString& name);

// Saves shot as <name>.png in the screenshot folder.
void Keep(const QImage& shot, const QString& name);

// Where part (a widget inside window) lies in a Shoot of window, its frame
// included.
QRect ShotArea(const QWidget* window, const QWidget* part);
// The same in a Shoot of part's own window.
inline QRect ShotArea(const QWidget* part) { return ShotArea(part->window(), part); }

}  // namespace TestScreen
