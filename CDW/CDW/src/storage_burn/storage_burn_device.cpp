#include "storage_burn_device.h"

#include "DiscError.h"
#include "DiscReader.h"
#include "StorageLog.h"

#include "Kit.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <system_error>

using namespace burn;

namespace {

constexpr char kUnit[] = "62985780";
constexpr int kBlock = 2048;
constexpr int kFifoBytes = 4 * 1024 * 1024;
constexpr auto kPollStep = std::chrono::milliseconds(100);
constexpr int kFifoEndPolls = 100;
// Base rates of one speed factor, in kB/s.
constexpr double kCdBaseKBs = 176.4;
constexpr double kDvdBaseKBs = 1385.0;

// One fixed id per operation.
constexpr char kFnOpen[] = "62985801";
constexpr char kFnClose[] = "62985802";
constexpr char kFnDeviceCount[] = "62985803";
constexpr char kFnDeviceDesc[] = "62985804";
constexpr char kFnDeviceName[] = "62985805";
constexpr char kFnMediaSize[] = "62985806";
constexpr char kFnMediaWriteable[] = "62985807";
constexpr char kFnLoadMedia[] = "62985808";
constexpr char kFnEjectMedia[] = "62985809";
constexpr char kFnSupportedMediaTypes[] = "62985810";
constexpr char kFnMediaType[] = "62985811";
constexpr char kFnMediaReady[] = "62985812";
constexpr char kFnErase[] = "62985813";
constexpr char kFnProgress[] = "62985814";
constexpr char kFnSpeeds[] = "62985815";
constexpr char kFnSetWriteSpeed[] = "62985816";
constexpr char kFnOpenFile[] = "62985817";
constexpr char kFnCloseFile[] = "62985818";
constexpr char kFnCreateFile[] = "62985819";
constexpr char kFnAddFile[] = "62985820";
constexpr char kFnFreeSpace[] = "62985821";
constexpr char kFnRefresh[] = "62985822";
constexpr char kFnWrite[] = "62985823";
constexpr char kFnRead[] = "62985824";
constexpr char kFnEndSession[] = "62985825";
constexpr char kFnDeleteFile[] = "62985826";
constexpr char kFnClear[] = "62985827";
constexpr char kFnAbort[] = "62985828";
constexpr char kFnJob[] = "62985829";
constexpr char kFnJobEnd[] = "62985830";
constexpr char kFnDirectWriting[] = "62985831";
constexpr char kFnFormat[] = "62985832";
constexpr char kFnWaitForCompletion[] = "62985833";
constexpr char kFnFeature[] = "62985834";
constexpr char kFnMediaId[] = "62985835";
constexpr char kFnSetMediaId[] = "62985836";
constexpr char kFnFileCount[] = "62985837";
constexpr char kFnSetTempPath[] = "62985838";

// Every operation, job and job end logs its entry and exit as trace lines.
template <class Body>
auto Logged(const char* function, int line, Body&& body) -> decltype(body()) {
    return StorageLog::Guarded(true, kUnit, line, function, std::forward<Body>(body));
}
#define LOGGED(function) Logged(function, __LINE__, [&]

// Fails with code after logging it at the site.
bool Fail(const char* function, int line, uint32_t code) {
    Disc::SetLastError(code);
    StorageLog::Error(kUnit, line, function, Disc::ErrorText(code));
    return false;
}
bool FailErrno(const char* function, int line, int errnoValue) { return Fail(function, line, Disc::CodeFromErrno(errnoValue)); }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes of the regular files below folder.
int64_t TreeBytes(const std::string& folder) {
    static thread_local int64_t total = 0;
    total = 0;
    ::nftw(folder.c_str(), [](const char*, const struct stat* status, int type, FTW*) {
        if (type == FTW_F && S_ISREG(status->st_mode)) total += status->st_size;
        return 0;
    }, 16, FTW_PHYS);
    return total;
}

}  // namespace

storage_burn_device::storage_burn_device() { init(); }

