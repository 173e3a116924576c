// The schedule model: options, unique ids and the next-run rule of each type.
#include "Schedule.h"

#include "DayRules.h"
#include "ScheduleOutput.h"
#include "Schedule_Manager.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

using ScheduleOutput::WriteLine;

namespace {

// More days than any rule skips: a monthly list of the 31st waits at most 62.
constexpr int kLongestSkip = 400;

// Callers pass the present time and the start time: true means today's start has passed and the
// run must move on a day.
bool TimeOfDayLater(const SYSTEMTIME& a, const SYSTEMTIME& b) { return CompareSystemTimeTime(a, b, 1) > 0; }

// Moves next forward a day at a time until allowed(next); false when no day
// within the longest skip is allowed.
template <class Allowed>
bool SkipTo(SYSTEMTIME& next, Allowed allowed) {
    // The day passed in is tested first, so an allowed day is not moved. The bound ends the search
    // for a rule that no day meets.
    for (int i = 0; i < kLongestSkip; ++i) {
        if (allowed(next)) return true;
        next = SystemTimeAddDays(next, 1);
    }
    return false;
}

}  // namespace

// Shared by the schedules of all types. The constructor increments before it reads, so the first
// id is 1.
std::atomic<long> Schedule::m_UniqueCounter{0};

// The text is built from the number, so uniqueIdNumber_ must stay declared before uniqueIdText_.
// The two dates hold only until init_options, which replaces the whole list.
Schedule::Schedule() : uniqueIdNumber_(++m_UniqueCounter), uniqueIdText_(std::to_string(uniqueIdNumber_)) {
    m_Options.Append("begindate", "1900-01-01");
    m_Options.Append("enddate", "2100-12-31");
    WriteLine("Schedule::Schedule() [%s]\n", unique_id());
}

// The detached launcher thread works on this object, so destruction wakes it and waits until it
// has finished. Deleting a schedule on its own launcher thread would therefore wait for ever.
Schedule::~Schedule() { end_launcher(); }

const char* Schedule::unique_id() { return uniqueIdText_.c_str(); }

const char* Schedule::GetOption(const char* name) { return m_Options.GetValue(name); }

void Schedule::SetOption(const char* name, const char* value) {
    {
        // One lock spans removal and append, so no other thread finds the option missing in
        // between. The lock is recursive, which lets the calls inside take it again.
        std::lock_guard<std::recursive_mutex> guard(m_Options.Lock());
        if (OptionListItem* item = m_Options.Find(name)) item->Remove();
        m_Options.Append(name, value);
    }
    note_job_file();
}

void Schedule::init_options(const OptionList& options) {
    m_Options.Init(options);
    note_job_file();
}

// Outside the options' lock: the manager's index takes the list lock, which
// the status-file writer holds while it reads options.
void Schedule::note_job_file() {
    // A schedule without the option is reported to the manager under an empty path.
    const char* jobFile = m_Options.GetValue("jobfile");
    Schedule_Manager::instance()->job_file_changed(this, jobFile ? jobFile : "");
}

namespace {

// What the job runner records in a schedule after each run (its last run,
// its completion date and time): a record of the rule, not part of it, as
// the job-rules fingerprint has it. A run that rewrites them leaves the
// running schedule as it is.
bool IsRunRecord(const char* key) {
    // The second test matches the word anywhere in the key, in upper or lower case; the first
    // needs the whole key.
    return ::strcasecmp(key, "lastrun") == 0 || ::strcasestr(key, "completion") != nullptr;
}

}  // namespace

int Schedule::options_compare(const OptionList& options) { return m_Options.Equals(&options, IsRunRecord); }

// options_compare gives 0 for a match, hence the turn to 1. Schedules that differ only in their
// run records count as equal.
int Schedule::operator==(Schedule& other) { return options_compare(other.m_Options) == 0 ? 1 : 0; }

int Schedule::operator!=(Schedule& other) { return (*this == other) ? 0 : 1; }

SYSTEMTIME Schedule::first_schedule() { return option_time(ScheduleClock::Now(), "begindate"); }

SYSTEMTIME Schedule::last_schedule() { return option_time(ScheduleClock::Now(), "enddate"); }

SYSTEMTIME Schedule::option_time(const SYSTEMTIME& now, const char* dateOption) {
    return SystemTimeFromStringAt(now, GetOption(dateOption), GetOption("starttime"));
}

void Schedule::pre_launch(int& /*cancel*/) {}

void Schedule::post_launch(unsigned long /*result*/) {}

