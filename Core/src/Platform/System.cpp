/*
 * Thin wrappers over Linux calls for ids, time, sleeping, error texts and the program's folder.
 * The thread id and the folder are looked up once and kept, per thread and per process.
 */
#include "Platform/System.h"

#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace Core::Platform {

int CurrentThreadId() {
    thread_local const int id = static_cast<int>(::gettid());
    return id;
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

uint32_t TickCount() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<uint32_t>(ms);
}

void SleepMs(uint32_t milliseconds) {
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    timespec req{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep stores the time left in req, so a signal does not lengthen or shorten the wait.
    while (::nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

std::string SystemErrorText(int errorNumber) {
    if (errorNumber == 0) return {};
    char buffer[256];
    // GNU strerror_r: returns a pointer that may or may not be the buffer.
    const char* text = ::strerror_r(errorNumber, buffer, sizeof buffer);
    if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return {};
    return text;
}

const std::string& ExecutableFolder() {
    static const std::string folder = [] {
        char path[PATH_MAX + 1];
        // readlink adds no terminating zero, so the string is built from the length n.
        const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
        std::string result = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
        const auto slash = result.rfind('/');
        result = slash == std::string::npos ? std::string() : result.substr(0, slash + 1);
        // If the link cannot be read, the folder becomes "/".
        if (result.empty() || result.back() != '/') result += '/';
        return result;
    }();
    return folder;
}

}  // namespace Core::Platform
