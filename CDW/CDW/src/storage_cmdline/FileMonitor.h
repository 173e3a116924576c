// Watches one folder for the files that match one name pattern and calls a
// callback whenever such a file appears, changes or goes away. The
// disc-writing service watches its command file with it.
//
//     FileMonitor monitor;
//     monitor.set_callback([](int32_t* event) { … });
//     monitor.set_file("action.in");
//     monitor.set_directory("/run/user/1000/cairnstow");   // starts watching
//
// The monitor runs its own thread (an ACE task); the callback runs on that
// thread, one call at a time, and must not call set_file, set_directory or
// shutdown. The first scan reports every matching file as EVENT_MODIFIED;
// later scans report what differs from the scan before: a new name, a name
// gone, or a file whose last-write time (to the microsecond), size or inode
// (a file renamed over it) differs. The folder is scanned again when a file
// in it is closed after writing, renamed in or out, or deleted, never while
// the file itself is still open for writing; a scan that another file's change
// started can still meet it half-written, so writers should finish a file
// under another name and rename it into place.
#pragma once

#include <ace/Copy_Disabled.h>
#include <ace/Dump.h>
#include <ace/Task.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>

class FileMonitor : public ACE_Task<ACE_MT_SYNCH>, public ACE_Dumpable, private ACE_Copy_Disabled {
public:
    enum Event : int32_t {
        EVENT_NONE = 0,      // unchanged since the previous scan
        EVENT_CREATED = 1,   // not seen in the previous scan
        EVENT_DELETED = 2,   // seen in the previous scan, now gone
        EVENT_MODIFIED = 3,  // changed since the previous scan; every file of the first scan
    };
    using Callback = std::function<void(int32_t* event)>;

    FileMonitor();
    ~FileMonitor() override;

    // Each stores its value and starts watching once a folder is set; a
    // monitor that is watching stops first and starts again with the new
    // value. The pattern is an fnmatch pattern ("*.*" matches every name).
    void set_file(const std::string& pattern);
    void set_directory(const std::string& folder);
    // Set before the folder, so that the first scan already reaches it.
    void set_callback(Callback callback);
    // Stops the thread, waking it from its wait, and waits until it has
    // ended. The monitor can be started again by setting a value.
    void shutdown();
    // True while the thread is in its watching loop.
    bool is_watching() const { return watching_; }

    // The thread: ends at once (1) without a folder, with the errno when the
    // folder cannot be watched, else 0 after shutdown.
    int svc() override;
    void dump() const override;

private:
    // What a scan keeps of one file.
    struct FileState {
        int64_t modifiedMicroseconds = 0;
        off_t size = 0;
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileState&) const = default;
    };
    struct NotifyInfo {
        int32_t event = EVENT_NONE;
        FileState state;
    };

    void start();
    std::map<std::string, FileState> list_matches() const;
    void create_file_list();
    void find_file_change();

    std::atomic<bool> stop_requested_{false};
    std::atomic<bool> watching_{false};
    std::string file_pattern_ = "*.*";
    std::string folder_;
    Callback callback_;
    int change_handle_ = -1;  // the inotify descriptor, the thread's own
    int wake_handle_ = -1;    // an eventfd that shutdown writes
    std::mutex file_list_lock_;
    std::map<std::string, NotifyInfo> file_list_;
};
