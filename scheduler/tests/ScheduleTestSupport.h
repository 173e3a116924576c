// Helpers of the schedule library's tests: the library's lines, a settable
// clock and calendar values written as text.
#pragma once

#include "ScheduleTime.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace SchedTest {

// Every line the library wrote since the last Clear (the test environment
// catches them from the start).
std::string Lines();
void ClearLines();
// Waits up to timeout for a line holding part; true when one came.
bool WaitForLine(const std::string& part, std::chrono::milliseconds timeout);
// How many lines hold part.
int CountLines(const std::string& part);

// "2026-12-15 09:00:00.500" (milliseconds optional) as calendar fields with
// the right day of the week.
SYSTEMTIME At(const std::string& text);
// "2026-12-15 09:00:00", the form the tests compare.
std::string Text(const SYSTEMTIME& time);

// While it lives, the library's clock reads now.
class FixedClock {
public:
    explicit FixedClock(const SYSTEMTIME& now);
    ~FixedClock();
    // Moves the clock, as a clock change or a wake from suspend does.
    void Set(const SYSTEMTIME& now);
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

// Node paths and values of a job ("Schedule/001/Type", "Daily").
using JobNodes = std::vector<std::pair<std::string, std::string>>;

// Saves a job of those nodes to path as the editor does (SaveJobFile).
void SaveJob(const std::string& path, const JobNodes& nodes);
// The nodes of a daily schedule id of the job file name, at starttime.
JobNodes DailySchedule(const std::string& id, const std::string& jobName, const std::string& starttime = "10:00:00");

}  // namespace SchedTest
