#include "kit/DisplayPlatform.h"

#include "Platform/FileIO.h"

#include <QGuiApplication>
#include <QString>

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Kit {

namespace {

constexpr char kVariable[] = "QT_QPA_PLATFORM";
constexpr char kOffscreen[] = "offscreen";

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// Appends item to list, after separator unless list is empty. Appending piece
// by piece also keeps GCC from a false -Wstringop-overflow that it reports for
// `literal + std::string` here.
void AppendItem(std::string& list, std::string_view separator, std::string_view item) {
    if (!list.empty()) list += separator;
    list += item;
}

// The handler that was in place before the application was begun.
QtMessageHandler handlerBefore = nullptr;

// What Qt said while the application was made, held until it is known
// whether the program goes on (it is shown then) or ends for want of a
// display (its one line says it all).
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

// Qt may speak from a thread of its own while it starts.
std::mutex heldLock;

std::vector<HeldMessage>& Held() {
    static std::vector<HeldMessage> held;
    return held;
}

void Forward(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (handlerBefore != nullptr) {
        handlerBefore(type, context, message);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    Core::Platform::WriteAll(STDERR_FILENO, std::string_view(line.constData(), static_cast<size_t>(line.size())));
}

// Qt's notices of the platforms it tried and passed over (category
// "qt.qpa...") are dropped; a fatal message goes on at once, as Qt ends the
// process after it.
void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        Forward(type, context, message);
        return;
    }
    const std::string category = context.category != nullptr ? context.category : "";
    if (category.rfind("qt.qpa", 0) == 0 && type != QtCriticalMsg) return;
    const std::lock_guard lock(heldLock);
    Held().push_back(HeldMessage{type, category, message});
}

}  // namespace

std::string DisplayPlatform::Platforms(const char* chosen, const char* display, const char* waylandDisplay,
                                       const char* sessionType) {
    std::string list;
    if (IsSet(chosen)) {
        list = chosen;
    } else {
        const bool waylandFirst = IsSet(sessionType) && std::string_view(sessionType) == "wayland";
        auto add = [&list](const char* platform) { AppendItem(list, ";", platform); };
        if (waylandFirst && IsSet(waylandDisplay)) add("wayland");
        if (IsSet(display)) add("xcb");
        if (!waylandFirst && IsSet(waylandDisplay)) add("wayland");
    }
    if (list.find(kOffscreen) == std::string::npos) AppendItem(list, ";", kOffscreen);
    return list;
}

std::string DisplayPlatform::NoDisplayLine(const char* program) {
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", kVariable})
        if (const char* value = std::getenv(variable); IsSet(value))
            AppendItem(named, ", ", std::string(variable) + "=" + value);
    return std::string(program) + ": no display can be opened" + (named.empty() ? "" : " (" + named + ")") + "\n";
}

DisplayPlatform::DisplayPlatform() {
    const char* chosen = std::getenv(kVariable);
    if (chosen != nullptr) chosen_ = chosen;
    const std::string platforms =
        Platforms(chosen, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
    offscreenAsked_ = IsSet(chosen) && std::string_view(chosen).find(kOffscreen) != std::string_view::npos;
    displayNamed_ = platforms != kOffscreen;
    qputenv(kVariable, QByteArray(platforms.c_str()));
    {
        const std::lock_guard lock(heldLock);
        Held().clear();
    }
    handlerBefore = qInstallMessageHandler(HoldMessage);
}

DisplayPlatform::~DisplayPlatform() { Restore(true); }

bool DisplayPlatform::Reached() {
    const bool offscreen = QGuiApplication::platformName() == QLatin1String(kOffscreen);
    const bool reached = !(offscreen && displayNamed_ && !offscreenAsked_);
    Restore(reached);
    return reached;
}

void DisplayPlatform::Restore(bool showHeld) {
    if (restored_) return;
    restored_ = true;
    if (chosen_)
        qputenv(kVariable, QByteArray(chosen_->c_str()));
    else
        qunsetenv(kVariable);
    qInstallMessageHandler(handlerBefore);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(heldLock);
        held.swap(Held());
    }
    if (!showHeld) return;
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        Forward(message.type, context, message.text);
    }
}

}  // namespace Kit
