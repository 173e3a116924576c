// The manager: settings, the schedule list, creating and releasing
// schedules, and the status file of next runs.
#include "Schedule_Manager.h"

#include "Platform/FileIO.h"
#include "Platform/System.h"
#include "ScheduleOutput.h"

#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>

using ScheduleOutput::WriteLine;

namespace {

// Requests for the status file within this time are written once.
constexpr auto kStatusCoalescing = std::chrono::milliseconds(50);
// The longest type word that names a rule.
constexpr size_t kLongestTypeWord = 15;

// This strerror_r returns the text's address, which may lie outside buffer, so the returned
// pointer is used and copied into the string.
std::string ErrorText(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace

Schedule_Manager* Schedule_Manager::instance() {
    // Built on the first call and destroyed at program exit, when the destructor runs shutdown.
    static Schedule_Manager manager;
    return &manager;
}

Schedule_Manager::Schedule_Manager() { WriteLine("ScheduleManager::ScheduleManager()\n"); }

Schedule_Manager::~Schedule_Manager() {
    WriteLine("ScheduleManager::~ScheduleManager()\n");
    shutdown();
}

void Schedule_Manager::default_executable(const char* path) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    // Null clears the setting, and longer paths are cut to 1023 characters.
    defaultExecutable_ = std::string(path ? path : "").substr(0, 1023);
}

const char* Schedule_Manager::default_executable() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return defaultExecutable_.c_str();
}

void Schedule_Manager::status_file(const char* path) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    statusFile_ = std::string(path ? path : "").substr(0, 1023);
}

const char* Schedule_Manager::status_file() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return statusFile_.c_str();
}

void Schedule_Manager::monitor_path(const char* path) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    monitorPath_ = std::string(path ? path : "").substr(0, 1023);
}

const char* Schedule_Manager::monitor_path() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return monitorPath_.c_str();
}

void Schedule_Manager::folder_source(FolderSource source) {
    // wanted_folders copies the source under the same lock, so it can be replaced while an earlier
    // one is still being called.
    std::lock_guard<std::mutex> guard(settingsLock_);
    folderSource_ = std::move(source);
}

bool Schedule_Manager::folder_of(const std::string& jobFile, WatchedFolder& folder) {
    // Searches the list that the last wanted_folders call stored, so nothing matches before the
    // first one. The parent must equal a stored path exactly, and folder is untouched when the
    // answer is false.
    std::lock_guard<std::mutex> guard(settingsLock_);
    const size_t slash = jobFile.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string parent = jobFile.substr(0, slash);
    for (const WatchedFolder& watched : watchedFolders_) {
        if (watched.path != parent) continue;
        folder = watched;
        return true;
    }
    return false;
}

std::vector<WatchedFolder> Schedule_Manager::wanted_folders() {
    FolderSource source;
    WatchedFolder own;
    {
        // The source is copied and called after the lock is released. settingsLock_ is not
        // recursive, so a source that asked this manager for a setting would otherwise block
        // itself.
        std::lock_guard<std::mutex> guard(settingsLock_);
        source = folderSource_;
        own.path = monitorPath_;
        own.owner = ::geteuid();
    }
    const auto trimmed = [](std::string& path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
    };
    // "/jobs//" becomes "/jobs", so that spellings of one folder compare equal, while "/" stays.
    trimmed(own.path);
    // Also an empty one: its failed watch is the line that tells of it.
    std::vector<WatchedFolder> wanted{own};
    if (source) {
        for (WatchedFolder& folder : source()) {
            trimmed(folder.path);
            // Each path appears once. An entry already present gives way to a later one only while
            // it has no log folder, and the replacement keeps its place in the list.
            auto same = std::find_if(wanted.begin(), wanted.end(), [&](const WatchedFolder& w) { return w.path == folder.path; });
            if (same == wanted.end()) wanted.push_back(std::move(folder));
            else if (same->logFolder.empty()) *same = std::move(folder);
        }
    }
    std::lock_guard<std::mutex> guard(settingsLock_);
    // Remembered for folder_of, which sees the same folders the caller is given.
    watchedFolders_ = wanted;
    return wanted;
}

void Schedule_Manager::service_library(const char* path) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    serviceLibrary_ = path ? path : "";
}

const char* Schedule_Manager::service_library() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    // The default is worked out on the first request and kept. Setting an empty path brings it
    // back on the next one.
    if (serviceLibrary_.empty()) serviceLibrary_ = Core::Platform::ExecutableFolder() + "libcwsvcctl.so";
    return serviceLibrary_.c_str();
}

