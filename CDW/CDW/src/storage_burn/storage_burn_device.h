// The burning driver's device: one open drive of the kit (a writer or an
// image drive), the list of what goes into the next session, staged files,
// and one background job at a time (an erase or a burn) with a percentage.
//
// Jobs. Erase and EndSession start a job on a thread of the device and return
// at once; Progress reports it and WaitForCompletion waits for it. While a job
// runs, Erase and EndSession fail with access denied (5) and MediaReady
// answers false with 5; the media queries answer what they knew before the
// job. A job that fails (the burn did not write well, the image could not be
// laid out, the erase did not leave a blank medium) stays the device's last
// outcome until the next job starts: Progress then answers 100 with the last
// error 29 (write fault), so that a failed burn never looks done. Close,
// LoadMedia, EjectMedia and the destructor cancel a running job and wait for
// its thread before they clear or free anything.
//
// Sessions. EndSession imports the medium's newest session, adds every listed
// file not yet on the medium to the root of the image (a listed folder with
// its whole tree), and writes the session with a 4 MiB fifo, buffer-underrun
// protection on and no simulation; after a good write the session is
// activated (on images and other overwritable media this is the step that
// makes the new session the medium's newest).
//
// The media file list has one key per entry, the bare file name, whatever
// added it; a name already listed (the medium's own files included) cannot be
// added again: error 80.
//
// Threads: the caller's thread calls the operations, one at a time; the job's
// thread shares only the atomics below and the drive, which the caller's
// operations leave alone while a job runs.
#pragma once

#include "BurnKit.h"
#include "StorageDevice.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <thread>

namespace burn {
struct burn_drive;
struct burn_drive_info;
}  // namespace burn

class storage_burn_device final : public StorageDevice {
public:
    storage_burn_device();
    ~storage_burn_device();

    int Open(ACE_CString drive) override;
    void Close() override;
    int DeviceCount() override;
    ACE_CString DeviceDesc(int index) override;
    ACE_CString DeviceName(int index) override;
    bool DirectWritingSupported() override;
    int64_t MediaSize() override;
    bool MediaWriteable() override;
    bool LoadMedia() override;
    bool EjectMedia() override;
    int SupportedMediaTypes() override;
    ACE_CString MediaType() override;
    bool MediaReady() override;
    bool Erase(bool quick) override;
    bool Format(int mode) override;
    int Progress() override;
    void WaitForCompletion() override;
    bool IsFeatureSupported(unsigned long feature) override;
    int SupportedWritingSpeeds() override;
    bool SetWriteSpeed(int speedBit) override;
    ACE_CString MediaID() override;
    void MediaID(ACE_CString label) override;
    bool OpenFile(ACE_CString path) override;
    bool CloseFile() override;
    bool CreateFileA(ACE_CString name, int64_t size) override;
    bool AddFile(ACE_CString path) override;
    int64_t FreeSpace() override;
    bool RefreshMediaFileList() override;
    bool StorageFileWrite(void* buffer, uint32_t count, uint32_t* written) override;
    bool StorageFileRead(void* buffer, uint32_t count, uint32_t* read) override;
    bool EndSession() override;
    bool DeleteFileA(ACE_CString name) override;
    int FileCount() override;
    void SetTempPath(ACE_CString path) override;

    void init();
    void clear_media_filelist();
    // Cancels a running job and waits for its thread.
    void Abort();

private:
    struct MediaFileEntry {
        int64_t size = 0;
        bool staged = false;    // a copy in the staging folder that the device deletes
        bool onMedium = false;  // already on the medium
        bool folder = false;    // a local folder, burnt with its tree
        std::string name;
        std::string localPath;
    };

    bool DriveOpen() const { return drive_ != nullptr; }
    bool JobRunning() const { return jobRunning_.load(); }
    // The disc's state allows reading or writing (a drive is open, no job).
    bool MediumPresent();
    void Acquire();
    void Release();
    // Starts work on the job thread; false (progress back to 100) when no
    // thread can be started.
    template <class Work>
    bool StartJob(Work&& work);
    void EndJob(bool succeeded);
    bool RunErase(bool quick);
    bool RunBurn(void* disc, void* writeOptions);
    int StartBlock();
    void ApplySpeed();

    std::vector<BurnKit::KitDrive> drives_;
    int openDrive_ = -1;
    BurnKit::KitDrive open_;
    burn::burn_drive_info* driveInfo_ = nullptr;
    burn::burn_drive* drive_ = nullptr;
    bool dvdDrive_ = false;
    bool cdDrive_ = false;
    int mediaTypeCode_ = 0;  // of the medium as last read, for queries during a job
    int writeSpeedKBs_ = 0;  // 0: the drive's fastest

    std::atomic<int> progress_{100};
    std::atomic<bool> jobRunning_{false};
    std::atomic<bool> erasing_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> lastJobFailed_{false};
    std::thread worker_;

    std::string stagingFolder_;
    std::string mediaId_ = "NEW";
    int readFile_ = -1;
    int writeFile_ = -1;
    std::string writeName_;
    std::shared_mutex listLock_;
    std::map<std::string, MediaFileEntry> files_;
    int64_t pendingTotal_ = 0;
};
