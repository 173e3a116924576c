/*
 * Turns a window's rectangle into name=value text and back, and keeps that text in one file.
 * Saving formats the geometry and replaces the file. Loading lays the file's values over the
 * window's present geometry, clamps the result to a screen and shows the window, or maximises it
 * when the file can't be read. Both take the path from WindowPositionFile, so they meet at the
 * same file; the text and clamping functions touch neither file nor widget.
 */
#include "WindowPosition.h"

#include "kit/NameValueText.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/FileIO.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <fcntl.h>

#include <algorithm>
#include <charconv>

namespace Frame {

namespace {

// value as a whole number into edge; a value that is none leaves edge.
void TakeNumber(const std::string& value, int& edge) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The number must fill the whole value: "12px" stops before the end, "" and a number too large
    // for int give an error, and edge keeps what it had. "-8" is taken, since a window may start
    // left of or above the origin.
    if (error == std::errc() && end == value.data() + value.size() && !value.empty()) edge = number;
}

}  // namespace

std::string WindowPositionText(const QRect& bounds) {
    return "Left=" + std::to_string(bounds.left()) + "\r\nTop=" + std::to_string(bounds.top()) +
           "\r\nWidth=" + std::to_string(bounds.width()) + "\r\nHeight=" + std::to_string(bounds.height()) + "\r\n";
}

QRect ReadWindowPosition(std::string_view text, const QRect& current) {
    const std::vector<Kit::NameValue> lines = Kit::ParseNameValueText(text);
    const auto value = [&lines](const char* name) -> std::string {
        // The first line of that name wins over later duplicates. A missing name gives "", which
        // TakeNumber refuses, so current's edge stays.
        for (const Kit::NameValue& line : lines)
            if (line.name == name) return line.value;
        return {};
    };
    int left = current.left();
    int top = current.top();
    int width = current.width();
    int height = current.height();
    TakeNumber(value("Left"), left);
    TakeNumber(value("Top"), top);
    TakeNumber(value("Width"), width);
    TakeNumber(value("Height"), height);
    return QRect(left, top, width, height);
}

QRect ClampToScreen(const QRect& bounds, const QRect& screen) {
    // An empty screen would put std::clamp's upper limit below its lower one, which is undefined.
    if (screen.isEmpty()) return bounds;
    QRect clamped = bounds;
    // Size comes before position: the limits below use the clamped size, and a window no larger
    // than the screen keeps each upper limit at or above its lower one.
    clamped.setWidth(std::clamp(bounds.width(), 1, screen.width()));
    clamped.setHeight(std::clamp(bounds.height(), 1, screen.height()));
    // QRect::right() is left + width - 1, hence the + 1. On a screen from 0 to 1919 a window 800
    // wide may start at 1920 - 800 = 1120 at most, so a left of 1500 becomes 1120.
    clamped.moveLeft(std::clamp(bounds.left(), screen.left(), screen.right() + 1 - clamped.width()));
    clamped.moveTop(std::clamp(bounds.top(), screen.top(), screen.bottom() + 1 - clamped.height()));
    return clamped;
}

std::string WindowPositionFile() {
    std::string folder;
    // A setting that can't be read or expanded counts as empty and leads to the data folder below.
    try {
        const Core::MString setting = Core::GetObjectRegistry()->GetString(
            Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::MString(Core::ConfigKeys::kAppData));
        folder = std::string(Core::MPathString(setting).EvalEnv().view());
    } catch (...) {
        folder.clear();
    }
    if (folder.empty()) folder = std::string(Core::FindDataFolder().folder.view());
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "window.ini";
}

void SaveWindowPosition(const QWidget* window) {
    const std::string path = WindowPositionFile();
    if (const int error = Core::Platform::ReplaceFile(path, WindowPositionText(window->geometry()), 0644); error != 0)
        Core::LogError(39410807, "Unable to write " + path, error);
}

void LoadWindowPosition(QWidget* window) {
    Core::Platform::FileDescriptor file(::open(WindowPositionFile().c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!file.IsOpen() || Core::Platform::ReadAll(file.Get(), text) != 0) {
        // Filling the screen first, for a display without a window manager
        // to maximise it.
        if (const QScreen* screen = window->screen()) window->setGeometry(screen->availableGeometry());
        window->showMaximized();
        return;
    }
    QRect bounds = ReadWindowPosition(text, window->geometry());
    // The screen is chosen by the centre of the bounds. When that lies on none, the window's own
    // screen is taken, then the primary one.
    const QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (screen == nullptr) screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) bounds = ClampToScreen(bounds, screen->availableGeometry());
    window->setGeometry(bounds);
    window->show();
}

}  // namespace Frame
