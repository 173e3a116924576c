/*
 * Watches a folder with inotify, but uses its events only as a signal to scan again; what changed
 * is found by comparing the scan with file_list_. The setters call start, which launches the
 * thread in svc; it makes the first list, then waits on the inotify descriptor and the eventfd
 * that shutdown writes. Each scan updates the list under the lock, and the callback runs after the
 * lock is released.
 */
#include "FileMonitor.h"

#include <ace/Log_Msg.h>
#include <dirent.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// What makes the folder worth a new scan: a file finished or moved, or gone.
constexpr uint32_t kWatchedChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

bool Matches(const std::string& pattern, const char* name) {
    // fnmatch would demand a dot for "*.*", so a name like "action" needs this special case.
    return pattern == "*.*" || ::fnmatch(pattern.c_str(), name, 0) == 0;
}

// Empties the descriptor; false when reading fails for another reason than
// having nothing left.
bool Drain(int descriptor) {
    // The events read are thrown away, since the scan finds the changes; the alignment is what
    // inotify records require.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EAGAIN;
    }
}

}  // namespace

FileMonitor::FileMonitor() : ACE_Dumpable(this), wake_handle_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("%D (%P|%t) FileMonitor::FileMonitor()\n")));
}

FileMonitor::~FileMonitor() {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("%D (%P|%t) FileMonitor::~FileMonitor()\n")));
    if (thr_count() > 0) shutdown();
    // The thread must have ended before the eventfd it polls is closed.
    wait();
    if (wake_handle_ >= 0) ::close(wake_handle_);
}

void FileMonitor::set_file(const std::string& pattern) {
    if (watching_) shutdown();
    file_pattern_ = pattern;
    start();
}

void FileMonitor::set_directory(const std::string& folder) {
    if (watching_) shutdown();
    folder_ = folder;
    start();
}

void FileMonitor::set_callback(Callback callback) { callback_ = std::move(callback); }

void FileMonitor::start() {
    // Without a folder nothing starts, so setting the pattern first and the folder second launches
    // the thread just once.
    if (folder_.empty() || thr_count() > 0) return;
    wait();  // joins a thread that has ended
    uint64_t pending = 0;
    // Resets the counter that an earlier shutdown may have raised; left standing, it would end the
    // new thread at its first poll. The descriptor is non-blocking, so a zero counter does not
    // hang the read.
    [[maybe_unused]] const ssize_t ignored = ::read(wake_handle_, &pending, sizeof pending);
    stop_requested_ = false;
    activate(THR_NEW_LWP | THR_JOINABLE, 1);
}

void FileMonitor::shutdown() {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("%D (%P|%t) FileMonitor::shutdown()\n")));
    // Set before the write, so that the thread finds the request when it wakes.
    stop_requested_ = true;
    const uint64_t one = 1;
    if (::write(wake_handle_, &one, sizeof one) != sizeof one)
        ACE_ERROR((LM_ERROR, ACE_TEXT("%D (%P|%t) FileMonitor::shutdown() %s\n"), std::strerror(errno)));
    wait();
}

int FileMonitor::svc() {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("%D (%P|%t) FileMonitor::svc()\n")));
    if (folder_.empty()) return 1;
    change_handle_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (change_handle_ < 0) return errno;
    if (::inotify_add_watch(change_handle_, folder_.c_str(), kWatchedChanges) < 0) {
        const int error = errno;
        ::close(change_handle_);
        change_handle_ = -1;
        return error;
    }
    // The watch already exists here, so a change made during this first scan stays queued and
    // brings on another scan.
    create_file_list();
    watching_ = true;
    while (!stop_requested_) {
        pollfd waits[2] = {{change_handle_, POLLIN, 0}, {wake_handle_, POLLIN, 0}};
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || stop_requested_ || (waits[1].revents & POLLIN) != 0) break;
        // Emptied before the scan, not after: a change that arrives during the scan then leaves a
        // new event and is not lost.
        if ((waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 || !Drain(change_handle_)) break;
        find_file_change();
    }
    ::close(change_handle_);
    change_handle_ = -1;
    stop_requested_ = true;
    {
        const std::lock_guard lock(file_list_lock_);
        file_list_.clear();
    }
    watching_ = false;
    return 0;
}

std::map<std::string, FileMonitor::FileState> FileMonitor::list_matches() const {
    std::map<std::string, FileState> found;
    DIR* folder = ::opendir(folder_.c_str());
    if (folder == nullptr) return found;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (!Matches(file_pattern_, entry->d_name)) continue;
        struct stat status {};
        // stat follows links, so a link to a file is listed with its target's state. A file that
        // vanished since readdir is left out, which the comparison takes as deleted.
        if (::stat((folder_ + "/" + entry->d_name).c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
        found[entry->d_name] = {static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000 + status.st_mtim.tv_nsec / 1000,
                                status.st_size, status.st_dev, status.st_ino};
    }
    ::closedir(folder);
    return found;
}

void FileMonitor::create_file_list() {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("%D (%P|%t) FileMonitor::create_file_list()\n")));
    std::vector<int32_t*> events;
    {
        const std::lock_guard lock(file_list_lock_);
        file_list_.clear();
        for (const auto& [name, state] : list_matches()) {
            file_list_[name] = {EVENT_MODIFIED, state};
            ACE_DEBUG((LM_DEBUG, ACE_TEXT("%D (%P|%t) FileMonitor::create_file_list() \"%s\" added\n"), name.c_str()));
        }
        // The pointers are collected under the lock but used after it; map nodes do not move when
        // others are inserted.
        for (auto& entry : file_list_) events.push_back(&entry.second.event);
    }
    // Only this thread changes the list, so the events stay where they are.
    if (callback_)
        for (int32_t* event : events) callback_(event);
}

void FileMonitor::find_file_change() {
    std::vector<int32_t*> events;
    {
        const std::lock_guard lock(file_list_lock_);
        // Every known file starts as deleted and is cleared by being found. With a and b known and
        // b and c in the folder, a stays EVENT_DELETED, an unchanged b becomes EVENT_NONE and c
        // enters as EVENT_CREATED.
        for (auto& entry : file_list_) entry.second.event = EVENT_DELETED;
        for (const auto& [name, state] : list_matches()) {
            const auto known = file_list_.find(name);
            if (known == file_list_.end()) {
                file_list_[name] = {EVENT_CREATED, state};
                ACE_DEBUG((LM_DEBUG, ACE_TEXT("%D (%P|%t) FileMonitor::find_file_change() \"%s\" EVENT_CREATED\n"), name.c_str()));
            } else if (known->second.state == state) {
                known->second.event = EVENT_NONE;
            } else {
                known->second = {EVENT_MODIFIED, state};
                ACE_DEBUG((LM_DEBUG, ACE_TEXT("%D (%P|%t) FileMonitor::find_file_change() \"%s\" EVENT_MODIFIED\n"), name.c_str()));
            }
        }
        for (auto& entry : file_list_)
            if (entry.second.event != EVENT_NONE) events.push_back(&entry.second.event);
    }
    if (callback_)
        for (int32_t* event : events) callback_(event);
    const std::lock_guard lock(file_list_lock_);
    // Deleted entries go only now because the callback was handed pointers into them.
    std::erase_if(file_list_, [](const auto& entry) { return entry.second.event == EVENT_DELETED; });
}

void FileMonitor::dump() const {
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("\n====\n(%P|%t|%@)\n"), static_cast<const void*>(this)));
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("====\n")));
}