storage_burn_device::~storage_burn_device() {
    try {
        Close();
    } catch (...) {
        // Logged already; a destructor raises nothing.
    }
}

void storage_burn_device::init() {
    const char* temp = std::getenv("TMPDIR");
    stagingFolder_ = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/";
    mediaId_ = "NEW";
    pendingTotal_ = 0;
    RefreshMediaFileList();
}

void storage_burn_device::Acquire() {
    burn_drive_info* info = nullptr;
    std::string address = open_.address;
    if (isoburn_drive_aquire(&info, address.data(), open_.image ? 0 : 1) <= 0 || info == nullptr) return;
    driveInfo_ = info;
    drive_ = info[0].drive;
}

void storage_burn_device::Release() {
    if (drive_ != nullptr) isoburn_drive_release(drive_, 0);
    if (driveInfo_ != nullptr) burn_drive_info_free(driveInfo_);
    drive_ = nullptr;
    driveInfo_ = nullptr;
}

int storage_burn_device::Open(ACE_CString drive) {
    return LOGGED(kFnOpen) {
        if (drives_.empty()) drives_ = BurnKit::Drives();
        for (size_t i = 0; i < drives_.size(); ++i) {
            if (!SameIgnoringCase(drives_[i].name, drive.c_str())) continue;
            if (static_cast<int>(i) == openDrive_ && DriveOpen()) break;
            Close();
            open_ = drives_[i];
            Acquire();
            if (!DriveOpen()) {
                Fail(kFnOpen, __LINE__, Disc::kErrorInvalidDrive);
                break;
            }
            openDrive_ = static_cast<int>(i);
            if (open_.image) {
                dvdDrive_ = true;
                cdDrive_ = false;
            } else {
                const burn_drive_info& info = driveInfo_[0];
                dvdDrive_ = info.read_dvdram || info.read_dvdr || info.read_dvdrom || info.write_dvdram || info.write_dvdr;
                cdDrive_ = info.read_cdr || info.read_cdrw || info.write_cdr || info.write_cdrw;
            }
            RefreshMediaFileList();
            break;
        }
        return openDrive_;
    });
}

void storage_burn_device::Close() {
    LOGGED(kFnClose) {
        Abort();
        CloseFile();
        clear_media_filelist();
        Release();
        progress_ = 100;
        openDrive_ = -1;
        pendingTotal_ = 0;
        mediaId_ = "NEW";
        mediaTypeCode_ = 0;
    });
}

void storage_burn_device::Abort() {
    LOGGED(kFnAbort) {
        if (!worker_.joinable()) return;
        cancel_ = true;
        worker_.join();
        cancel_ = false;
    });
}

int storage_burn_device::DeviceCount() {
    return LOGGED(kFnDeviceCount) {
        if (drives_.empty()) drives_ = BurnKit::Drives();
        return static_cast<int>(std::min<size_t>(drives_.size(), 255));
    });
}

ACE_CString storage_burn_device::DeviceDesc(int index) {
    return LOGGED(kFnDeviceDesc) {
        if (index < 0 || index >= DeviceCount()) index = openDrive_;
        if (index < 0) {
            Disc::SetLastError(Disc::kErrorInvalidDrive);
            return ACE_CString();
        }
        return ACE_CString(drives_[static_cast<size_t>(index)].description.c_str());
    });
}

ACE_CString storage_burn_device::DeviceName(int index) {
    return LOGGED(kFnDeviceName) {
        if (index < 0 || index >= DeviceCount()) index = openDrive_;
        if (index < 0) {
            Disc::SetLastError(Disc::kErrorInvalidDrive);
            return ACE_CString();
        }
        return ACE_CString(drives_[static_cast<size_t>(index)].name.c_str());
    });
}

bool storage_burn_device::DirectWritingSupported() {
    return LOGGED(kFnDirectWriting) { return false; });
}

bool storage_burn_device::MediumPresent() {
    if (!DriveOpen() || JobRunning()) return false;
    const burn_disc_status status = isoburn_disc_get_status(drive_);
    return status == BURN_DISC_BLANK || status == BURN_DISC_APPENDABLE || status == BURN_DISC_FULL;
}

