// Where the schedule library's diagnostic lines go: standard output, each
// line in one write so that lines of different threads never mix.
#pragma once

#include <cstddef>

namespace ScheduleOutput {

// Formats one line (the format holds its line feed) and writes it.
void WriteLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends the lines to sink instead (tests); null restores standard output.
using Sink = void (*)(const char* text, size_t length);
void SetSink(Sink sink);

}  // namespace ScheduleOutput
