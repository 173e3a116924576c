// The job-folder watcher: every job file at start, then the changes that
// inotify reports.
#include "JobParser.h"
#include "ScheduleOutput.h"
#include "Schedule_Manager.h"

#include <dirent.h>
#include <poll.h>
#include <strings.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <ctime>

using ScheduleOutput::WriteLine;

namespace {

constexpr size_t kEventBufferSize = 8192;
// A folder that cannot be watched is tried again this often.
constexpr int kWatchRetryMs = 60 * 1000;
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string ErrorText(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

// Names whose last three letters are "xml", in any case, are job files.
bool IsJobFileName(const char* name) {
    const size_t length = std::strlen(name);
    return length >= 3 && ::strcasecmp(name + length - 3, "xml") == 0;
}

enum class Kind { None, Read, Remove };

// Events of the same kind for the same file within this time are one save.
constexpr auto kDuplicateWindow = std::chrono::milliseconds(1000);

// The last event taken, to drop the second of a pair that one save raises.
struct LastEvent {
    Kind kind = Kind::None;
    std::string path;
    time_t time = 0;                              // for the line, in whole seconds
    std::chrono::steady_clock::time_point taken;  // for the duplicate test
    bool succeeded = true;
};

}  // namespace

bool Schedule_Manager::wait_for_shutdown(int ms) {
    pollfd wake{wakeDescriptor_, POLLIN, 0};
    while (!shutdown_) {
        const int ready = ::poll(&wake, 1, ms);
        if (ready >= 0 || errno != EINTR) break;
    }
    return shutdown_;
}

int Schedule_Manager::read_job_file(const std::string& path, bool listing) {
    JobParser parser;
    const int result = parser.open(path.c_str());
    if (result == 0) return 0;
    if (listing)
        WriteLine("Scheduler reports error [%u] trying to access job file [%s]!\n", static_cast<unsigned>(result), path.c_str());
    else
        WriteLine("Scheduler reports error [%u] trying to access job file!\n", static_cast<unsigned>(result));
    return result;
}

void Schedule_Manager::remove_job_file(const std::string& path) {
    for (Schedule* schedule : schedules_of(path)) {
        const char* id = schedule->GetOption("id");
        WriteLine("ScheduleManager::FileMonitorThread() removing schedule [%s] of [%s]\n", id ? id : "", path.c_str());
        schedule->release();
    }
}

void Schedule_Manager::enlist_current_files() {
    const std::string folder = monitor_path();
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const size_t length = std::strlen(entry->d_name);
            if (length > 4 && ::strcasecmp(entry->d_name + length - 4, ".xml") == 0) names.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (shutdown_) return;
        read_job_file(folder + "/" + name, true);
    }
}

void Schedule_Manager::FileMonitorThread() {
    WriteLine("ScheduleManager::FileMonitorThread()\n");
    watcherRunning_ = true;
    const std::string folder = monitor_path();
    LastEvent last;
    last.time = ::time(nullptr);
    alignas(inotify_event) char buffer[kEventBufferSize];
    bool firstListing = true;
    while (!shutdown_) {
        // Watch first, then list: a file saved in between is seen twice
        // rather than not at all.
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), kWatchedEvents) < 0) {
            const int error = errno;
            if (watch >= 0) ::close(watch);
            WriteLine("Error %u trying to monitor directory! [%s]\n", static_cast<unsigned>(error), ErrorText(error).c_str());
            if (firstListing) enlist_current_files();
            firstListing = false;
            if (wait_for_shutdown(kWatchRetryMs)) break;
            continue;
        }
        enlist_current_files();
        firstListing = false;
        bool watching = true;
        while (watching && !shutdown_) {
            pollfd waits[2] = {{watch, POLLIN, 0}, {wakeDescriptor_, POLLIN, 0}};
            const int ready = ::poll(waits, 2, -1);
            if (shutdown_) break;
            if (ready < 0) {
                if (errno == EINTR) continue;
                const int error = errno;
                WriteLine("Filemonitoring aborted (%d)[%u]: %s\n", ready, static_cast<unsigned>(error), ErrorText(error).c_str());
                break;
            }
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            if (got <= 0) continue;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    enlist_current_files();
                    continue;
                }
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    watching = false;  // the folder went away: watch it anew
                    break;
                }
                if (event->len == 0 || !IsJobFileName(event->name)) continue;
                const std::string path = folder + "/" + event->name;
                const char* action = "Add";
                Kind kind = Kind::None;
                if (event->mask & IN_DELETE) action = "Removed", kind = Kind::Remove;
                else if (event->mask & IN_CLOSE_WRITE) action = "Modified", kind = Kind::Read;
                else if (event->mask & IN_MOVED_FROM) action = "Rename From", kind = Kind::Remove;
                else if (event->mask & IN_MOVED_TO) action = "Rename To", kind = Kind::Read;
                WriteLine("ScheduleManager::FileMonitorThread() File Event <%s> [%s]!\n", action, path.c_str());
                const time_t now = ::time(nullptr);
                WriteLine("ScheduleManager::FileMonitorThread() %ds since last event!\n", static_cast<int>(now - last.time));
                // A file that is being made is read once it is closed.
                if (kind == Kind::None) continue;
                const auto taken = std::chrono::steady_clock::now();
                if (kind == last.kind && path == last.path && taken - last.taken <= kDuplicateWindow && last.succeeded) {
                    WriteLine("ScheduleManager::FileMonitorThread() DUPLICATE EVENT!\n");
                    continue;
                }
                last = {kind, path, now, taken, true};
                if (kind == Kind::Read) {
                    last.succeeded = read_job_file(path, false) == 0;
                } else {
                    remove_job_file(path);
                }
            }
        }
        ::close(watch);
        if (!watching && !shutdown_ && wait_for_shutdown(1000)) break;
    }
    WriteLine("ScheduleManager::FileMonitorThread() Thread Shutdown Complete\n");
    watcherRunning_ = false;
}