int64_t storage_burn_device::MediaSize() {
    return LOGGED(kFnMediaSize) {
        if (!MediumPresent()) return int64_t{0};
        int startLba = 0;
        int nextWritable = 0;
        if (isoburn_disc_track_lba_nwa(drive_, nullptr, 0, &startLba, &nextWritable) <= 0) nextWritable = 0;
        return static_cast<int64_t>(isoburn_disc_available_space(drive_, nullptr)) + int64_t{nextWritable} * kBlock;
    });
}

bool storage_burn_device::MediaWriteable() {
    return LOGGED(kFnMediaWriteable) {
        if (!MediumPresent()) return true;
        const burn_disc_status status = isoburn_disc_get_status(drive_);
        return status == BURN_DISC_BLANK || status == BURN_DISC_APPENDABLE;
    });
}

bool storage_burn_device::LoadMedia() {
    return LOGGED(kFnLoadMedia) {
        Abort();
        if (!DriveOpen()) return Fail(kFnLoadMedia, __LINE__, Disc::kErrorInvalidDrive);
        if (!open_.image) {
            // libburn loads the tray when it acquires the drive.
            Release();
            Acquire();
        }
        RefreshMediaFileList();
        return true;
    });
}

bool storage_burn_device::EjectMedia() {
    return LOGGED(kFnEjectMedia) {
        Abort();
        if (!DriveOpen()) return Fail(kFnEjectMedia, __LINE__, Disc::kErrorInvalidDrive);
        if (!open_.image) {
            isoburn_drive_release(drive_, 1);
            burn_drive_info_free(driveInfo_);
            drive_ = nullptr;
            driveInfo_ = nullptr;
            Acquire();
        }
        RefreshMediaFileList();
        return true;
    });
}

int storage_burn_device::SupportedMediaTypes() {
    return LOGGED(kFnSupportedMediaTypes) {
        if (!DriveOpen()) return 0;
        if (open_.image) return MediaKind::kDvdPlusRw;
        const burn_drive_info& info = driveInfo_[0];
        int kinds = 0;
        if (info.read_cdr || info.write_cdr) kinds |= MediaKind::kCdR | MediaKind::kCdRCompanion;
        if (info.read_cdrw || info.write_cdrw) kinds |= MediaKind::kCdRw;
        if (info.read_dvdr || info.write_dvdr) kinds |= MediaKind::kDvdR | MediaKind::kDvdRw | MediaKind::kDvdPlusRw | MediaKind::kDvdPlusR;
        if (info.read_dvdram || info.write_dvdram) kinds |= MediaKind::kDvdRam;
        return kinds;
    });
}

ACE_CString storage_burn_device::MediaType() {
    return LOGGED(kFnMediaType) {
        if (JobRunning() && mediaTypeCode_ != 0) return MediaTypeName(mediaTypeCode_);
        if (!MediumPresent()) {
            Disc::SetLastError(Disc::kErrorMediaUnavailable);
            return ACE_CString(kNoMediumTypeName);
        }
        int code = 10;  // an image file is a rewritable DVD
        if (!open_.image) {
            int profile = 0;
            char name[80] = {};
            code = burn_disc_get_profile(drive_, &profile, name) > 0 ? BurnKit::MediaTypeOfProfile(profile) : 0;
        }
        if (code == 0) {
            Disc::SetLastError(Disc::kErrorUnrecognizedMedia);
            return MediaTypeName(0);
        }
        mediaTypeCode_ = code;
        return MediaTypeName(code);
    });
}

bool storage_burn_device::MediaReady() {
    return LOGGED(kFnMediaReady) {
        if (!DriveOpen()) return Fail(kFnMediaReady, __LINE__, Disc::kErrorInvalidDrive);
        if (JobRunning() || erasing_) {
            Disc::SetLastError(Disc::kErrorAccessDenied);
            return false;
        }
        const int progress = progress_;
        if (progress > 0 && progress < 100) return false;
        if (MediumPresent()) return true;
        Disc::SetLastError(Disc::kErrorMediaUnavailable);
        return false;
    });
}