// Gives today's date with the start time, even when that time has already passed; moving on is
// left to the callers. next is written even when the result is false, so it must not be used then.
bool Schedule::start_time_today(const SYSTEMTIME& now, SYSTEMTIME& next) {
    const char* begin = GetOption("begindate");
    const char* end = GetOption("enddate");
    const char* start = GetOption("starttime");
    const SYSTEMTIME startTime = SystemTimeFromStringAt(now, nullptr, start);
    next = now;
    next.wHour = startTime.wHour;
    next.wMinute = startTime.wMinute;
    next.wSecond = startTime.wSecond;
    next.wMilliseconds = 0;
    // The date and time texts are checked before the times built from them.
    const bool valid = ScheduleTextIsValid(begin, '-') && ScheduleTextIsValid(end, '-') &&
                       ScheduleTextIsValid(start, ':') && SystemTimeIsValid(next) &&
                       SystemTimeIsValid(option_time(now, "begindate")) && SystemTimeIsValid(option_time(now, "enddate"));
    if (!valid)
        WriteLine("Schedule::next_schedule() [%s] Invalid date or time [%s] [%s] [%s]!\n", unique_id(),
                  begin ? begin : "", end ? end : "", start ? start : "");
    return valid;
}

// Finds the earliest day to consider: today, or the begin date if that is still to come. False
// means an option is invalid and there is no run.
bool Schedule::first_candidate(const SYSTEMTIME& now, SYSTEMTIME& next, bool& beginDateAhead) {
    if (!start_time_today(now, next)) return false;
    const SYSTEMTIME first = SystemTimeAddDays(option_time(now, "begindate"), 0);  // sets its day of the week
    beginDateAhead = CompareSystemTimeDate(next, first, 5) < 0;
    // With now at 10 March 15:00, start 09:00 and begin date 20 March, next is 20 March 09:00. The
    // flag then keeps callers from moving it to the 21st just because 09:00 is earlier than 15:00.
    if (beginDateAhead) next = first;
    return true;
}

int Schedule::window_check(const SYSTEMTIME& now, const SYSTEMTIME& next) {
    // A run pushed past the last day the calendar holds is no run either.
    if (!SystemTimeIsValid(next)) return -1;
    // The limit is the start time on the end date, so a run on the end date itself still counts
    // and one on the day after does not.
    return CompareSystemTime(next, option_time(now, "enddate"), 0, 1) > 0 ? -1 : 0;
}

// The plain rule does not look for a later day. A start time already past is turned down
// afterwards by schedule_time.
int Schedule::next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next) { return start_time_today(now, next) ? 0 : -1; }

void Schedule::schedule_list(const SYSTEMTIME& /*start*/, int /*count*/, char* out) { *out = '\0'; }

int DailySchedule::next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next) {
    bool ahead = false;
    if (!first_candidate(now, next, ahead)) return -1;
    const int weekdays = DayRules::LeadingInt(GetOption("weekdays"));
    const int weekends = DayRules::LeadingInt(GetOption("weekends"));
    // With neither kind of day switched on there is nothing to search for.
    if (weekdays == 0 && weekends == 0) return -1;
    // Must come before the search, because the day after today may itself be one the rule does not
    // allow.
    if (!ahead && TimeOfDayLater(now, next)) next = SystemTimeAddDays(next, 1);
    if (!SkipTo(next, [&](const SYSTEMTIME& day) { return DayRules::DailyAllows(weekdays, weekends, day.wDayOfWeek); }))
        return -1;
    return window_check(now, next);
}

void DailySchedule::schedule_list(const SYSTEMTIME& start, int count, char* out) {
    const int weekdays = DayRules::LeadingInt(GetOption("weekdays"));
    const int weekends = DayRules::LeadingInt(GetOption("weekends"));
    DayRules::FillMask(start, count, GetOption("begindate"), GetOption("enddate"), GetOption("starttime"),
                       [&](const SYSTEMTIME& day) { return DayRules::DailyAllows(weekdays, weekends, day.wDayOfWeek); },
                       out, false);
}

// Runs on the launcher thread after each launch, failed and cancelled ones included, and plans the
// next run. The new launcher is thus started before the present one has ended.
void DailySchedule::post_launch(unsigned long /*result*/) { activate(); }

