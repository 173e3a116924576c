// Activation, the launcher thread and the launches: the job's program through
// the service control library, or the end of the running job runner.
#include "Schedule.h"

#include "AccountName.h"
#include "FailedStart.h"
#include "ProcessList.h"
#include "ScheduleOutput.h"
#include "Schedule_Manager.h"
#include "WakeEvent.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

using ScheduleOutput::WriteLine;

namespace {

// The program a kill job ends, and how long it may take to stop on SIGTERM.
constexpr const char* kJobRunnerName = "cwjob";
constexpr uint32_t kKillGraceMs = 10000;
// The pause between the end of a wait and the launch.
constexpr auto kLaunchDelay = std::chrono::milliseconds(1024);
// Waits look at the clock again at least this often, so that a clock change
// or a suspend never fires a run early and a missed run fires on wake.
constexpr int64_t kLongestWaitMs = 60 * 1000;

using LaunchScheduleFunc = int (*)(char* commandLine, const char* account);
using JobEndedFunc = void (*)(int exitStatus, void* context);
using LaunchWatchedFunc = int (*)(char* commandLine, const char* account, JobEndedFunc ended, void* context);

// The job runner's exit status for a run that never began its job: a bad
// command line, a job file it cannot read.
constexpr int kStartUpError = 255;

std::string ErrorText(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

// What the end of one launched job is told with.
struct LaunchRecord {
    std::string uniqueId;
    std::string jobFile;
    uid_t owner = 0;
};

void JobEnded(int exitStatus, void* context) {
    const std::unique_ptr<LaunchRecord> record(static_cast<LaunchRecord*>(context));
    WriteLine("Schedule::execute_win32_schedule() [%s] Job [%s] ended with exit status %d\n", record->uniqueId.c_str(),
              record->jobFile.c_str(), exitStatus);
    if (exitStatus == kStartUpError)
        NoteFailedStart(record->jobFile, record->owner, "the job program ended with exit status 255 before the job began");
}

// Why the job file's owner may not have it run now: it is another's than
// when it was read, or its folder is not his. Empty text when it may run.
std::string LaunchRefusal(const std::string& jobFile, uid_t owner) {
    struct stat file {};
    struct stat folder {};
    const size_t slash = jobFile.rfind('/');
    if (::lstat(jobFile.c_str(), &file) != 0) return "the job file is gone";
    if (file.st_uid != owner) return "the job file now belongs to {" + AccountName(file.st_uid) + "}";
    if (slash != std::string::npos && ::stat(jobFile.substr(0, slash == 0 ? 1 : slash).c_str(), &folder) == 0 &&
        folder.st_uid != owner)
        return "its folder belongs to {" + AccountName(folder.st_uid) + "}";
    return "";
}

}  // namespace

int Schedule::activate() {
    const char* jobFile = GetOption("jobfile");
    WriteLine("Schedule::activate() [%s] %s\n", unique_id(), jobFile ? jobFile : "");
    const SYSTEMTIME now = ScheduleClock::Now();
    // The status file shows the planned runs; it is rewritten shortly after
    // this request, once for every activation in that time.
    Schedule_Manager::instance()->update_status_file();
    SYSTEMTIME next{};
    if (next_schedule(now, next) == -1) {
        WriteLine("Schedule::activate() [%s] No more schedules....\n", unique_id());
        return 2;
    }
    if (schedule_time(next) != 0) {
        WriteLine("Schedule::activate() [%s] Unable to schedule next interval!\n", unique_id());
        return -1;
    }
    WriteLine("Schedule::activate() [%s] %02d-%02d-%04d %02d:%02d:%02d\n", unique_id(), next.wDay, next.wMonth,
              next.wYear, next.wHour, next.wMinute, next.wSecond);
    return 0;
}

int Schedule::schedule_time(const SYSTEMTIME& next) {
    const SYSTEMTIME now = ScheduleClock::Now();
    const int64_t seconds = SystemTimeDiff(now, next, 2);
    if (seconds < 0) return -1;
    // The wait is the whole seconds from now: the launcher is due that long
    // after this moment, to the millisecond.
    SYSTEMTIME due = next;
    due.wMilliseconds = now.wMilliseconds;
    {
        std::lock_guard<std::mutex> guard(launcherLock_);
        if (terminating_) return -1;
        // The event exists before the thread does, so that destruction can
        // always wake the thread it waits for.
        auto wake = std::make_shared<WakeEvent>();
        try {
            std::thread(&Schedule::OnScheduleActivate, this, wake, due, seconds * 1000).detach();
        } catch (const std::system_error&) {
            return -1;
        }
        wake_ = std::move(wake);
        ++launchers_;
        planned_ = true;
        plannedRun_ = next;
    }
    WriteLine("Next Schedule in %d seconds...\n", static_cast<int>(std::min<int64_t>(seconds, INT32_MAX)));
    return 0;
}

bool Schedule::wait_for_run(WakeEvent& wake, const SYSTEMTIME& runTime, int64_t waitMs) {
    for (int64_t remainingMs = waitMs; !terminating_;) {
        if (remainingMs <= 0) return true;
        if (wake.WaitFor(std::chrono::milliseconds(std::min(remainingMs, kLongestWaitMs)))) return false;
        const SYSTEMTIME now = ScheduleClock::Now();
        remainingMs = SystemTimeDiff(now, runTime, 1) + runTime.wMilliseconds - now.wMilliseconds;
    }
    return false;
}

void Schedule::OnScheduleActivate(std::shared_ptr<WakeEvent> wake, SYSTEMTIME runTime, int64_t waitMs) {
    WriteLine("Schedule\\ScheduleLauncher() [%s]\n", unique_id());
    WriteLine("Schedule::OnScheduleActivate() [%s]\n", unique_id());
    if (wait_for_run(*wake, runTime, waitMs) && !wake->WaitFor(kLaunchDelay) && !terminating_) {
        {
            std::lock_guard<std::mutex> guard(launcherLock_);
            if (wake_ == wake) planned_ = false;
        }
        execute_schedule();
    }
    std::lock_guard<std::mutex> guard(launcherLock_);
    if (wake_ == wake) {
        wake_.reset();
        planned_ = false;
    }
    WriteLine("Schedule::OnScheduleActivate() [%s] - EXIT\n", unique_id());
    // The last touch of the schedule: destruction may go on once this is seen.
    --launchers_;
    launcherEnded_.notify_all();
}

bool Schedule::planned_run(SYSTEMTIME& next) {
    std::lock_guard<std::mutex> guard(launcherLock_);
    if (planned_) next = plannedRun_;
    return planned_;
}

void Schedule::end_launcher() {
    std::unique_lock<std::mutex> guard(launcherLock_);
    if (terminating_.exchange(true)) {
        launcherEnded_.wait(guard, [this] { return launchers_ == 0; });
        return;
    }
    WriteLine("Schedule::~Schedule() [%s]\n", unique_id());
    if (wake_) wake_->Set();
    launcherEnded_.wait(guard, [this] { return launchers_ == 0; });
}

void Schedule::release() {
    WriteLine("Schedule::release() [%s]\n", unique_id());
    Schedule_Manager::instance()->UnregisterSchedule(this);
    Schedule_Manager::instance()->release_schedule(this);
}

int Schedule::execute_schedule() {
    WriteLine("Schedule::execute_schedule() [%s]\n", unique_id());
    int cancel = 0;
    pre_launch(cancel);
    if (cancel == 0 && preLaunch_ != nullptr) preLaunch_(cancel, this);
    int result = 0;
    if (cancel != 0) {
        result = 1;
        WriteLine("Scheduler::execute_schedule() %s!\n", "Launch cancelled");
    } else if (const char* type = GetOption("type")) {
        result = ::strcasecmp(type, "killjob") == 0 ? execute_killer_schedule() : execute_win32_schedule();
        if (result != 0) WriteLine("Scheduler::execute_schedule() %s!\n", ErrorText(result).c_str());
    }
    post_launch(static_cast<unsigned long>(result));
    if (postLaunch_ != nullptr) postLaunch_(static_cast<unsigned long>(result), this);
    return 0;
}

int Schedule::execute_win32_schedule() {
    WriteLine("Schedule::execute_win32_schedule() [%s]\n", unique_id());
    Schedule_Manager* manager = Schedule_Manager::instance();
    const char* process = GetOption("process");
    std::string commandLine = std::string("\"") + (process ? process : manager->default_executable()) + "\"";
    if (const char* args = GetOption("args")) commandLine += std::string(" ") + args;
    // The job runs as the owner of its job file. A file may name an account
    // only to say so: naming anyone else would let one user run a job as
    // another.
    const std::string account = AccountName(owner());
    if (const char* named = GetOption("impersonate"); named != nullptr && *named != '\0' && account != named) {
        WriteLine("Schedule::execute_win32_schedule() [%s] refusing to launch as {%s}: the job file belongs to {%s}!\n",
                  unique_id(), named, account.c_str());
        return EPERM;
    }

    const std::string jobFile = GetOption("jobfile") ? GetOption("jobfile") : "";
    if (const std::string why = jobFile.empty() ? "" : LaunchRefusal(jobFile, owner()); !why.empty()) {
        WriteLine("Schedule::execute_win32_schedule() [%s] refusing to launch [%s] as {%s}: %s!\n", unique_id(),
                  jobFile.c_str(), account.c_str(), why.c_str());
        return EPERM;
    }

    const std::string library = manager->service_library();
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        struct stat info{};
        const int error = ::stat(library.c_str(), &info) != 0 ? errno : ELIBBAD;
        const char* text = ::dlerror();
        WriteLine("Scheduler::execute_win32_schedule() - LoadLibrary (libcwsvcctl.so) failed - %s!\n",
                  text ? text : ErrorText(error).c_str());
        return error;
    }
    // The library that tells the end of each job is used where it is there.
    auto watched = reinterpret_cast<LaunchWatchedFunc>(::dlsym(handle, "launch_schedule_watched"));
    auto launch = reinterpret_cast<LaunchScheduleFunc>(::dlsym(handle, "launch_schedule"));
    if (launch == nullptr && watched == nullptr) {
        ::dlclose(handle);
        return ENOSYS;
    }
    WriteLine("Schedule::execute_win32_schedule() [%s] Launching <%s> as {%s}\n", unique_id(), commandLine.c_str(),
              account.c_str());
    int result = 0;
    if (watched != nullptr) {
        auto record = std::make_unique<LaunchRecord>(LaunchRecord{unique_id(), jobFile, owner()});
        result = watched(commandLine.data(), account.c_str(), JobEnded, record.get());
        if (result == 0) record.release();  // JobEnded owns it now
    } else {
        result = launch(commandLine.data(), account.c_str());
    }
    ::dlclose(handle);
    if (result != 0) NoteFailedStart(jobFile, owner(), ErrorText(result));
    return result;
}

int Schedule::execute_killer_schedule() {
    WriteLine("Schedule::execute_killer_schedule() [%s]\n", unique_id());
    // A user's kill request ends only his own job runner; root's ends any.
    Process::Entry runner;
    if (!Process::FindFirst(kJobRunnerName, owner() == 0 ? Process::kAnyUser : owner(), runner)) return 0;
    return Process::End(runner, kKillGraceMs);
}