template <class Work>
bool storage_burn_device::StartJob(Work&& work) {
    if (worker_.joinable()) worker_.join();  // an ended job's thread
    progress_ = 1;
    lastJobFailed_ = false;
    jobRunning_ = true;
    try {
        worker_ = std::thread([this, work = std::forward<Work>(work)]() mutable {
            bool succeeded = false;
            try {
                succeeded = Logged(kFnJob, __LINE__, work);
            } catch (...) {
                // Logged as unhandled; the job counts as failed.
            }
            EndJob(succeeded);
        });
    } catch (const std::system_error& e) {
        jobRunning_ = false;
        erasing_ = false;
        progress_ = 100;
        return FailErrno(kFnJob, __LINE__, e.code().value());
    }
    return true;
}

void storage_burn_device::EndJob(bool succeeded) {
    LOGGED(kFnJobEnd) {
        CloseFile();
        clear_media_filelist();
        lastJobFailed_ = !succeeded;
        erasing_ = false;
        progress_ = 100;
        jobRunning_ = false;
    });
}

void storage_burn_device::ApplySpeed() {
    if (!open_.image) burn_drive_set_speed(drive_, 0, writeSpeedKBs_);
}

bool storage_burn_device::Erase(bool quick) {
    return LOGGED(kFnErase) {
        if (JobRunning()) return Fail(kFnErase, __LINE__, Disc::kErrorAccessDenied);
        if (!MediumPresent()) return Fail(kFnErase, __LINE__, Disc::kErrorMediaUnavailable);
        if (!open_.image && !isoburn_disc_erasable(drive_)) return Fail(kFnErase, __LINE__, Disc::kErrorWriteProtect);
        erasing_ = true;
        return StartJob([this, quick] { return RunErase(quick); });
    });
}

bool storage_burn_device::RunErase(bool quick) {
    progress_ = 2;
    if (open_.image) {
        // Erasing an image empties the file; the drive is acquired again so
        // that the kit sees a blank medium.
        Release();
        const bool emptied = ::truncate(open_.path.c_str(), 0) == 0 || errno == ENOENT;
        if (!emptied) StorageLog::Error(kUnit, __LINE__, kFnErase, Disc::ErrorText(Disc::CodeFromErrno(errno)));
        Acquire();
        return emptied && DriveOpen();
    }
    ApplySpeed();
    isoburn_disc_erase(drive_, quick ? 1 : 0);
    burn_progress progress{};
    while (burn_drive_get_status(drive_, &progress) != BURN_DRIVE_IDLE) {
        if (cancel_) burn_drive_cancel(drive_);
        std::this_thread::sleep_for(kPollStep);
    }
    return isoburn_disc_get_status(drive_) == BURN_DISC_BLANK;
}

bool storage_burn_device::Format(int) {
    return LOGGED(kFnFormat) {
        Disc::SetLastError(Disc::kErrorNotSupported);
        return false;
    });
}

int storage_burn_device::Progress() {
    return LOGGED(kFnProgress) {
        const int progress = progress_;
        if (!JobRunning()) {
            Disc::SetLastError(lastJobFailed_ ? Disc::kErrorWriteFault : Disc::kErrorSuccess);
            return 100;
        }
        return progress;
    });
}

void storage_burn_device::WaitForCompletion() {
    LOGGED(kFnWaitForCompletion) {
        while (JobRunning()) std::this_thread::sleep_for(kPollStep);
    });
}

bool storage_burn_device::IsFeatureSupported(unsigned long feature) {
    return LOGGED(kFnFeature) { return feature == 2 || feature == 3; });
}

