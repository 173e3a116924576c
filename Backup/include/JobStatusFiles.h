// The engine's side of the job's status, request and action files (their
// format and the one reader and writer of them are in JobSideFiles.h): the
// status writer of a run and the question-and-answer channel, both heard by
// the media strategies as observers.
#pragma once

#include "JobSideFiles.h"
#include "MediaObserver.h"
#include "String/MString.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// The status writer of one job run. The start time and tick are taken when it
// is made. The job's thread writes, and the watchdog's thread only writes its
// last "Failed"; the file is written by one of them at a time, in the order
// of the calls (each thread has a temporary file of its own).
//
// The copy loop posts a record after nearly every step, far more often than
// any watcher looks (they poll every 100 ms or slower): a posted record is
// only kept as the latest one, and a thread of the writer's own puts the
// latest on disk, at most every 50 ms. Every other record is written at
// once, and the record posted before it is dropped, so the file never goes
// back to an older record; a posted record still waiting when the writer
// goes is written then.
class StatusUpdate : public MediaObserver {
public:
    using TickSource = uint32_t (*)();

    // The shortest time between two writes of posted records.
    static constexpr std::chrono::milliseconds kPostedWritePause{50};

    explicit StatusUpdate(const Core::MString& jobPath, TickSource ticks = nullptr);
    ~StatusUpdate();
    StatusUpdate(const StatusUpdate&) = delete;
    StatusUpdate& operator=(const StatusUpdate&) = delete;

    // A status that an earlier run of the job left without its last one (it
    // was killed) is rewritten as that run's failure: its CurrentTask becomes
    // "Failed". For the start of a run, the job lock held.
    void EndLeftOverRun();
    // The short record: CurrentTask, Progress (left out when negative),
    // Seconds, StartTime, StartTick, TimeStamp. A failed write is tried again
    // after 100 ms, up to retries more times, then dropped.
    void WriteStatus(const Core::MString& task, int progress, int retries);
    // The full record: the short one and FilesRead, BytesRead, BytesWritten
    // (each left out when negative), CurrentFile and IsSplit.
    void WriteFullStatus(int filesRead, int64_t bytesRead, int64_t bytesWritten, const Core::MString& currentFile,
                         const Core::MString& task, const Core::MString& split, int progress, int retries);
    // The full record without "IsSplit" and without retry, kept as the latest
    // and written by the writer's thread within 50 ms of the last write (its
    // Seconds and TimeStamp are those of that write).
    void PostFullStatus(int filesRead, int64_t bytesRead, int64_t bytesWritten, const Core::MString& currentFile,
                        const Core::MString& task, int progress);

    // Kind 0 (a media operation's status: first the percentage, second the
    // task): writes the short record, then reads and removes the action
    // file; answers 2 for "Stop_After_Erase", 1 for "Stop", else 0. Other
    // kinds: 0.
    int Notify(int kind, const Core::MString& first, const Core::MString& second) override;

    const std::string& Path() const { return path_; }

    // The text of a record (what the writes put in the file).
    std::string ShortRecord(const Core::MString& task, int progress) const;
    std::string FullRecord(int filesRead, int64_t bytesRead, int64_t bytesWritten, const Core::MString& currentFile,
                           const Core::MString& task, const Core::MString& split, int progress) const;

private:
    // The fields of a posted record.
    struct Posted {
        int filesRead = 0;
        int64_t bytesRead = 0;
        int64_t bytesWritten = 0;
        Core::MString currentFile;
        Core::MString task;
        int progress = 0;
    };

    // Writes a record at once, dropping the one posted before.
    void Write(const std::string& text, int retries);
    // Puts text in the file, with the retries; fileLock_ held.
    void WriteFile(const std::string& text, int retries);
    // The thread that writes the posted records.
    void WritePosted();

    std::string path_;
    Core::MString startTime_;
    uint32_t startTick_;
    TickSource ticks_;

    // Held while the file is written, before state_; keeps the writes in order.
    std::mutex fileLock_;
    // Guards what follows.
    std::mutex state_;
    std::condition_variable wake_;
    Posted posted_;
    bool hasPosted_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point lastWrite_{};
    // Started with the first posted record.
    std::thread writer_;
};

// The request and action files of one job run.
class UserInteraction : public MediaObserver {
public:
    explicit UserInteraction(const Core::MString& jobPath);

    // Writes "Title" and "Request" once; a failure is ignored.
    void WriteRequest(const Core::MString& title, const Core::MString& request);
    // The value of "Action" in the action file (the empty text when there is
    // none or it cannot be read). With wait, first waits, looking once a
    // second, until the file exists, without a time-out. With remove, deletes
    // the file afterwards, whatever was found.
    Core::MString ReadAction(bool wait, bool remove);
    // Deletes the action file; a missing file is no error.
    void DeleteActionFile();

    // Kind 1 (a question: first the title, second the text): writes the
    // request, waits for the answer and removes it; answers 0 for exactly
    // "Continue", else 1 (cancelled). An unattended job must not wait for
    // ever: a question that nobody answers within the job's time-out
    // ("config/job/timeout") has its request file removed and answers 1,
    // and QuestionUnanswered tells so until the next question. A stop
    // (StopRequest.h) ends the wait as a cancel. Other kinds: 0.
    int Notify(int kind, const Core::MString& first, const Core::MString& second) override;
    // Whether the last question went unanswered for the whole time-out.
    bool QuestionUnanswered() const { return unanswered_; }
    // The time a question waits for its answer; the job's time-out unless set.
    void SetQuestionTimeout(uint32_t milliseconds) { questionTimeoutMs_ = milliseconds; }

    const std::string& RequestPath() const { return requestPath_; }
    const std::string& ActionPath() const { return actionPath_; }

private:
    // Waits, looking once a second, until the action file exists; false when
    // the time-out passed or a stop was asked for first.
    bool WaitForAnswer();

    std::string requestPath_;
    std::string actionPath_;
    uint32_t questionTimeoutMs_ = 0;  // 0: the job's time-out
    bool unanswered_ = false;
};

// The process's pair, one per job run: Create replaces (and destroys) the
// one before; the getters answer null when there is none. The status writer
// may be fetched from any thread.
void CreateUserInteraction(const Core::MString& jobPath);
UserInteraction* GetUserInteraction();
void DestroyUserInteraction();
void CreateStatusUpdate(const Core::MString& jobPath);
StatusUpdate* GetStatusUpdate();
void DestroyStatusUpdate();
