// The three small files in the job folder through which a running job talks
// to the programs that watch it (the job status page, the tray):
// - "<job>.status", rewritten by the engine with the job's progress
//   (StatusUpdate);
// - "<job>.request", a question for the user (UserInteraction);
// - "<job>.action", a command or answer for the engine ("Continue",
//   "Pause", "Stop", "Stop_After_Erase"), left there by a watching program.
// Each holds lines "name=value" ending with CR LF; a name is found ignoring
// case; an entry with an empty value is left out.
//
// Files are written whole to a temporary file beside them and renamed over
// the old one, so a reader never sees half a file; nothing waits for the
// disk, as the status is rewritten after nearly every step.
#pragma once

#include "MediaObserver.h"
#include "String/MString.h"
#include "String/StringList.h"

#include <cstdint>
#include <string>

// The job file's path with the text from the last "." of its file name on
// replaced by extension (".status", ".request", ".action"); a file name
// without "." keeps all of it. Empty for an empty job path, so that such a
// job touches no file.
std::string JobSideFile(const Core::MString& jobPath, const char* extension);

// The status writer of one job run. The start time and tick are taken when it
// is made. Not synchronised: the job's thread writes, and the watchdog's
// thread only writes its last "Failed" (each thread has a temporary file of
// its own).
class StatusUpdate : public MediaObserver {
public:
    using TickSource = uint32_t (*)();

    explicit StatusUpdate(const Core::MString& jobPath, TickSource ticks = nullptr);

    // The short record: CurrentTask, Progress (left out when negative),
    // Seconds, StartTime, StartTick, TimeStamp. A failed write is tried again
    // after 100 ms, up to retries more times, then dropped.
    void WriteStatus(const Core::MString& task, int progress, int retries);
    // The full record: the short one and FilesRead, BytesRead, BytesWritten
    // (each left out when negative), CurrentFile and IsSplit.
    void WriteFullStatus(int filesRead, int64_t bytesRead, int64_t bytesWritten, const Core::MString& currentFile,
                         const Core::MString& task, const Core::MString& split, int progress, int retries);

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
    void Write(const std::string& text, int retries);

    std::string path_;
    Core::MString startTime_;
    uint32_t startTick_;
    TickSource ticks_;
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
    // "Continue", else 1 (cancelled). Other kinds: 0.
    int Notify(int kind, const Core::MString& first, const Core::MString& second) override;

    const std::string& RequestPath() const { return requestPath_; }
    const std::string& ActionPath() const { return actionPath_; }

private:
    std::string requestPath_;
    std::string actionPath_;
};

// For the programs that watch a job (the status page, the tray), the other
// side of the files: the entries of a status or request file (false when it
// cannot be read), and the answer or command "Action=<action>" written whole
// to an action file (false, with errno set, when it cannot be).
bool ReadJobSideFile(const std::string& path, Core::StringList& entries);
bool WriteJobAction(const std::string& actionPath, const Core::MString& action);

// The process's pair, one per job run: Create replaces (and destroys) the
// one before; the getters answer null when there is none. The status writer
// may be fetched from any thread.
void CreateUserInteraction(const Core::MString& jobPath);
UserInteraction* GetUserInteraction();
void DestroyUserInteraction();
void CreateStatusUpdate(const Core::MString& jobPath);
StatusUpdate* GetStatusUpdate();
void DestroyStatusUpdate();