int Schedule_Manager::activate() {
    // The thread stays joinable until shutdown joins it, so a repeated call starts nothing and
    // reports success.
    if (watcher_.joinable()) return 0;
    // shutdown leaves this flag set, so it is cleared before a new monitor starts.
    shutdown_ = false;
    // A descriptor still open is used again. It is nonblocking, so the write in shutdown cannot
    // hang.
    if (wakeDescriptor_ < 0) wakeDescriptor_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeDescriptor_ < 0) return -1;
    try {
        watcher_ = std::thread(&Schedule_Manager::FileMonitorThread, this);
    } catch (const std::system_error&) {
        return -1;
    }
    return 0;
}

void Schedule_Manager::run() {
    WriteLine("ScheduleManager::run()\n");
    shutdown_ = false;
    if (wakeDescriptor_ < 0) wakeDescriptor_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Runs the monitor on the calling thread and returns when it ends. watcher_ stays empty, so
    // shutdown cannot join this one and polls watcherRunning_ instead.
    FileMonitorThread();
}

void Schedule_Manager::shutdown() {
    WriteLine("ScheduleManager::shutdown()\n");
    // Set before the wake-up below, so that a monitor woken by it finds the flag.
    shutdown_ = true;
    if (wakeDescriptor_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wakeDescriptor_, &one, sizeof one);
    }
    // A thread cannot join itself, so the join is skipped when the monitor thread calls shutdown.
    if (watcher_.joinable() && watcher_.get_id() != std::this_thread::get_id()) watcher_.join();
    // Waits at most 10 times 50 ms, half a second, for a monitor that was not joined.
    for (int i = 0; i < 10 && watcherRunning_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop walks a copy, so entries can leave the list meanwhile. Each schedule is
    // unregistered before it is deleted, so no lookup can return a dead pointer.
    for (Schedule* schedule : schedules_of("")) {
        UnregisterSchedule(schedule);
        release_schedule(schedule);
    }
    {
        std::lock_guard<std::mutex> guard(statusLock_);
        // The writer stops after the releases because each of them requests the status file. It
        // still serves a pending request before it ends.
        statusWriterStop_ = true;
        statusWanted_.notify_all();
    }
    if (statusWriter_.joinable()) statusWriter_.join();
    // Reset after the join, so that a later request can start a new writer.
    statusWriterStop_ = false;
    // Closed only when no monitor is running that could still use it. Otherwise it stays open for
    // the next activate or run.
    if (wakeDescriptor_ >= 0 && !watcherRunning_) {
        ::close(wakeDescriptor_);
        wakeDescriptor_ = -1;
    }
}

// Never returns null: a null or unknown type yields a NullSchedule. Only ASCII letters are
// lowered, whatever the locale.
Schedule* Schedule_Manager::create_schedule(const char* type) {
    std::string word(type ? type : "");
    for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    Schedule* schedule = nullptr;
    if (word.size() <= kLongestTypeWord) {
        if (word == "daily") schedule = new DailySchedule;
        else if (word == "weekly") schedule = new WeeklySchedule;
        else if (word == "now") schedule = new NowSchedule;
        else if (word == "monthly") schedule = new MonthlySchedule;
        else if (word == "killjob") schedule = new KillJobSchedule;
    }
    if (schedule == nullptr) schedule = new NullSchedule;
    // The lowered word is stored even when no rule matched it, and before registering, so other
    // threads find the schedule with its type set.
    schedule->SetOption("type", word.c_str());
    RegisterSchedule(schedule);
    return schedule;
}

namespace {

// Takes schedule out of the index entries of path; true when it was there.
bool Unindex(std::unordered_multimap<std::string, Schedule*>& index, const std::string& path, Schedule* schedule) {
    // Several schedules may share a job file, so the entry is found by pointer, as erasing by path
    // would drop them all. The caller holds the list lock.
    auto [begin, end] = index.equal_range(path);
    for (auto entry = begin; entry != end; ++entry) {
        if (entry->second == schedule) {
            index.erase(entry);
            return true;
        }
    }
    return false;
}

}  // namespace

void Schedule_Manager::RegisterSchedule(Schedule* schedule) {
    // The list and the index change under one lock, so that no reader sees a schedule in only one
    // of them.
    std::lock_guard<std::recursive_mutex> guard(schedules_.Lock());
    schedules_.Append(schedule->unique_id(), schedule);
    byJobFile_.emplace(schedule->jobFile_, schedule);
}

void Schedule_Manager::UnregisterSchedule(Schedule* schedule) {
    std::lock_guard<std::recursive_mutex> guard(schedules_.Lock());
    // Absence from the index means the schedule is not registered, which makes a second call
    // harmless.
    if (!Unindex(byJobFile_, schedule->jobFile_, schedule)) return;
    for (ScheduleListItem* item = schedules_.First(); item != nullptr; item = item->Next()) {
        if (item->Item() == schedule) {
            item->Remove();
            return;
        }
    }
}

