// The texts a job run builds from its counters: the session number, the
// summary of the Completed line, the elapsed time, the throughput caption and
// the progress percentage.
#pragma once

#include "String/MString.h"

#include <cstdint>

// ((tick + 19837821) mod 2^32) mod 90000000 + 10000000: always eight digits.
uint32_t SessionNumber(uint32_t tick);

// hh:mm:ss of elapsedMs + 500 ms, the seconds rounded to the nearest; a run
// of a day or more shows only the time part of its length.
Core::MString ElapsedText(uint32_t elapsedMs);

// " [Copied: 1 206 KB  Files: 12  Time: 00:01:05]", or for a verify run
// " [Time: 00:01:05]".
Core::MString SummaryText(bool verifyRun, int64_t bytesRead, int filesDone, uint32_t elapsedMs);

// "<K> KB/s   <read> -> <written>   <seconds>secs   <files>files", K the
// kilobytes a second and seconds in the shortest decimal form.
Core::MString ThroughputCaption(int64_t bytesRead, int64_t bytesWritten, int filesDone, uint32_t elapsedMs);

// bytesRead of totalSize in percent when both are above 0, else filesDone of
// totalFiles when both are above 0, else -1.
int ProgressPercent(int64_t bytesRead, int64_t totalSize, int64_t filesDone, int64_t totalFiles);
