/*
 * Exchanges a job's state with watching programs through small files beside the job: progress goes
 * out as status records, a question goes out as a request, and the answer comes back as an action.
 * A status record is either written at once or posted for a writer thread, which starts with the
 * first post and takes just the newest record. fileLock_ covers a write and state_ covers the
 * posted record; where both are needed, fileLock_ is taken first. Both classes answer a
 * notification with 0 to go on and another number to stop. The functions at the end keep one
 * instance of each for the process.
 */
#include "JobStatusFiles.h"

#include "IO/MSystemTime.h"
#include "Platform/System.h"
#include "StopRequest.h"
#include "WatchDog.h"
#include "String/StringList.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

using Core::MString;

constexpr uint32_t kRetryPauseMs = 100;
constexpr uint32_t kActionPollMs = 1000;

// Numbers as the watching programs read them: up to 15 significant digits,
// "." as the decimal separator, no trailing zeros (1e+15 from 10^15 on).
std::string GeneralNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

}  // namespace

// --- StatusUpdate -------------------------------------------------------

StatusUpdate::StatusUpdate(const MString& jobPath, TickSource ticks)
    : path_(JobSideFile(jobPath, ".status")),
      startTime_(Core::MSystemTime::CurrentLocal().ToString()),
      ticks_(ticks ? ticks : &Core::Platform::TickCount) {
    startTick_ = ticks_();
}

