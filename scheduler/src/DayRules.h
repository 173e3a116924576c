// The day rules that the next-run computation and the day masks share.
#pragma once

#include "ScheduleTime.h"

#include <functional>
#include <string>

namespace DayRules {

// The leading decimal digits of text as a number; 0 for null or no digits.
int LeadingInt(const char* text);

// Seven characters, index 0 = Sunday: "1" for each digit 0-6 in text.
std::string WeeklyMask(const char* text);
// 32 characters indexed by day of the month: "1" for each comma-separated
// number 1-31 in text.
std::string MonthlyMask(const char* text);

// Whether the daily rule lets a run fall on a day of the week (0 = Sunday).
bool DailyAllows(int weekdays, int weekends, int dayOfWeek);

// Fills out with count characters from start on, "1" where runs(day) allows
// a run within begindate to enddate at starttime, and a terminating zero when
// terminate is set. Invalid texts give "0" only.
void FillMask(const SYSTEMTIME& start, int count, const char* begindate, const char* enddate,
              const char* starttime, const std::function<bool(const SYSTEMTIME&)>& runs, char* out,
              bool terminate);

}  // namespace DayRules
