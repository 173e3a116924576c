// The calendar day masks of the schedule page: which of count days, from a
// given day on, a daily, weekly or monthly schedule with the given settings
// runs on, by the same rules as the scheduler service. Plain C functions that
// the page looks up by name in "libschedcore.so" (loaded by absolute path).
//
// Each writes count characters "1" or "0" and a terminating zero into out
// (room for count + 1 bytes) and returns 0. first is the day the mask starts
// at; its time of day says from when that day counts as passed. The texts are
// those of the job file: dates "Y-M-D", the start time "h:m:s", weekdays and
// weekends integers, day lists as "DaysOfTheWeek" (digits 0-6, 0 = Sunday)
// and "DaysOfTheMonth" (numbers 1-31 between commas). Dates or a time that
// are no valid calendar values give a mask of "0" only.
#pragma once

#include "Platform/WinTime.h"

extern "C" {

int daily_schedule_list(Core::SYSTEMTIME first, int count, const char* weekdays, const char* weekends,
                        const char* begindate, const char* enddate, const char* starttime, char* out);
int weekly_schedule_list(Core::SYSTEMTIME first, int count, const char* begindate, const char* enddate,
                         const char* starttime, const char* daysoftheweek, char* out);
int monthly_schedule_list(Core::SYSTEMTIME first, int count, const char* begindate, const char* enddate,
                          const char* starttime, const char* daysofthemonth, char* out);

}  // extern "C"

// The types to look the functions up with dlsym.
using DailyScheduleListFunc = decltype(&daily_schedule_list);
using WeeklyScheduleListFunc = decltype(&weekly_schedule_list);
using MonthlyScheduleListFunc = decltype(&monthly_schedule_list);