int storage_burn_device::SupportedWritingSpeeds() {
    return LOGGED(kFnSpeeds) {
        if (!DriveOpen()) {
            Disc::SetLastError(Disc::kErrorInvalidDrive);
            return 0;
        }
        if (open_.image) return 0x20000;
        const burn_drive_info& info = driveInfo_[0];
        if (!(info.write_cdr || info.write_cdrw || info.write_dvdr || info.write_dvdram)) return 0;
        const bool dvdBase = !JobRunning() && MediumPresent() && mediaTypeCode_ > 5;
        const double base = dvdBase ? kDvdBaseKBs : kCdBaseKBs;
        const int top = static_cast<int>(burn_drive_get_write_speed(drive_) / base);
        int speeds = dvdDrive_ ? 0x20000 : cdDrive_ ? 1 : 0;
        const int first = dvdBase ? 17 : 0;
        for (int bit = 0; bit < BurnKit::SpeedBitCount(top); ++bit) speeds |= 1 << (first + bit);
        return speeds;
    });
}

bool storage_burn_device::SetWriteSpeed(int speedBit) {
    return LOGGED(kFnSetWriteSpeed) {
        if (!DriveOpen()) return Fail(kFnSetWriteSpeed, __LINE__, Disc::kErrorInvalidDrive);
        if (!open_.image) {
            const burn_drive_info& info = driveInfo_[0];
            if (!(info.write_cdr || info.write_cdrw || info.write_dvdr || info.write_dvdram)) return false;
        }
        const double base = speedBit >= 17 && speedBit <= 26 ? kDvdBaseKBs : kCdBaseKBs;
        writeSpeedKBs_ = static_cast<int>(WriteSpeedFactor(speedBit) * base);
        return true;
    });
}

ACE_CString storage_burn_device::MediaID() {
    return LOGGED(kFnMediaId) { return ACE_CString(mediaId_.c_str()); });
}

void storage_burn_device::MediaID(ACE_CString label) {
    LOGGED(kFnSetMediaId) { mediaId_ = label.c_str(); });
}

bool storage_burn_device::OpenFile(ACE_CString path) {
    return LOGGED(kFnOpenFile) {
        if (readFile_ >= 0) ::close(readFile_);
        readFile_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (readFile_ < 0) return FailErrno(kFnOpenFile, __LINE__, errno);
        return true;
    });
}

bool storage_burn_device::CloseFile() {
    return LOGGED(kFnCloseFile) {
        if (writeFile_ >= 0) ::close(writeFile_);
        writeFile_ = -1;
        writeName_.clear();
        if (readFile_ >= 0) ::close(readFile_);
        readFile_ = -1;
        return true;
    });
}

bool storage_burn_device::CreateFileA(ACE_CString name, int64_t) {
    return LOGGED(kFnCreateFile) {
        if (writeFile_ >= 0) return Fail(kFnCreateFile, __LINE__, Disc::kErrorTooManyOpenFiles);
        if (!MediaWriteable()) return Fail(kFnCreateFile, __LINE__, Disc::kErrorInvalidMedia);
        const std::string key = FileNameOf(name.c_str());
        {
            const std::shared_lock lock(listLock_);
            if (key.empty() || files_.count(key) != 0) return Fail(kFnCreateFile, __LINE__, Disc::kErrorFileExists);
        }
        const std::string path = stagingFolder_ + key;
        writeFile_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (writeFile_ < 0) return FailErrno(kFnCreateFile, __LINE__, errno);
        {
            const std::unique_lock lock(listLock_);
            files_[key] = MediaFileEntry{0, true, false, false, key, path};
        }
        writeName_ = key;
        return true;
    });
}

bool storage_burn_device::AddFile(ACE_CString path) {
    return LOGGED(kFnAddFile) {
        if (!MediaWriteable()) return Fail(kFnAddFile, __LINE__, Disc::kErrorInvalidMedia);
        std::string local = path.c_str();
        while (local.size() > 1 && local.back() == '/') local.pop_back();
        const std::string key = FileNameOf(local);
        {
            const std::shared_lock lock(listLock_);
            if (key.empty() || files_.count(key) != 0) return Fail(kFnAddFile, __LINE__, Disc::kErrorFileExists);
        }
        struct stat status {};
        if (::stat(local.c_str(), &status) != 0) return FailErrno(kFnAddFile, __LINE__, errno);
        const bool folder = S_ISDIR(status.st_mode);
        if (!folder && !S_ISREG(status.st_mode)) return Fail(kFnAddFile, __LINE__, Disc::kErrorAccessDenied);
        const int64_t size = folder ? TreeBytes(local) : static_cast<int64_t>(status.st_size);
        const std::unique_lock lock(listLock_);
        files_[key] = MediaFileEntry{size, false, false, folder, key, local};
        pendingTotal_ += size;
        return true;
    });
}

