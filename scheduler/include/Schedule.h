// A schedule: the options read from one child of a job file's "Schedule"
// node, and the rule (by type) that computes its next run from them.
//
// Schedules are made by Schedule_Manager::create_schedule, which registers
// them, and destroyed only through release(). Once activated, a schedule has
// one launcher thread at a time that waits for the next run, launches the job
// and activates the schedule again for the run after. Options are set once,
// before activation, and not changed while a launcher runs.
//
// Every operation writes its diagnostic lines to standard output, one write
// per line.
#pragma once

#include "OptionList.h"
#include "ScheduleTime.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

class WakeEvent;

class Schedule {
public:
    using PreLaunchCallback = void (*)(int& cancel, Schedule* schedule);
    using PostLaunchCallback = void (*)(unsigned long result, Schedule* schedule);

    // Sets begindate "1900-01-01" and enddate "2100-12-31". The manager
    // registers the schedule once it is made (create_schedule).
    Schedule();
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;
    // Runs end_launcher: a waiting launcher ends without a run, a launch in
    // progress finishes first.
    virtual ~Schedule();

    // Computes the next run and starts a launcher for it: 0 when a run is
    // scheduled, 2 when there is none, -1 when the launcher cannot be set up.
    virtual int activate();
    // 0 with next set to the run following now, or -1 when there is none.
    virtual int next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next);
    // Writes a day mask of count days from start into out ("1" for a day
    // with a run); see the classes for the exact length.
    virtual void schedule_list(const SYSTEMTIME& start, int count, char* out);
    // 1 when both option lists are equal by OptionList::Equals (this one's
    // items looked up in the other's), else 0.
    virtual int operator==(Schedule& other);
    virtual int operator!=(Schedule& other);
    // Called before each launch; a non-zero cancel stops it.
    virtual void pre_launch(int& cancel);
    // Called after each launch with its result.
    virtual void post_launch(unsigned long result);

    // The process-wide unique id of the schedule, "1", "2", ..., taken from
    // m_UniqueCounter when the schedule is made.
    const char* unique_id();

    // The option's text, or null.
    const char* GetOption(const char* name);
    // Replaces the first option of that name.
    void SetOption(const char* name, const char* value);
    void init_options(const OptionList& options);
    // 0 when the schedule's options are equal to options, else 1. The run
    // records (last run, completion date and time) are not compared.
    int options_compare(const OptionList& options);

    // The number behind unique_id: schedules made later have larger ones.
    long unique_number() const { return uniqueIdNumber_; }

    // The user whose job file the schedule was read from; launches run as him.
    uid_t owner() const { return owner_; }
    void set_owner(uid_t owner) { owner_ = owner; }

    // begindate and enddate at starttime.
    SYSTEMTIME first_schedule();
    SYSTEMTIME last_schedule();

    void OnPreLaunch(PreLaunchCallback callback) { preLaunch_ = callback; }
    void OnPostLaunch(PostLaunchCallback callback) { postLaunch_ = callback; }

    // Starts a launcher thread that waits until next: 0, or -1 when next has
    // passed or no thread can be made.
    int schedule_time(const SYSTEMTIME& next);
    // The run the launcher waits for; false while none is planned (before
    // activation, while launching, with no further run).
    bool planned_run(SYSTEMTIME& next);
    // Unregisters the schedule and destroys it.
    void release();
    // The first half of destruction, run before the schedule's own class is
    // torn down (a launch calls its virtual functions): marks it terminating,
    // wakes a waiting launcher and waits until no launcher thread runs. Later
    // calls return at once.
    void end_launcher();

    // The launch: pre-launch, then the kill job or the job's program, then
    // post-launch. 0 always.
    int execute_schedule();
    // 0 or the errno of the failing step.
    int execute_win32_schedule();
    int execute_killer_schedule();

    static std::atomic<long> m_UniqueCounter;

protected:
    // The base rule: now with the start time's hour, minute and second.
    // False, after a line, when the schedule's date or time texts are no
    // valid calendar values.
    bool start_time_today(const SYSTEMTIME& now, SYSTEMTIME& next);
    // The first day the rules look at: today at the start time, or the begin
    // date when it lies ahead. beginDateAhead tells which.
    bool first_candidate(const SYSTEMTIME& now, SYSTEMTIME& next, bool& beginDateAhead);
    // -1 when next lies after the last run (the end date is inclusive), else 0.
    int window_check(const SYSTEMTIME& now, const SYSTEMTIME& next);
    // begindate or enddate at starttime, over now.
    SYSTEMTIME option_time(const SYSTEMTIME& now, const char* dateOption);

    OptionList m_Options;

private:
    // The launcher thread's body: waits for the run, launches, ends.
    void OnScheduleActivate(std::shared_ptr<WakeEvent> wake, SYSTEMTIME runTime, int64_t waitMs);
    // Waits waitMs, the wait computed at activation, and then until runTime
    // by the local clock, which is looked at again at least once a minute;
    // false when woken for destruction.
    bool wait_for_run(WakeEvent& wake, const SYSTEMTIME& runTime, int64_t waitMs);

    PreLaunchCallback preLaunch_ = nullptr;
    PostLaunchCallback postLaunch_ = nullptr;
    long uniqueIdNumber_;
    std::string uniqueIdText_;
    uid_t owner_ = 0;
    friend class Schedule_Manager;
    std::string jobFile_;  // changed by the manager under its list lock
    // Keeps jobFile_ and the manager's index in step with the options.
    void note_job_file();

    // Launcher state, under launcherLock_.
    std::mutex launcherLock_;
    std::condition_variable launcherEnded_;
    int launchers_ = 0;                 // threads started and not yet ended
    std::shared_ptr<WakeEvent> wake_;   // the current launcher's event
    bool planned_ = false;              // a launcher waits for plannedRun_
    SYSTEMTIME plannedRun_{};
    std::atomic<bool> terminating_{false};
};

// Runs every day the weekdays and weekends options allow.
class DailySchedule : public Schedule {
public:
    int next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next) override;
    void schedule_list(const SYSTEMTIME& start, int count, char* out) override;
    void post_launch(unsigned long result) override;
};

// Runs on the days of the week that daysoftheweek names.
class WeeklySchedule : public Schedule {
public:
    int next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next) override;
    void schedule_list(const SYSTEMTIME& start, int count, char* out) override;
    void post_launch(unsigned long result) override;
};

// Runs on the days of the month that daysofthemonth names.
class MonthlySchedule : public Schedule {
public:
    int next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next) override;
    void schedule_list(const SYSTEMTIME& start, int count, char* out) override;
    void post_launch(unsigned long result) override;
};

// Runs once, a second after activation, unless it has run: after its launch,
// or when its job file records a completion date.
class NowSchedule : public Schedule {
public:
    int next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next) override;
    void schedule_list(const SYSTEMTIME& start, int count, char* out) override;
    void post_launch(unsigned long result) override;

protected:
    bool done() { return done_ || !std::string(GetOption("completiondate") ? GetOption("completiondate") : "").empty(); }
    std::atomic<bool> done_{false};
};

// Runs once like NowSchedule, ending the running job runner, and then
// deletes its job file.
class KillJobSchedule : public NowSchedule {
public:
    void post_launch(unsigned long result) override;
};

// A type word that names no rule: never runs.
class NullSchedule : public Schedule {
public:
    int next_schedule(const SYSTEMTIME& now, SYSTEMTIME& next) override;
    void schedule_list(const SYSTEMTIME& start, int count, char* out) override;
};