void Schedule_Manager::job_file_changed(Schedule* schedule, const std::string& jobFile) {
    // jobFile_ is also the index key, so a registered schedule's path has to change here. Assigned
    // directly, it would leave an entry that Unindex no longer finds.
    std::lock_guard<std::recursive_mutex> guard(schedules_.Lock());
    if (schedule->jobFile_ == jobFile) return;
    const bool registered = Unindex(byJobFile_, schedule->jobFile_, schedule);
    schedule->jobFile_ = jobFile;
    // Only a schedule that was indexed goes back in, so a path change after UnregisterSchedule
    // does not bring it back.
    if (registered) byJobFile_.emplace(jobFile, schedule);
}

// Expects the schedule to be unregistered already, since the list and index would otherwise keep a
// pointer to a deleted object.
void Schedule_Manager::release_schedule(Schedule* schedule) {
    // Outside the list lock: ending the launcher waits for a launch, which
    // may itself be asking for the status file.
    schedule->end_launcher();
    delete schedule;
    update_status_file();
}

std::vector<Schedule*> Schedule_Manager::schedules_of(const std::string& path) {
    std::vector<Schedule*> found;
    std::lock_guard<std::recursive_mutex> guard(schedules_.Lock());
    // An empty path asks for all schedules, as shutdown does. The result holds plain pointers, and
    // the list lock is released on return.
    if (path.empty()) {
        for (ScheduleListItem* item = schedules_.First(); item != nullptr; item = item->Next()) found.push_back(item->Item());
        return found;
    }
    auto [begin, end] = byJobFile_.equal_range(path);
    for (auto entry = begin; entry != end; ++entry) found.push_back(entry->second);
    // List order is the order of creation.
    std::sort(found.begin(), found.end(), [](Schedule* a, Schedule* b) { return a->unique_number() < b->unique_number(); });
    return found;
}

void Schedule_Manager::update_status_file() {
    std::lock_guard<std::mutex> guard(statusLock_);
    // A request while one is pending joins it, without waking the writer.
    if (statusPending_) return;
    statusPending_ = true;
    // The writer is started by the first request, and again by the first one after a shutdown.
    // While a shutdown is stopping it, no new one is made.
    if (!statusWriter_.joinable() && !statusWriterStop_) {
        try {
            statusWriter_ = std::thread(&Schedule_Manager::StatusWriterThread, this);
        } catch (const std::system_error&) {
            // No thread: the next request tries again.
        }
    }
    statusWanted_.notify_all();
}

void Schedule_Manager::StatusWriterThread() {
    std::unique_lock<std::mutex> guard(statusLock_);
    for (;;) {
        statusWanted_.wait(guard, [this] { return statusPending_ || statusWriterStop_; });
        // Reached with nothing pending only when a stop was asked for, so a request made before
        // the stop is still written.
        if (!statusPending_) return;
        // Lets close requests gather: those at 0, 10 and 40 ms lead to one write. A stop cuts the
        // wait short.
        if (!statusWriterStop_) statusWanted_.wait_for(guard, kStatusCoalescing, [this] { return statusWriterStop_; });
        // Cleared before the write, so that a change arriving during it sets the flag again and
        // gets a write of its own.
        statusPending_ = false;
        // The write takes the list lock and touches the disk, and update_status_file must not wait
        // for either.
        guard.unlock();
        write_status_file();
        guard.lock();
    }
}

void Schedule_Manager::write_status_file() {
    const std::string path = status_file();
    // An empty path turns the status file off.
    if (path.empty()) return;
    std::string text;
    {
        // Held only while the text is gathered. The file is written after its release, so a slow
        // disk does not block the list.
        std::lock_guard<std::recursive_mutex> guard(schedules_.Lock());
        for (ScheduleListItem* item = schedules_.First(); item != nullptr; item = item->Next()) {
            Schedule* schedule = item->Item();
            const char* jobFile = schedule->GetOption("jobfile");
            const char* id = schedule->GetOption("id");
            SYSTEMTIME next{};
            // A schedule without a planned run gets no line. If none has one, the file is still
            // replaced, with empty text.
            if (!schedule->planned_run(next)) continue;
            char when[64];
            // A run on 3 May 2024 at 07:05:00 is written as "20240503,070500", after the job file
            // and the id.
            std::snprintf(when, sizeof when, "%04d%02d%02d,%02d%02d%02d\n", next.wYear, next.wMonth, next.wDay,
                          next.wHour, next.wMinute, next.wSecond);
            text += std::string(jobFile ? jobFile : "") + "," + (id ? id : "") + "," + when;
        }
    }
    // Mode 0600 lets only the owner read and write the file. A failure is reported and not
    // retried, so the next request makes the next attempt.
    const int error = Core::Platform::ReplaceFile(path, text, 0600);
    if (error == 0) return;
    WriteLine("Scheduler reports error [%d] trying to create status file!\n", error);
    WriteLine("Error: [%s]\n", ErrorText(error).c_str());
}
