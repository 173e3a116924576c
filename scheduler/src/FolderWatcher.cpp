// The job-folder watcher: every job file at start, then the changes that
// inotify reports.
#include "AccountName.h"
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
#include <map>
#include <set>

using ScheduleOutput::WriteLine;

namespace {

constexpr size_t kEventBufferSize = 8192;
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

void Schedule_Manager::enlist_current_files(const std::string& folder) {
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

namespace {

// The folders being watched, by watch descriptor and by path.
struct Watches {
    int inotify = -1;
    std::map<int, std::string> folderOf;
    std::map<std::string, int> watchOf;
    std::set<std::string> reported;  // folders whose failed watch was written
    std::set<std::string> listed;    // folders listed once without a watch
};

}  // namespace

void Schedule_Manager::FileMonitorThread() {
    WriteLine("ScheduleManager::FileMonitorThread()\n");
    watcherRunning_ = true;
    Watches watches;
    watches.inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    LastEvent last;
    last.time = ::time(nullptr);
    alignas(inotify_event) char buffer[kEventBufferSize];

    // Watches what is wanted now and stops watching what is not: watch
    // first, then list, so that a file saved in between is seen twice
    // rather than not at all.
    const auto rescan = [&] {
        const std::vector<WatchedFolder> wanted = wanted_folders();
        const std::string own = monitor_path();
        for (const WatchedFolder& folder : wanted) {
            if (shutdown_) return;
            if (watches.watchOf.count(folder.path) != 0) continue;
            const int watch = watches.inotify < 0 ? -1 : ::inotify_add_watch(watches.inotify, folder.path.c_str(), kWatchedEvents);
            if (watch < 0) {
                const int error = watches.inotify < 0 ? EMFILE : errno;
                if (watches.reported.insert(folder.path).second)
                    WriteLine("Error %u trying to monitor directory! [%s]\n", static_cast<unsigned>(error),
                              ErrorText(error).c_str());
                // What is there is read once all the same.
                if (watches.listed.insert(folder.path).second) enlist_current_files(folder.path);
                continue;
            }
            watches.reported.erase(folder.path);
            watches.folderOf[watch] = folder.path;
            watches.watchOf[folder.path] = watch;
            // The service's own folder is the one it always watches; the
            // others come and go with their users.
            if (folder.path != own)
                WriteLine("ScheduleManager::FileMonitorThread() Watching [%s] of {%s}\n", folder.path.c_str(),
                          AccountName(folder.owner).c_str());
            enlist_current_files(folder.path);
        }
        for (auto at = watches.watchOf.begin(); at != watches.watchOf.end();) {
            const std::string path = at->first;
            if (std::any_of(wanted.begin(), wanted.end(), [&](const WatchedFolder& w) { return w.path == path; })) {
                ++at;
                continue;
            }
            ::inotify_rm_watch(watches.inotify, at->second);
            watches.folderOf.erase(at->second);
            at = watches.watchOf.erase(at);
            watches.listed.erase(path);
            WriteLine("ScheduleManager::FileMonitorThread() No longer watching [%s]\n", path.c_str());
            for (Schedule* schedule : schedules_of("")) {
                const char* jobFile = schedule->GetOption("jobfile");
                if (jobFile != nullptr && std::string(jobFile).rfind(path + "/", 0) == 0) remove_job_file(jobFile);
            }
        }
    };
    // A folder that went away is watched anew once it is back.
    const auto forget = [&](int watch) {
        const auto found = watches.folderOf.find(watch);
        if (found == watches.folderOf.end()) return;
        watches.watchOf.erase(found->second);
        watches.listed.erase(found->second);
        watches.folderOf.erase(found);
    };

    rescan();
    auto nextRescan = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFolderRescanMs);
    while (!shutdown_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextRescan) {
            rescan();
            nextRescan = now + std::chrono::milliseconds(kFolderRescanMs);
            continue;
        }
        const int timeout = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(nextRescan - now).count()) + 1;
        pollfd waits[2] = {{watches.inotify, POLLIN, 0}, {wakeDescriptor_, POLLIN, 0}};
        const int ready = ::poll(waits, 2, timeout);
        if (shutdown_) break;
        if (ready < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            WriteLine("Filemonitoring aborted (%d)[%u]: %s\n", ready, static_cast<unsigned>(error), ErrorText(error).c_str());
            break;
        }
        if (ready == 0 || (waits[0].revents & POLLIN) == 0) continue;
        const ssize_t got = ::read(watches.inotify, buffer, sizeof buffer);
        if (got <= 0) continue;
        bool lost = false;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                for (const auto& [watch, folder] : watches.folderOf) enlist_current_files(folder);
                continue;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                if ((event->mask & IN_IGNORED) == 0) ::inotify_rm_watch(watches.inotify, event->wd);
                forget(event->wd);
                lost = true;
                continue;
            }
            const auto folder = watches.folderOf.find(event->wd);
            if (folder == watches.folderOf.end() || event->len == 0 || !IsJobFileName(event->name)) continue;
            const std::string path = folder->second + "/" + event->name;
            const char* action = "Add";
            Kind kind = Kind::None;
            if (event->mask & IN_DELETE) action = "Removed", kind = Kind::Remove;
            else if (event->mask & IN_CLOSE_WRITE) action = "Modified", kind = Kind::Read;
            else if (event->mask & IN_MOVED_FROM) action = "Rename From", kind = Kind::Remove;
            else if (event->mask & IN_MOVED_TO) action = "Rename To", kind = Kind::Read;
            WriteLine("ScheduleManager::FileMonitorThread() File Event <%s> [%s]!\n", action, path.c_str());
            const time_t seconds = ::time(nullptr);
            WriteLine("ScheduleManager::FileMonitorThread() %ds since last event!\n", static_cast<int>(seconds - last.time));
            // A file that is being made is read once it is closed.
            if (kind == Kind::None) continue;
            const auto taken = std::chrono::steady_clock::now();
            if (kind == last.kind && path == last.path && taken - last.taken <= kDuplicateWindow && last.succeeded) {
                WriteLine("ScheduleManager::FileMonitorThread() DUPLICATE EVENT!\n");
                continue;
            }
            last = {kind, path, seconds, taken, true};
            if (kind == Kind::Read) {
                last.succeeded = read_job_file(path, false) == 0;
            } else {
                remove_job_file(path);
            }
        }
        // A folder that went away is looked for again a second later.
        if (lost) nextRescan = std::min(nextRescan, std::chrono::steady_clock::now() + std::chrono::milliseconds(1000));
    }
    if (watches.inotify >= 0) ::close(watches.inotify);
    WriteLine("ScheduleManager::FileMonitorThread() Thread Shutdown Complete\n");
    watcherRunning_ = false;
}
