// What the status page shows of one status file of a running job: the
// engine's "name=value" record turned into the labels and the gauge.
#pragma once

#include "String/StringList.h"

#include <cstdint>
#include <string>

namespace JobStatus {

struct RunDisplay {
    bool fresh = false;  // written after the page was loaded (or an early tick)
    std::string task;
    std::string file;  // at most 40 characters
    std::string filesRead;
    std::string bytesRead;
    std::string bytesWritten;
    std::string bytesPerSecond;
    std::string filesPerSecond;
    std::string timePassed;
    std::string timeLeft;  // "N/A" while the run has read past its estimate
    int progress = 0;      // the run's share: 0 to 99 while it goes on, 100 at "Done"
    bool split = false;
    bool finished = false;  // "Done" or "Failed"
};

// Reads the entries of a status file. now and loadTick are tick counts in
// milliseconds, jobSize the byte count of the job (0 when unknown).
RunDisplay ReadStatus(const Core::StringList& record, uint32_t now, uint32_t loadTick, int64_t jobSize);

// Milliseconds as "hh:nn:ss", the hours going past 24; "00:00:00" for less
// than nothing.
std::string ClockText(int64_t milliseconds);

// A file name of more than 40 characters as its first 18, "..." and its last 19.
std::string ShortFileName(const std::string& name);

}  // namespace JobStatus
