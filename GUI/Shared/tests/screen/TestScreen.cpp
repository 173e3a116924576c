#include "TestScreen.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TestScreen {

namespace {
pid_t server = 0;
}

bool Start() {
    if (std::getenv("CW_TEST_SCREEN") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return false;
    const std::string fd = std::to_string(pipeEnds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    if (::posix_spawnp(&server, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    ::close(pipeEnds[1]);
    std::string display;
    char c;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') display += c;
    ::close(pipeEnds[0]);
    if (display.empty()) return false;
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

void Stop() {
    if (server == 0) return;
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    server = 0;
}

QImage Shoot(const QWidget* window, const QString& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return QImage();
    const QRect area = window->frameGeometry();
    QImage shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    Keep(shot, name);
    return shot;
}

void Keep(const QImage& shot, const QString& name) {
    QDir().mkpath(CW_SCREENSHOT_DIR);
    shot.save(QString(CW_SCREENSHOT_DIR) + "/" + name + ".png");
}

QImage ShootScreen(const QString& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return QImage();
    QImage shot = screen->grabWindow(0).toImage();
    Keep(shot, name);
    return shot;
}

QRect ShotArea(const QWidget* window, const QWidget* part) {
    const QPoint frame = window->geometry().topLeft() - window->frameGeometry().topLeft();
    return QRect(part->mapTo(window, QPoint(0, 0)) + frame, part->size());
}

}  // namespace TestScreen

// On a real X server the xcb platform talks to the session bus from a thread
// of its own, whose objects are still reachable or already dropped at exit
// depending on how far that thread got, and the session-bus library keeps a
// buffer to the end: the leak check of such a run would report the platform,
// not our code. Every offscreen case keeps the check.
extern "C" int __lsan_is_turned_off() { return std::getenv("CW_TEST_SCREEN") != nullptr ? 1 : 0; }
