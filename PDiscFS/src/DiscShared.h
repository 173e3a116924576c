// The state that every "cdw" file system of the process, its background job
// and the service client share: one copy per loaded library. Flags and
// counters are atomics; texts are read and written whole under a lock.
#pragma once

#include "DiscProgress.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

// A text shared between threads, read and replaced whole.
class SharedText {
public:
    std::string Get() const {
        const std::lock_guard guard(lock_);
        return text_;
    }
    void Set(std::string text) {
        const std::lock_guard guard(lock_);
        text_ = std::move(text);
    }
    // The text, which is cleared.
    std::string Take() {
        const std::lock_guard guard(lock_);
        return std::exchange(text_, {});
    }

private:
    mutable std::mutex lock_;
    std::string text_;
};

struct DiscShared {
    SharedText discTempFolder;  // staging folder, ends in "/"
    std::atomic<bool> quickErase{false};
    std::atomic<int> hw{0};  // a session was ended on the medium since it was loaded
    std::atomic<int> he{0};  // the medium was erased since it was loaded
    std::atomic<bool> copyBeforeWrite{false};
    std::atomic<bool> isDvd{false};
    std::atomic<int> backgroundRunning{0};
    SharedText backgroundDrive;
    std::array<std::atomic<int>, DiscProgress::kMaxSteps> backgroundSteps{};
    std::array<std::atomic<int>, DiscProgress::kMaxSteps> stepDone{};
    std::atomic<uint32_t> stepStartTick{0};
    std::atomic<int64_t> lastFreeSpace{0};
    // The failure that ended the last background job, for the next
    // "end_session" (which raises it).
    SharedText backgroundFailure;
    // The folder holding the medium's tree copied by the last background job;
    // empty when there is none.
    SharedText copyFolder;

    // How many "cdw" file systems exist: the service ends when the last one
    // goes and no background job runs.
    std::atomic<int> fileSystems{0};

    // Service client.
    SharedText pendingReopenDrive;
    std::atomic<bool> deferredErase{false};
};

DiscShared& Shared();

// The settings of "cairnstow.ini" ("config/" + key), path variables expanded
// for the path settings.
std::string Setting(const std::string& key);
std::string PathSetting(const std::string& key);

// The folder of the command files ("config/temp_dir", else the program
// folder's "Temp") and of the logs ("config/log_dir", else "Logs"), without
// a trailing "/".
std::string TempFolder();
std::string LogFolder();

// Appends "<local date and time> <text>" to the plug-in's own log
// ("config/cdw/log", read once); nothing when that setting is empty.
void WriteDiscLog(const std::string& text);

// The last name of a "/"-separated path.
std::string FileNameOf(const std::string& path);

// Makes folder and the folders above it; the last one gets mode (the
// existing ones keep theirs). False with errno set when that fails.
bool MakeFolders(const std::string& folder, unsigned mode);