int WeeklySchedule::next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next) {
    WriteLine("WeeklySchedule::next_schedule() [%s]\n", unique_id());
    bool ahead = false;
    if (!first_candidate(now, next, ahead)) return -1;
    const char* days = GetOption("daysoftheweek");
    if (days == nullptr) return -1;
    const std::string mask = DayRules::WeeklyMask(days);
    // An empty mask can match no day, so the search is spared.
    if (mask.find('1') == std::string::npos) return -1;
    // On a Monday at 10:00 with start 09:00 and only Monday set, this gives Tuesday, and the
    // search then goes six days further to next Monday 09:00.
    if (!ahead && TimeOfDayLater(now, next)) next = SystemTimeAddDays(next, 1);
    if (!SkipTo(next, [&](const SYSTEMTIME& day) { return mask[day.wDayOfWeek % 7] == '1'; })) return -1;
    return window_check(now, next);
}

void WeeklySchedule::schedule_list(const SYSTEMTIME& start, int count, char* out) {
    WriteLine("WeeklySchedule::schedule_list() [%s]\n", unique_id());
    // out needs room for count + 1 characters, and for one even when count is negative. Clearing
    // it first leaves an empty string if the days option is missing.
    std::memset(out, 0, static_cast<size_t>(count < 0 ? 0 : count) + 1);
    const char* days = GetOption("daysoftheweek");
    if (days == nullptr) return;
    const std::string mask = DayRules::WeeklyMask(days);
    DayRules::FillMask(start, count, GetOption("begindate"), GetOption("enddate"), GetOption("starttime"),
                       [&](const SYSTEMTIME& day) { return mask[day.wDayOfWeek % 7] == '1'; }, out, true);
}

void WeeklySchedule::post_launch(unsigned long /*result*/) {
    WriteLine("WeeklySchedule::post_launch() [%s]\n", unique_id());
    activate();
}

// Works as the weekly rule does, but the mask is indexed by the day of the month, so entry 1
// stands for the 1st.
int MonthlySchedule::next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next) {
    bool ahead = false;
    if (!first_candidate(now, next, ahead)) return -1;
    const char* days = GetOption("daysofthemonth");
    if (days == nullptr) return -1;
    const std::string mask = DayRules::MonthlyMask(days);
    if (mask.find('1') == std::string::npos) return -1;
    if (!ahead && TimeOfDayLater(now, next)) next = SystemTimeAddDays(next, 1);
    // With only the 31st set, a search from 1 April ends at 31 May, since April has no such day.
    if (!SkipTo(next, [&](const SYSTEMTIME& day) { return mask[day.wDay % 32] == '1'; })) return -1;
    return window_check(now, next);
}

void MonthlySchedule::schedule_list(const SYSTEMTIME& start, int count, char* out) {
    std::memset(out, 0, static_cast<size_t>(count < 0 ? 0 : count) + 1);
    const char* days = GetOption("daysofthemonth");
    if (days == nullptr) return;
    const std::string mask = DayRules::MonthlyMask(days);
    DayRules::FillMask(start, count, GetOption("begindate"), GetOption("enddate"), GetOption("starttime"),
                       [&](const SYSTEMTIME& day) { return mask[day.wDay % 32] == '1'; }, out, true);
}

void MonthlySchedule::post_launch(unsigned long /*result*/) { activate(); }

int NowSchedule::next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next) {
    // Once the run has been made there is no next one, which ends the activation started by
    // post_launch.
    if (done()) return -1;
    next = SystemTimeAddInterval(now, 2, 1);
    return 0;
}

void NowSchedule::schedule_list(const SYSTEMTIME& /*start*/, int count, char* out) {
    // A negative count would turn into a huge size in the memset.
    if (count < 0) count = 0;
    std::memset(out, '0', static_cast<size_t>(count));
    out[count] = '\0';
    if (count > 0 && done()) out[0] = '1';
}

void NowSchedule::post_launch(unsigned long /*result*/) {
    // Must be set before activate, which would otherwise plan another run at once, and so on
    // without end.
    done_ = true;
    activate();
}

// Does not activate again, so the request is used up after one launch. The job file is deleted
// whatever the result was.
void KillJobSchedule::post_launch(unsigned long /*result*/) {
    done_ = true;
    if (const char* jobFile = GetOption("jobfile")) ::unlink(jobFile);
}

// With -1 activate reports no more schedules and starts no launcher thread.
int NullSchedule::next_schedule(const SYSTEMTIME& /*now*/, SYSTEMTIME& /*next*/) { return -1; }

void NullSchedule::schedule_list(const SYSTEMTIME& /*start*/, int count, char* out) {
    if (count < 0) count = 0;
    std::memset(out, '0', static_cast<size_t>(count));
    out[count] = '\0';
}
