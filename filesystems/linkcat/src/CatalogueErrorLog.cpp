/*
 * Appends formatted error lines to a log file whose path is shared by the whole process. A mutex
 * guards the path, and LogCatalogueError works on a copy of it, so the lock is not held while it
 * formats, writes or pauses.
 */
#include "CatalogueErrorLog.h"

#include "Platform/LogAppend.h"
#include "Platform/System.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

constexpr int kAttempts = 3;
constexpr uint32_t kRetryPauseMs = 50;
constexpr size_t kMessageBuffer = 1024;

// A local static is built on first use, so the lock also works for calls made while other static
// objects are still being initialised.
std::mutex& PathLock() {
    static std::mutex lock;
    return lock;
}

std::string& Path() {
    static std::string path;
    return path;
}

std::string LinePrefix() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char prefix[128];
    // Microseconds are cut to milliseconds: 45678 gives "045".
    std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02d %02d:%02d:%02d:%03d (%d|%d) | PShortcutIndex.dll | ",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_usec / 1000), Core::Platform::CurrentProcessId(),
                  Core::Platform::CurrentThreadId());
    return prefix;
}

}  // namespace

void SetCatalogueErrorLog(const std::string& path) {
    std::lock_guard guard(PathLock());
    Path() = path;
}

std::string CatalogueErrorLog() {
    std::lock_guard guard(PathLock());
    return Path();
}

void LogCatalogueError(const char* format, ...) {
    const std::string path = CatalogueErrorLog();
    if (path.empty()) return;
    char message[kMessageBuffer];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf never writes past the buffer and ends the text with a zero byte, so a message that
    // is too long is cut.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    const std::string line = LinePrefix() + message;
    // The pause comes before the second and third attempts, so a lost message costs the caller
    // about 100 ms.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) Core::Platform::SleepMs(kRetryPauseMs);
        if (Core::Platform::AppendToLog(path, line)) return;
    }
}