// A record still posted is written before the thread ends, without the usual pause, because
// WritePosted tests stopping_ before it waits. The flag is set under state_ so that the writer
// cannot miss it between its test and its sleep.
StatusUpdate::~StatusUpdate() {
    {
        std::lock_guard state(state_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
}

std::string StatusUpdate::ShortRecord(const MString& task, int progress) const {
    const uint32_t now = ticks_();
    std::string record;
    record.reserve(256);
    AddJobSideEntry(record, "CurrentTask", task.view());
    if (progress >= 0) AddJobSideEntry(record, "Progress", std::to_string(progress));
    // The unsigned difference stays right when the tick counter wraps: a start at 4294967000 and a
    // now of 704 give 1000 ticks, written as "1".
    AddJobSideEntry(record, "Seconds", GeneralNumber(static_cast<uint32_t>(now - startTick_) * 0.001));
    AddJobSideEntry(record, "StartTime", startTime_.view());
    AddJobSideEntry(record, "StartTick", std::to_string(startTick_));
    AddJobSideEntry(record, "TimeStamp", std::to_string(now));
    return record;
}

// A negative count or progress leaves its entry out of the record, while 0 is written as a value.
std::string StatusUpdate::FullRecord(int filesRead, int64_t bytesRead, int64_t bytesWritten,
                                     const MString& currentFile, const MString& task, const MString& split,
                                     int progress) const {
    std::string record = ShortRecord(task, progress);
    if (filesRead >= 0) AddJobSideEntry(record, "FilesRead", std::to_string(filesRead));
    if (bytesRead >= 0) AddJobSideEntry(record, "BytesRead", GeneralNumber(static_cast<double>(bytesRead)));
    if (bytesWritten >= 0) AddJobSideEntry(record, "BytesWritten", GeneralNumber(static_cast<double>(bytesWritten)));
    AddJobSideEntry(record, "CurrentFile", currentFile.view());
    AddJobSideEntry(record, "IsSplit", split.view());
    return record;
}

// Rewrites a record found from an earlier run only when ShownTask gives another task than the one
// stored; the other entries keep their values. It has to run before this run's first status, which
// would replace that record.
void StatusUpdate::EndLeftOverRun() {
    Core::StringList left;
    if (path_.empty() || !ReadJobSideFile(path_, left)) return;
    const std::string task = ShownTask(left, false);
    if (task == left.Value("CurrentTask")) return;
    left.SetValue("CurrentTask", task);
    Write(left.Text(), 1);
}

void StatusUpdate::WriteStatus(const MString& task, int progress, int retries) {
    Write(ShortRecord(task, progress), retries);
}

void StatusUpdate::WriteFullStatus(int filesRead, int64_t bytesRead, int64_t bytesWritten,
                                   const MString& currentFile, const MString& task, const MString& split,
                                   int progress, int retries) {
    Write(FullRecord(filesRead, bytesRead, bytesWritten, currentFile, task, split, progress), retries);
}

// Overwrites a record the writer has not taken yet, so a burst of posts costs one write with the
// last values. The caller does not wait for the disk, as the writer holds no state_ while it
// writes.
void StatusUpdate::PostFullStatus(int filesRead, int64_t bytesRead, int64_t bytesWritten,
                                  const MString& currentFile, const MString& task, int progress) {
    if (path_.empty()) return;
    {
        std::lock_guard state(state_);
        posted_.filesRead = filesRead;
        posted_.bytesRead = bytesRead;
        posted_.bytesWritten = bytesWritten;
        posted_.currentFile = currentFile;
        posted_.task = task;
        posted_.progress = progress;
        if (hasPosted_) return;  // the writer is on its way
        hasPosted_ = true;
        if (!writer_.joinable()) writer_ = std::thread([this] { WritePosted(); });
    }
    wake_.notify_one();
}

void StatusUpdate::WritePosted() {
    std::unique_lock state(state_);
    for (;;) {
        wake_.wait(state, [&] { return stopping_ || hasPosted_; });
        if (!hasPosted_) return;
        const auto due = lastWrite_ + kPostedWritePause;
        // Keeps posted writes at least kPostedWritePause apart. The wait gives up state_, so the
        // record may be replaced or dropped meanwhile; going round the loop tests everything
        // again.
        if (!stopping_ && std::chrono::steady_clock::now() < due) {
            wake_.wait_until(state, due, [&] { return stopping_; });
            continue;
        }
        // The file lock first, as every writer takes them: a record written
        // at once meanwhile has dropped this one.
        state.unlock();
        {
            std::lock_guard file(fileLock_);
            state.lock();
            // Leaves with state_ locked, as the wait at the top of the loop needs it, and gives
            // back fileLock_ at the end of the block.
            if (!hasPosted_) continue;
            const Posted posted = std::move(posted_);
            hasPosted_ = false;
            state.unlock();
            WriteFile(FullRecord(posted.filesRead, posted.bytesRead, posted.bytesWritten, posted.currentFile,
                                 posted.task, MString(""), posted.progress),
                      0);
        }
        state.lock();
    }
}

void StatusUpdate::Write(const std::string& text, int retries) {
    if (path_.empty()) return;
    std::lock_guard file(fileLock_);
    {
        std::lock_guard state(state_);
        // Drops the posted record, which is older than this one and would otherwise overwrite it
        // later.
        hasPosted_ = false;
    }
    WriteFile(text, retries);
}

// The caller holds fileLock_ but not state_, which is taken here. With retries at 1 there are up
// to two attempts, 100 ms apart; with 0 there is a single one.
void StatusUpdate::WriteFile(const std::string& text, int retries) {
    for (int attempt = 0;; ++attempt) {
        const bool written = WriteJobSideFile(path_, text);
        if (written || attempt >= retries) {
            // A failed write is dropped: the next write tries again.
            std::lock_guard state(state_);
            lastWrite_ = std::chrono::steady_clock::now();
            return;
        }
        Core::Platform::SleepMs(kRetryPauseMs);
    }
}

int StatusUpdate::Notify(int kind, const MString& first, const MString& second) {
    if (kind != kStatus) return 0;
    WriteStatus(second, static_cast<int>(first.ToIntDef(0)), 0);
    UserInteraction* interaction = GetUserInteraction();
    const MString action = interaction ? interaction->ReadAction(false, true) : MString("");
    // Tested before the stop signal, so that this answer still returns 2 when both are present.
    // ReadAction has removed the file, so an action counts once.
    if (action == MString("Stop_After_Erase")) return 2;
    if (action == MString("Stop") || StopRequested()) return 1;
    return 0;
}

// --- UserInteraction ----------------------------------------------------

UserInteraction::UserInteraction(const MString& jobPath)
    : requestPath_(JobSideFile(jobPath, ".request")), actionPath_(JobSideFile(jobPath, ".action")) {}

void UserInteraction::WriteRequest(const MString& title, const MString& request) {
    if (requestPath_.empty()) return;
    WriteJobRequest(requestPath_, title, request);
}

MString UserInteraction::ReadAction(bool wait, bool remove) {
    if (actionPath_.empty()) return MString("");
    // A stop request (SIGTERM, SIGINT) is the user's Stop to any question.
    if (wait)
        while (::access(actionPath_.c_str(), F_OK) != 0)
            if (!SleepUnlessStopped(kActionPollMs)) return MString("Stop");
    Core::StringList entries;
    MString action("");
    bool missing = false;
    // errno has to be read right after the failed read, before another call changes it. A file
    // that exists but cannot be read gives an empty action and is still deleted.
    if (ReadJobSideFile(actionPath_, entries))
        action = MString(std::string_view(entries.Value("Action")));
    else
        missing = errno == ENOENT;
    // A file that is not there needs no deleting.
    if (remove && !missing) DeleteActionFile();
    return action;
}

void UserInteraction::DeleteActionFile() {
    if (!actionPath_.empty()) ::unlink(actionPath_.c_str());
}

// Returns true once the action file exists, and false on a stop request or when the time is up;
// only the latter sets unanswered_. The configured timeout is in seconds, and a limit of 0 gives
// up at the first look without a file.
bool UserInteraction::WaitForAnswer() {
    const uint32_t limit =
        questionTimeoutMs_ > 0 ? questionTimeoutMs_ : static_cast<uint32_t>(std::max(ConfiguredJobTimeout(), 0)) * 1000u;
    const uint32_t start = Core::Platform::TickCount();
    while (::access(actionPath_.c_str(), F_OK) != 0) {
        if (StopRequested()) return false;
        if (Core::Platform::TickCount() - start >= limit) {
            unanswered_ = true;
            return false;
        }
        // A limit below one second shortens the pause: with 300 ms the second look comes after 300
        // ms, not after 1000.
        Core::Platform::SleepMs(std::min(kActionPollMs, limit));
    }
    return true;
}

int UserInteraction::Notify(int kind, const MString& first, const MString& second) {
    if (kind != kRequest) return 0;
    unanswered_ = false;
    WriteRequest(first, second);
    if (actionPath_.empty()) return 1;  // nobody could answer
    if (!WaitForAnswer()) {
        // Withdraws the question, so that nobody is asked for an answer that is no longer awaited.
        if (!requestPath_.empty()) ::unlink(requestPath_.c_str());
        return 1;
    }
    return ReadAction(false, true) == MString("Continue") ? 0 : 1;
}

// --- The process's pair -------------------------------------------------

namespace {

std::unique_ptr<UserInteraction>& CurrentInteraction() {
    static std::unique_ptr<UserInteraction> current;
    return current;
}

// The atomic covers the pointer, not the object: a pointer taken from GetStatusUpdate must not be
// used once the object is replaced or destroyed.
std::atomic<StatusUpdate*>& CurrentStatus() {
    static std::atomic<StatusUpdate*> current{nullptr};
    return current;
}

}  // namespace

void CreateUserInteraction(const MString& jobPath) { CurrentInteraction() = std::make_unique<UserInteraction>(jobPath); }

UserInteraction* GetUserInteraction() { return CurrentInteraction().get(); }

void DestroyUserInteraction() { CurrentInteraction().reset(); }

void CreateStatusUpdate(const MString& jobPath) { delete CurrentStatus().exchange(new StatusUpdate(jobPath)); }

StatusUpdate* GetStatusUpdate() { return CurrentStatus().load(); }

void DestroyStatusUpdate() { delete CurrentStatus().exchange(nullptr); }
