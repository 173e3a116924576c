/*
 * Turns the texts of a schedule into strings of '0' and '1', one character per day counted from a
 * start day. The three exported functions differ only in the rule they pass: each parses its own
 * settings once, then hands FillMask a test to call for days within the date window. They keep no
 * state between calls and return 0 even when invalid texts leave the mask without a '1'.
 */
#include "DayRules.h"

#include "ScheduleDays.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace DayRules {

int LeadingInt(const char* text) {
    if (text == nullptr) return 0;
    long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        // Stopping here keeps value at 10000009 or less, so neither the multiplication nor the
        // cast to int can overflow.
        if (value > 1000000) break;  // any such number counts as non-zero
    }
    return static_cast<int>(value);
}

std::string WeeklyMask(const char* text) {
    std::string mask(7, '0');
    // Each character counts by itself, so separators are optional: "135" and "1,3,5" both give
    // "0101010".
    for (; text != nullptr && *text != '\0'; ++text)
        if (*text >= '0' && *text <= '6') mask[static_cast<size_t>(*text - '0')] = '1';
    return mask;
}

std::string MonthlyMask(const char* text) {
    std::string mask(32, '0');
    if (text == nullptr) return mask;
    const std::string list(text);
    size_t start = 0;
    // The last piece ends at list.size(), which puts start one past it and ends the loop: "1,15"
    // has size 4 and yields "1", then "15", then start 5. An empty piece reads as 0 and marks
    // nothing.
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string piece = list.substr(start, comma - start);
        const long day = std::strtol(piece.c_str(), nullptr, 10);
        if (day >= 1 && day <= 31) mask[static_cast<size_t>(day)] = '1';
        start = comma + 1;
    }
    return mask;
}

bool DailyAllows(int weekdays, int weekends, int dayOfWeek) {
    const bool weekend = dayOfWeek == 0 || dayOfWeek == 6;
    return weekend ? weekends != 0 : weekdays != 0;
}

void FillMask(const SYSTEMTIME& start, int count, const char* begindate, const char* enddate,
              const char* starttime, const std::function<bool(const SYSTEMTIME&)>& runs, char* out,
              bool terminate) {
    if (count < 0) count = 0;
    std::memset(out, '0', static_cast<size_t>(count));
    // With terminate set, out must hold count + 1 characters; a negative count writes just the
    // terminator.
    if (terminate) out[count] = '\0';
    if (!ScheduleTextIsValid(begindate, '-') || !ScheduleTextIsValid(enddate, '-') ||
        !ScheduleTextIsValid(starttime, ':'))
        return;
    const SYSTEMTIME first = SystemTimeFromString(begindate, starttime);
    const SYSTEMTIME last = SystemTimeFromString(enddate, starttime);
    const SYSTEMTIME startTime = SystemTimeFromString(nullptr, starttime);
    SYSTEMTIME run = start;
    // Only the time of day is replaced: the date and wDayOfWeek stay the caller's, so the first
    // day's rule depends on start carrying the right weekday.
    run.wHour = startTime.wHour;
    run.wMinute = startTime.wMinute;
    run.wSecond = startTime.wSecond;
    run.wMilliseconds = 0;
    if (!SystemTimeIsValid(first) || !SystemTimeIsValid(last) || !SystemTimeIsValid(run)) return;
    int position = 0;
    // With start at 10:00 and the run at 09:00, that day's run has passed: index 0 keeps its '0'
    // and the loop begins with the next day at index 1.
    if (CompareSystemTimeTime(start, run, 1) > 0) {
        position = 1;
        run = SystemTimeAddDays(run, 1);
    }
    for (; position < count; ++position) {
        const bool inWindow = CompareSystemTime(run, first, 0, 1) >= 0 && CompareSystemTime(run, last, 0, 1) <= 0;
        if (inWindow && runs(run)) out[position] = '1';
        run = SystemTimeAddDays(run, 1);
    }
}

}  // namespace DayRules

extern "C" {

int daily_schedule_list(Core::SYSTEMTIME first, int count, const char* weekdays, const char* weekends,
                        const char* begindate, const char* enddate, const char* starttime, char* out) {
    const int onWeekdays = DayRules::LeadingInt(weekdays);
    const int onWeekends = DayRules::LeadingInt(weekends);
    DayRules::FillMask(first, count, begindate, enddate, starttime,
                       [&](const SYSTEMTIME& day) { return DayRules::DailyAllows(onWeekdays, onWeekends, day.wDayOfWeek); },
                       out, true);
    return 0;
}

int weekly_schedule_list(Core::SYSTEMTIME first, int count, const char* begindate, const char* enddate,
                         const char* starttime, const char* daysoftheweek, char* out) {
    const std::string mask = DayRules::WeeklyMask(daysoftheweek);
    DayRules::FillMask(first, count, begindate, enddate, starttime,
                       [&](const SYSTEMTIME& day) { return mask[day.wDayOfWeek % 7] == '1'; }, out, true);
    return 0;
}

int monthly_schedule_list(Core::SYSTEMTIME first, int count, const char* begindate, const char* enddate,
                          const char* starttime, const char* daysofthemonth, char* out) {
    const std::string mask = DayRules::MonthlyMask(daysofthemonth);
    DayRules::FillMask(first, count, begindate, enddate, starttime,
                       [&](const SYSTEMTIME& day) { return mask[day.wDay % 32] == '1'; }, out, true);
    return 0;
}

}  // extern "C"
