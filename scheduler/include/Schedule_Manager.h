// The one manager of the schedule library: the list of live schedules, the
// watcher of the job folder and the status file of next runs.
//
//     Schedule_Manager* manager = Schedule_Manager::instance();
//     manager->monitor_path("/var/lib/.../jobs");
//     manager->status_file("/var/lib/.../scheduler.status");
//     manager->default_executable("/usr/lib/cairnstow/cwjob");
//     manager->activate();   // the watcher runs on its own thread
//     ...
//     manager->shutdown();
//
// The watcher reads every job file at start and each one that is saved,
// copied or renamed into the folder afterwards, and releases the schedules of
// a file that is deleted or renamed away. Besides the monitor path it watches
// the folders that a folder source names (every user's own job folder, for a
// service that serves every user); it asks the source again every
// kFolderRescanMs, so that a folder made later is watched from then on, and
// one no longer named releases its schedules. A folder that cannot be
// watched is tried again at each rescan.
//
// Threads: the watcher thread creates, activates and releases schedules; each
// schedule's launcher thread activates its schedule again after a run; the
// status file is rewritten on a thread of its own. The schedule list has one
// lock; a schedule is taken out of the list under it and destroyed outside it.
#pragma once

#include "Schedule.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// A job folder the watcher reads, and whose it is.
struct WatchedFolder {
    std::string path;       // the job folder, without a final "/"
    uid_t owner = 0;        // the user whose folder it is
    std::string logFolder;  // his log folder: "errors.log" there names a job that could not start
};

class Schedule_Manager {
public:
    // How often the folder source is asked again.
    static constexpr int kFolderRescanMs = 10 * 1000;
    using FolderSource = std::function<std::vector<WatchedFolder>()>;

    static Schedule_Manager* instance();

    void default_executable(const char* path);
    const char* default_executable();
    void status_file(const char* path);
    const char* status_file();
    void monitor_path(const char* path);
    const char* monitor_path();
    // The folders to watch besides the monitor path; asked on the watcher
    // thread. Set before activate.
    void folder_source(FolderSource source);
    // The watched folder that holds the job file path, when one does.
    bool folder_of(const std::string& jobFile, WatchedFolder& folder);

    // The service control library that launches jobs; the program folder's
    // "libcwsvcctl.so" unless set.
    void service_library(const char* path);
    const char* service_library();

    // Starts the folder watcher on a thread of its own: 0, or -1.
    int activate();
    // Runs the folder watcher on the calling thread until shutdown.
    void run();
    // Stops the watcher, releases every schedule (a launch in progress
    // finishes first) and writes the status file a last time. The manager
    // can be activated again afterwards.
    void shutdown();

    // A new, registered schedule for the type word (case ignored): daily,
    // weekly, monthly, now, killjob; any other word a schedule that never runs.
    Schedule* create_schedule(const char* type);
    void RegisterSchedule(Schedule* schedule);
    void UnregisterSchedule(Schedule* schedule);
    // Destroys the schedule (it must be unregistered) and rewrites the status file.
    void release_schedule(Schedule* schedule);
    // The live schedules whose jobfile option is path (every one for an empty
    // path), in list order. They stay alive while only the watcher thread
    // releases schedules.
    std::vector<Schedule*> schedules_of(const std::string& path);
    // Sets the schedule's job file and moves it in the index by job file;
    // called by the schedule after its jobfile option was set.
    void job_file_changed(Schedule* schedule, const std::string& jobFile);

    // Asks for the status file to be rewritten with the planned run of every
    // live schedule; it is, within 100 ms, once for any number of requests in
    // that time.
    void update_status_file();

    // The watcher and the listing of one folder's job files.
    void FileMonitorThread();
    void enlist_current_files(const std::string& folder);

private:
    Schedule_Manager();
    ~Schedule_Manager();

    // Rewrites the status file now.
    void write_status_file();
    void StatusWriterThread();
    // Reads one job file and writes the error line for a failure; the result.
    int read_job_file(const std::string& path, bool listing);
    // Releases every schedule read from path.
    void remove_job_file(const std::string& path);
    // The folders to watch now: the monitor path and the source's, each once.
    std::vector<WatchedFolder> wanted_folders();

    std::string defaultExecutable_;
    std::string statusFile_;
    std::string monitorPath_;
    std::string serviceLibrary_;
    FolderSource folderSource_;
    std::vector<WatchedFolder> watchedFolders_;  // the last wanted ones, under settingsLock_
    std::mutex settingsLock_;

    std::thread watcher_;
    int wakeDescriptor_ = -1;   // eventfd that wakes the watcher for shutdown
    std::atomic<bool> watcherRunning_{false};
    std::atomic<bool> shutdown_{false};

    ScheduleList schedules_;
    // The same schedules by job file, under the list's lock: the reader looks
    // up one file's schedules for every file it reads.
    std::unordered_multimap<std::string, Schedule*> byJobFile_;

    std::mutex statusLock_;
    std::condition_variable statusWanted_;
    bool statusPending_ = false;
    bool statusWriterStop_ = false;
    std::thread statusWriter_;
};
