/*
 * Formats printf-style messages and hands each text to one process-wide sink, or to standard
 * output while none is set. No line break is added, so callers end their messages with one. The
 * sink is atomic and may be changed while other threads write.
 */
#include "ScheduleOutput.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace ScheduleOutput {
namespace {

std::atomic<Sink> currentSink{nullptr};

void WriteToStandardOutput(const char* text, size_t length) {
    while (length > 0) {
        // A write may take only part of the text, so the loop goes on with the rest.
        const ssize_t written = ::write(STDOUT_FILENO, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

}  // namespace

void WriteLine(const char* format, ...) {
    char small[512];
    std::string large;
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The first formatting uses up its argument list, so a second pass needs this copy.
    va_copy(again, arguments);
    const int needed = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    const char* text = small;
    // needed leaves out the terminator: 511 characters fit, 512 do not.
    if (needed >= static_cast<int>(sizeof small)) {
        large.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text = large.c_str();
    }
    va_end(again);
    if (needed <= 0) return;
    const Sink sink = currentSink.load();
    (sink != nullptr ? sink : WriteToStandardOutput)(text, static_cast<size_t>(needed));
}

void SetSink(Sink sink) { currentSink = sink; }

}  // namespace ScheduleOutput
