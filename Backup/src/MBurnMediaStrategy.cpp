/*
 * Drives a disc burner through text commands given to the disc's own file system. Send starts a
 * command and drops its answer, and WaitForCompletion then polls once a second, passing progress
 * to the observers and taking their wish to stop. PrepareMedia and FinalizeMedia are built from
 * these two steps. A cancelled wait ends the disc service and raises, so callers must expect an
 * exception as well as a false result.
 */
#include "MBurnMediaStrategy.h"

#include "BackupLog.h"
#include "ProcessList.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

namespace {

// The job name of the log lines, as every engine line gives it: the job
// file's name up to its first ".xml".
Core::MString JobName(const Core::MString& jobPath) {
    const Core::MString file = Core::MPathString(jobPath).File();
    const int xml = file.LowerCase().Pos(Core::MString(".xml"));
    return xml > 0 ? file.Left(xml) : file;
}

// A setting that is absent or no number counts as 0, so the drive is then treated as one that can
// be ejected and loaded by command.
bool LaptopDriveSetting() {
    const Core::MString name = Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kCdwLaptopDrive;
    return Core::GetObjectRegistry()->GetString(name).ToIntDef(0) != 0;
}

}  // namespace

MBurnMediaStrategy::MBurnMediaStrategy(FileSystemRef discFileSystem, const Core::MString& jobPath)
    : MediaStrategy(discFileSystem), jobName_(JobName(jobPath)), laptopDrive_(LaptopDriveSetting()) {}

void MBurnMediaStrategy::Send(const char* command) { fileSystem_->Command(command, ""); }

void MBurnMediaStrategy::LogWarning(int code, const char* text) {
    BackupLog::WriteEvent(jobName_, "BACKUP", "WARNING", code, text);
}

// The disc is loaded again even after the user cancels; the result is true when a new disc was
// agreed to.
bool MBurnMediaStrategy::RequestNewMedia(const Core::MString& location, const Core::MString& title) {
    Send("eject");
    const bool cancelled = AskForNewMedia(location, title);
    Send("load");
    return !cancelled;
}

bool MBurnMediaStrategy::MediaReady() { return fileSystem_->Command("media ready", "").ToIntDef(0) != 0; }

// Only erasing takes work here; the format flag is ignored and a call without erase succeeds at
// once.
bool MBurnMediaStrategy::PrepareMedia(bool, bool erase) {
    if (!erase) return true;
    LengthyOperation paused(*this);
    Send("erase");
    return WaitForCompletion();
}

bool MBurnMediaStrategy::FinalizeMedia() {
    bool written;
    {
        LengthyOperation paused(*this);
        // While this is set, WaitForCompletion asks about the background job instead of the
        // current command. It is reset on an exception too, since a cancelled wait raises and a
        // later wait would otherwise ask the wrong question.
        background_ = true;
        try {
            WaitForCompletion();
        } catch (...) {
            background_ = false;
            throw;
        }
        background_ = false;
        Send("end_session");
        written = WaitForCompletion();
    }
    if (!laptopDrive_) {
        Send("eject");
        Send("load");
        Sleep(8000);
    }
    // Asked of the disc's own file system: the name ("sr0:/backup.cwa")
    // names no local path.
    const Core::MString file = fileSystem_->GetValue("file_name");
    // A missing file gives a warning only; the result still tells how the wait after "end_session"
    // went.
    if (!fileSystem_->Exists(Core::MPathString(file)))
        LogWarning(198, "Cannot find backup file on media. Please verify the backup manually.");
    return written;
}

int64_t MBurnMediaStrategy::FreeSpace() { return NumberValue("free_space"); }
// Room in MTargetIterator takes a negative size as no limit.
int64_t MBurnMediaStrategy::MaxFileSize() { return -1; }

// The command goes first and gets 200 ms to act before the process is ended by name.
void MBurnMediaStrategy::Shutdown() {
    Send("shutdown");
    Sleep(200);
    EndDiscService();
}

void MBurnMediaStrategy::EndDiscService() { Process::KillProcessByName("cwdiscd"); }

bool MBurnMediaStrategy::WaitForCompletion() {
    const char* query = background_ ? "get_status_background_job" : "get_status";
    for (;;) {
        Sleep(1000);
        const Core::MString answer = fileSystem_->Command(query, "");
        // An empty answer ends the wait as a failure; without this test the loop would go on
        // polling.
        if (answer.Length() == 0) return false;
        const int semicolon = answer.Pos(';');
        // An answer without a semicolon is all task text, so its percentage reads as 0 and the
        // wait goes on.
        const Core::MString percentage = semicolon > 0 ? answer.Left(semicolon) : Core::MString("");
        const Core::MString task = semicolon > 0 ? answer.Right(semicolon) : answer;
        const int stop = NotifyObservers(MediaObserver::kStatus, percentage, task);
        // Observers answer 2 to stop after the erase. If the file system accepts with "1", polling
        // continues to the end of the erase; if it refuses, 2 cancels at once, just as 1 does.
        if (stop == 2 && fileSystem_->Command("stop_after_erase", "") == "1") {
            LogWarning(233, "Backup will stop once media preparation is finished.");
        } else if (stop == 1 || stop == 2) {
            Shutdown();
            Core::Raise(74806135, "Operation Cancelled");
        } else if (percentage.ToIntDef(0) >= 100) {
            return true;
        }
    }
}
