// A CD or DVD target: drives the disc file system "cdw" through its Command
// and GetValue alone, waits for the disc service's long operations and ends
// the disc service when the job is stopped.
#pragma once

#include "MediaStrategy.h"

class MBurnMediaStrategy : public MediaStrategy {
public:
    // The "cdw" file system; the job path names the job in the strategy's
    // log events. Reads "config/cdw/laptop_drive" once.
    MBurnMediaStrategy(FileSystemRef discFileSystem, const Core::MString& jobPath);

    // "eject", asks "Please insert a new media in <location>", "load"; false
    // when the user cancelled.
    bool RequestNewMedia(const Core::MString& location, const Core::MString& title) override;
    // The answer of "media ready" is a number other than 0.
    bool MediaReady() override;
    // Only an erase does anything: "erase", then the wait. The format flag
    // plays no part.
    bool PrepareMedia(bool format, bool erase) override;
    // Waits for the disc service's background job, closes the session
    // ("end_session") and waits for that; then, unless the drive is a laptop
    // drive, cycles the tray ("eject", "load", 8 s). A backup file that
    // cannot be found afterwards is logged as WARNING 198.
    bool FinalizeMedia() override;
    // "free_space"; -1 when it is no number.
    int64_t FreeSpace() override;
    // Always -1: a disc takes files of any size.
    int64_t MaxFileSize() override;
    // "shutdown", then ends every disc service process of this user.
    void Shutdown() override;

protected:
    // Polls "get_status" (or "get_status_background_job" while waiting for
    // the background job) once a second until it reports 100 percent. An
    // empty answer answers false. A "Stop" shuts the service down and raises
    // "74806135,Operation Cancelled"; a "Stop_After_Erase" asks the service
    // "stop_after_erase": a reply "1" is logged as WARNING 233 and the wait
    // goes on, any other reply stops as "Stop" does.
    virtual bool WaitForCompletion();
    // Ends the processes of the disc service "cwdiscd" of this user.
    virtual void EndDiscService();

private:
    void Send(const char* command);
    void LogWarning(int code, const char* text);

    Core::MString jobName_;
    bool background_ = false;
    bool laptopDrive_;
};