int64_t storage_burn_device::FreeSpace() {
    return LOGGED(kFnFreeSpace) {
        if (!MediumPresent()) return int64_t{0};
        return static_cast<int64_t>(isoburn_disc_available_space(drive_, nullptr)) - pendingTotal_;
    });
}

int storage_burn_device::StartBlock() {
    int start = 0;
    if (open_.image || isoburn_disc_get_msc1(drive_, &start) <= 0) return 0;
    return start;
}

bool storage_burn_device::RefreshMediaFileList() {
    return LOGGED(kFnRefresh) {
        CloseFile();
        clear_media_filelist();
        // With no drive open (a new device) there is only the list to empty:
        // no medium is missing.
        if (!DriveOpen()) {
            Disc::SetLastError(Disc::kErrorMediaUnavailable);
            return false;
        }
        if (!MediumPresent()) return Fail(kFnRefresh, __LINE__, Disc::kErrorMediaUnavailable);
        DiscMedia::DiscTree tree;
        std::string error;
        if (!DiscMedia::ReadTree(open_.path, static_cast<uint32_t>(StartBlock()), tree, error)) {
            StorageLog::Error(kUnit, __LINE__, kFnRefresh, error);
            return true;  // an unreadable session lists nothing
        }
        mediaId_ = tree.volumeId;
        const std::unique_lock lock(listLock_);
        for (const DiscMedia::DiscEntry& entry : tree.entries) {
            if (entry.folder || entry.path.find('/') != std::string::npos) continue;
            files_[entry.path] = MediaFileEntry{entry.size, false, true, false, entry.path, open_.name + "/" + entry.path};
        }
        return true;
    });
}

void storage_burn_device::clear_media_filelist() {
    LOGGED(kFnClear) {
        const std::unique_lock lock(listLock_);
        for (const auto& [name, entry] : files_)
            if (entry.staged && !entry.onMedium && ::unlink(entry.localPath.c_str()) != 0 && errno != ENOENT)
                StorageLog::Error(kUnit, __LINE__, kFnClear, entry.localPath + ": " + Disc::ErrorText(Disc::CodeFromErrno(errno)));
        files_.clear();
    });
}

bool storage_burn_device::StorageFileWrite(void* buffer, uint32_t count, uint32_t* written) {
    return LOGGED(kFnWrite) {
        *written = 0;
        if (writeFile_ < 0) return Fail(kFnWrite, __LINE__, Disc::kErrorAccessDenied);
        if (FreeSpace() < static_cast<int64_t>(count)) return Fail(kFnWrite, __LINE__, Disc::kErrorDiskFull);
        const char* bytes = static_cast<const char*>(buffer);
        uint32_t done = 0;
        while (done < count) {
            const ssize_t n = ::write(writeFile_, bytes + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return FailErrno(kFnWrite, __LINE__, n < 0 ? errno : ENOSPC);
            done += static_cast<uint32_t>(n);
        }
        {
            const std::unique_lock lock(listLock_);
            if (auto found = files_.find(writeName_); found != files_.end()) found->second.size += count;
        }
        *written = done;
        return true;
    });
}

bool storage_burn_device::StorageFileRead(void* buffer, uint32_t count, uint32_t* read) {
    return LOGGED(kFnRead) {
        *read = 0;
        if (readFile_ < 0) return Fail(kFnRead, __LINE__, Disc::kErrorAccessDenied);
        ssize_t n;
        do n = ::read(readFile_, buffer, count);
        while (n < 0 && errno == EINTR);
        if (n < 0) return FailErrno(kFnRead, __LINE__, errno);
        *read = static_cast<uint32_t>(n);
        return true;
    });
}

