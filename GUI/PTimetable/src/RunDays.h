// Which days a schedule rule runs on, as the scheduler will run it: the day
// masks of "libschedcore.so" in the program folder (loaded by absolute path
// on first need and kept loaded), cached for 50 days from the first day asked
// for, so that a month's painting of 42 days takes at most two calls.
//
// A rule whose preview cannot be made (the library or one of its functions
// is missing, the rule lacks a value) shows no run day; the failure is
// written to the error log once per cause, under 37662815, and the preview is
// tried again after Forget, which the page calls when the rule, its values or
// the job change.
//
// Main thread only.
#pragma once

#include "JobNode.h"
#include "ScheduleDays.h"

#include <QDate>

#include <set>
#include <string>

namespace Timetable {

class RunDays {
public:
    // The library at libraryPath; empty: "libschedcore.so" in the program folder.
    explicit RunDays(std::string libraryPath = {});

    // Whether rule runs on day; false for "Never" and after a failure.
    bool IsRunDay(const QDate& day, const JobNodeRef& rule);

    // Empties the cache and lets a failed preview be tried again.
    void Forget();

    // How often the library was asked for a mask, for those who watch the cost.
    int LibraryCalls() const { return libraryCalls_; }

private:
    void LoadLibrary();
    bool Test(const QDate& day, const JobNodeRef& rule);
    void Fill(const QDate& day, const JobNodeRef& rule);

    std::string libraryPath_;
    DailyScheduleListFunc daily_ = nullptr;
    WeeklyScheduleListFunc weekly_ = nullptr;
    MonthlyScheduleListFunc monthly_ = nullptr;

    std::string mask_;  // "1" or "0" per day from first_
    QDate first_;
    int ruleId_ = 0;  // the rule the mask belongs to
    bool failed_ = false;
    std::set<std::string> loggedCauses_;
    int libraryCalls_ = 0;
};

}  // namespace Timetable
