// The texts a job run builds from its counters and its job: the session
// number, the "From" of the Started line, the summary of the Completed line,
// the elapsed time, the throughput caption and the progress percentage.
#pragma once

#include "IDomainObject.h"
#include "String/MString.h"

#include <cstdint>
#include <string_view>

// ((tick + 19837821) mod 2^32) mod 90000000 + 10000000: always eight digits.
uint32_t SessionNumber(uint32_t tick);

// hh:mm:ss of elapsedMs + 500 ms, the seconds rounded to the nearest; a run
// of a day or more shows only the time part of its length.
Core::MString ElapsedText(uint32_t elapsedMs);

// What the Started line names as "From: ": the backup that the job's node
// "From" names, for a restore or verify from a backup; otherwise the job's
// first source below includeRoot ("Sources/include", may be null), the
// levels down to its first node valued "include" joined as the source
// iterator joins them and taken as a path ("file:///", "home", "ann" give
// /home/ann). Empty when there is none.
Core::MString StartedFrom(const NodeRef& from, const NodeRef& includeRoot);

// A failure's text without the chain of function codes in front of it
// ("78613236,46228652,55122799,Write failed: /t/a, No space left on device"
// gives "Write failed: /t/a, No space left on device"), trimmed.
Core::MString FailureText(std::string_view message);

// " [Copied: 1 206 KB  Files: 12  Time: 00:01:05]", or for a verify run
// " [Time: 00:01:05]".
Core::MString SummaryText(bool verifyRun, int64_t bytesRead, int filesDone, uint32_t elapsedMs);

// "<K> KB/s   <read> -> <written>   <seconds>secs   <files>files", K the
// kilobytes a second and seconds in the shortest decimal form.
Core::MString ThroughputCaption(int64_t bytesRead, int64_t bytesWritten, int filesDone, uint32_t elapsedMs);

// bytesRead of totalSize in percent when both are above 0, else filesDone of
// totalFiles when both are above 0, else -1.
int ProgressPercent(int64_t bytesRead, int64_t totalSize, int64_t filesDone, int64_t totalFiles);