bool storage_burn_device::EndSession() {
    return LOGGED(kFnEndSession) {
        if (JobRunning()) return Fail(kFnEndSession, __LINE__, Disc::kErrorAccessDenied);
        if (!MediumPresent()) return Fail(kFnEndSession, __LINE__, Disc::kErrorMediaUnavailable);
        if (!MediaWriteable()) return Fail(kFnEndSession, __LINE__, Disc::kErrorWriteProtect);
        CloseFile();
        {
            const std::shared_lock lock(listLock_);
            bool anyNew = false;
            for (const auto& [name, entry] : files_) anyNew = anyNew || !entry.onMedium;
            if (!anyNew) return true;  // nothing to burn
        }

        // The medium's newest session, grown by the listed files.
        isoburn_read_opts* readOptions = nullptr;
        IsoImage* image = nullptr;
        isoburn_ropt_new(&readOptions, 0);
        // The defaults would pretend a blank medium; the session's own
        // names and data are all that is kept.
        isoburn_ropt_set_extensions(readOptions, isoburn_ropt_noiso1999 | isoburn_ropt_noaaip | isoburn_ropt_noacl |
                                                     isoburn_ropt_noea | isoburn_ropt_noino | isoburn_ropt_nomd5);
        const int imported = isoburn_read_image(drive_, readOptions, &image);
        isoburn_ropt_destroy(&readOptions, 0);
        const auto failed = [&](int line) {
            if (image != nullptr) iso_image_unref(image);
            lastJobFailed_ = true;
            return Fail(kFnEndSession, line, Disc::kErrorWriteFault);
        };
        if (imported <= 0) return failed(__LINE__);
        {
            const std::shared_lock lock(listLock_);
            IsoDir* root = iso_image_get_root(image);
            for (const auto& [name, entry] : files_) {
                if (entry.onMedium) continue;
                int added;
                if (entry.folder) {
                    IsoDir* folder = nullptr;
                    added = iso_tree_add_new_dir(root, name.c_str(), &folder);
                    if (added >= 0) added = iso_tree_add_dir_rec(image, folder, entry.localPath.c_str());
                } else {
                    added = iso_tree_add_new_node(image, root, name.c_str(), entry.localPath.c_str(), nullptr);
                }
                if (added < 0) {
                    StorageLog::Error(kUnit, __LINE__, kFnEndSession, entry.localPath + ": " + iso_error_to_msg(added));
                    return failed(__LINE__);
                }
            }
        }

        isoburn_imgen_opts* imageOptions = nullptr;
        isoburn_igopt_new(&imageOptions, 0);
        isoburn_igopt_set_level(imageOptions, 3);  // files above 4 GiB
        isoburn_igopt_set_extensions(imageOptions, isoburn_igopt_rockridge | isoburn_igopt_joliet);
        isoburn_igopt_set_fifo_size(imageOptions, kFifoBytes);
        burn_disc* disc = nullptr;
        StorageLog::DriverDebug(kUnit, __LINE__, kFnEndSession, "Preparing...");
        const int prepared = isoburn_prepare_disc(drive_, &disc, imageOptions);
        isoburn_igopt_destroy(&imageOptions, 0);
        iso_image_unref(image);
        image = nullptr;
        if (prepared <= 0) return failed(__LINE__);

        burn_write_opts* writeOptions = burn_write_opts_new(drive_);
        burn_write_opts_set_underrun_proof(writeOptions, 1);
        burn_write_opts_set_simulate(writeOptions, 0);
        burn_write_opts_set_perform_opc(writeOptions, 0);
        // Sequential media stay appendable; overwritable ones grow by emulation.
        burn_write_opts_set_multi(writeOptions, isoburn_needs_emulation(drive_) > 0 ? 0 : 1);
        char reasons[BURN_REASONS_LEN] = {};
        if (burn_write_opts_auto_write_type(writeOptions, disc, reasons, 0) == BURN_WRITE_NONE) {
            StorageLog::Error(kUnit, __LINE__, kFnEndSession, reasons);
            isoburn_cancel_prepared_write(drive_, nullptr, 0);
            burn_write_opts_free(writeOptions);
            burn_disc_free(disc);
            return failed(__LINE__);
        }
        return StartJob([this, disc, writeOptions] { return RunBurn(disc, writeOptions); });
    });
}

