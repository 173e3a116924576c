// The process-wide list of drives that the root of the local file system
// offers ("file://"): for each mounted file system its mount point, kind
// text, label and largest file.
//
// It is built once, in the background: CD and removable drives are always
// listed; fixed and network drives only when their probe (CheckAvail) shows
// within the time-out that their root can be listed, so a dead network
// connection cannot hang a listing. Readers wait until the list is complete.
// Drives mounted later are seen by a new list only.
#pragma once


#include "Object/MReference.h"
#include "Thread/MRunnable.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FileDrives : public Core::MRunnable {
public:
    // At most this many drives are listed.
    static constexpr size_t kMaxDrives = 32;

    struct Drive {
        std::string name;  // the mount point
        std::string kind;
        std::string label;
        int64_t largestFile;
    };

    // The list of the process, started on first use from /proc/self/mountinfo,
    // waiting for the probes the seconds of "config/native/drive_timeout"
    // (5 when the setting is missing or no number).
    static Core::MReference<FileDrives> Shared();

    // Starts a list built from the mount table in the file mountTable, with
    // probes that may take timeoutSeconds (none at all for 0 or less; the
    // setting when it has no value), on the worker pool, and returns at once.
    static Core::MReference<FileDrives> Start(std::string mountTable, std::optional<int> timeoutSeconds);

    FileDrives(std::string mountTable, std::optional<int> timeoutSeconds);

    // Builds the list; runs once, on a pool worker.
    void Run() override;

    // The readers wait until the list is complete.
    int Count();
    // The drive at index (0 to Count() - 1).
    Drive At(int index);

private:
    // Both passes over the mount table.
    std::vector<Drive> Build() const;
    void WaitReady();

    std::string mountTable_;
    std::optional<int> timeoutSeconds_;
    std::mutex mutex_;
    std::condition_variable readyChanged_;
    bool ready_ = false;
    std::vector<Drive> drives_;
};