bool storage_burn_device::RunBurn(void* discPointer, void* optionsPointer) {
    auto* disc = static_cast<burn_disc*>(discPointer);
    auto* writeOptions = static_cast<burn_write_opts*>(optionsPointer);
    progress_ = 2;
    StorageLog::DriverDebug(kUnit, __LINE__, kFnJob, "Burning....");
    ApplySpeed();
    isoburn_disc_write(writeOptions, disc);
    burn_progress status{};
    // A write that the kit refused leaves the drive idle at once, and its
    // "wrote well" answer is that of the write before.
    const bool started = burn_drive_get_status(drive_, &status) != BURN_DRIVE_IDLE;
    bool cancelled = false;
    while (started) {
        const burn_drive_status state = burn_drive_get_status(drive_, &status);
        if (state == BURN_DRIVE_IDLE) break;
        if (status.sectors > 0) {
            const int64_t percent = int64_t{status.sector} * 100 / (int64_t{status.sectors} + 1024);
            progress_ = static_cast<int>(std::clamp<int64_t>(percent, 2, 99));
        }
        if (cancel_ && !cancelled) {
            burn_drive_cancel(drive_);
            cancelled = true;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    bool good = started && isoburn_drive_wrote_well(drive_) > 0 && !cancelled;
    if (good) good = isoburn_activate_session(drive_) > 0;
    // After a failure the image producer is stopped, and the job waits for
    // the fifo between it and the writer to end, before anything is freed.
    if (!good) {
        BurnKit::NoteFailedWrite();
        isoburn_cancel_prepared_write(drive_, nullptr, 0);
    }
    for (int waited = 0; waited < kFifoEndPolls; ++waited) {
        int size = 0;
        int freeBytes = 0;
        char* text = nullptr;
        const int fifo = isoburn_get_fifo_status(drive_, &size, &freeBytes, &text);
        if (fifo != 0 && fifo != 1) break;
        std::this_thread::sleep_for(kPollStep);
    }
    isoburn_sync_after_write(drive_, nullptr, 0);
    burn_write_opts_free(writeOptions);
    burn_disc_free(disc);
    // The kit reads the medium's sessions when it acquires the drive: the
    // next session must see this one.
    Release();
    Acquire();
    good = good && DriveOpen();
    if (!good) StorageLog::Error(kUnit, __LINE__, kFnJob, Disc::ErrorText(Disc::kErrorWriteFault));
    return good;
}

bool storage_burn_device::DeleteFileA(ACE_CString name) {
    return LOGGED(kFnDeleteFile) {
        if (JobRunning()) return Fail(kFnDeleteFile, __LINE__, Disc::kErrorAccessDenied);
        MediaFileEntry entry;
        {
            const std::unique_lock lock(listLock_);
            const auto found = files_.find(FileNameOf(name.c_str()));
            if (found == files_.end()) return false;
            entry = found->second;
            files_.erase(found);
        }
        if (!entry.staged || entry.onMedium) return false;
        if (entry.name == writeName_) CloseFile();
        if (::unlink(entry.localPath.c_str()) != 0) StorageLog::Error(kUnit, __LINE__, kFnDeleteFile, entry.localPath);
        pendingTotal_ -= entry.size;
        return true;
    });
}

int storage_burn_device::FileCount() {
    return LOGGED(kFnFileCount) {
        const std::shared_lock lock(listLock_);
        return static_cast<int>(files_.size());
    });
}

void storage_burn_device::SetTempPath(ACE_CString path) {
    LOGGED(kFnSetTempPath) { stagingFolder_ = path.c_str(); });
}
