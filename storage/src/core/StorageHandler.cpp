/*
 * Finds the disc drivers in the program folder, records which drives each one reports, and passes
 * media operations to the device of the one drive that is open. The constructor's scan fills two
 * lists, drivers and drives, each under its own lock; Open looks a drive up there and
 * InitDeviceDll picks a driver, loads it and makes the device. From then on the media operations
 * go to that device until Close frees it and unloads its library. The listing calls (First, Next,
 * GetName, GetValue) read the scanned drives through a cursor and need no open device. Operations
 * run inside StorageLog::Guarded, so a failure is logged and raised again.
 */
#include "StorageHandler.h"

#include "DiscError.h"
#include "StorageLog.h"

#include <dlfcn.h>
#include <glob.h>

#include <cerrno>
#include <mutex>

namespace {

using StorageLog::kHandlerUnit;

// One fixed id per operation, named in its log lines.
constexpr char kFnConstructor[] = "41870356";
constexpr char kFnDestructor[] = "41870357";
constexpr char kFnLoadMedia[] = "41870360";
constexpr char kFnEjectMedia[] = "41870361";
constexpr char kFnMediaReady[] = "41870362";
constexpr char kFnErase[] = "41870363";
constexpr char kFnFormat[] = "41870364";
constexpr char kFnProgress[] = "41870365";
constexpr char kFnWaitForCompletion[] = "41870366";
constexpr char kFnSupportedMediaTypes[] = "41870367";
constexpr char kFnMediaType[] = "41870368";
constexpr char kFnSupportedWritingSpeeds[] = "41870369";
constexpr char kFnSetWriteSpeed[] = "41870370";
constexpr char kFnGetMediaID[] = "41870371";
constexpr char kFnSetMediaID[] = "41870372";
constexpr char kFnCommand[] = "41870373";
constexpr char kFnGetValue[] = "41870374";
constexpr char kFnEndSession[] = "41870375";
constexpr char kFnFreeSpace[] = "41870376";
constexpr char kFnOpen[] = "41870377";
constexpr char kFnClose[] = "41870378";
constexpr char kFnFirst[] = "41870379";
constexpr char kFnNext[] = "41870380";
constexpr char kFnGetPath[] = "41870381";
constexpr char kFnGetName[] = "41870382";
constexpr char kFnGetTimes[] = "41870383";
constexpr char kFnExists[] = "41870384";
constexpr char kFnInitDllMap[] = "41870385";
constexpr char kFnInitDeviceDll[] = "41870386";

// Changes only the bytes A to Z, whatever the locale, so the bytes of UTF-8 letters outside ASCII
// pass through intact.
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) { return AsciiLower(a) == AsciiLower(b); }

// The part of a drive text that names the drive: up to and including its
// first ":", the whole text when it has none.
std::string DriveKey(const std::string& drive) {
    // The colon is kept: "sr0:/x" has it at index 3, so the first 4 characters, "sr0:", are the
    // key.
    const auto colon = drive.find(':');
    return colon == std::string::npos ? drive : drive.substr(0, colon + 1);
}

std::string FileNameOf(const std::string& path) {
    // "/a/File/storage_x.so" gives "storage_x.so"; a path that ends in "/" gives empty text.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name of the library this code is part of, so that the scan never
// loads it as a driver.
std::string OwnLibraryFileName() {
    Dl_info info{};
    // When the lookup fails the empty answer equals no scanned file name, so the scan then skips
    // nothing.
    if (::dladdr(reinterpret_cast<void*>(&OwnLibraryFileName), &info) == 0 || info.dli_fname == nullptr) return {};
    return FileNameOf(info.dli_fname);
}

std::string DlError() {
    // dlerror answers null when no error is pending, and a std::string must not be built from
    // null. Reading the message also clears it, so call this once per failure.
    const char* text = ::dlerror();
    return text == nullptr ? std::string() : std::string(text);
}

// Whether a comma-separated list holds name as one of its items.
bool ListHolds(const std::string& list, const std::string& name) {
    // Compares whole items, case included, so "storage_b" is not found in "storage_burn". In
    // "storage_a,storage_b" the first item ends at the comma at index 9 and the second starts at
    // 10. An empty name would match an empty list or item; the caller rules it out beforehand.
    size_t start = 0;
    while (start <= list.size()) {
        const auto comma = list.find(',', start);
        const auto end = comma == std::string::npos ? list.size() : comma;
        if (list.compare(start, end - start, name) == 0) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

}  // namespace

// The scan's answer is dropped here: a scan that found no driver shows up later, when Open answers
// 1.
StorageHandler::StorageHandler(std::string programFolder, std::string preferredDriver, HandlerFlavour flavour)
    : programFolder_(std::move(programFolder)), preferredDriver_(std::move(preferredDriver)), flavour_(flavour) {
    StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnConstructor, [&] {
        Close();
        InitDllMap();
    });
}

StorageHandler::~StorageHandler() {
    try {
        StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnDestructor, [&] { Close(); });
    } catch (...) {
        // Logged already; a destructor raises nothing.
    }
}

// Also the first step of Open and InitDeviceDll, so it must work with nothing open. It leaves the
// driver list, the drive list and the cursor alone, so a listing can go on after a drive is
// closed.
void StorageHandler::Close() {
    StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnClose, [&] {
        drive_.clear();
        filter_.clear();
        if (device_ != nullptr) {
            StorageDevice* device = device_;
            // Cleared before the call, so that a failure raised by the driver cannot leave a
            // pointer that a later Close would destroy again.
            device_ = nullptr;
            destroyDevice_(device);
        }
        destroyDevice_ = nullptr;
        // The library goes last, because the device's code and the destroy function live in it.
        if (driverLibrary_ != nullptr) {
            ::dlclose(driverLibrary_);
            driverLibrary_ = nullptr;
        }
    });
}

// Rebuilds both lists from the driver libraries. Answers 0 when the scan ran through, 1 when no
// file matches, 4 when a library fails to load and 5 when the folder cannot be searched.
int StorageHandler::InitDllMap() {
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnInitDllMap, [&] {
        {
            // The one place that holds both locks at once, drivers before drives; code that needs
            // both elsewhere must keep this order or risk a deadlock.
            const std::unique_lock lockDrivers(driversLock_);
            const std::unique_lock lockDrives(drivesLock_);
            drivers_.clear();
            drives_.clear();
            // SIZE_MAX stands for "before any listing": Next does not advance from it, so a
            // listing has to begin with First or with Open on an empty drive text.
            cursor_ = SIZE_MAX;
        }
        // The folder text must end in "/", since "File/" is appended directly. glob sorts its
        // matches, so the order of the file names decides which driver is listed first for a
        // shared drive.
        const std::string pattern = programFolder_ + "File/storage_*.so";
        glob_t found{};
        const int listed = ::glob(pattern.c_str(), GLOB_ERR, nullptr, &found);
        // Taken at once, before globfree or the logger can change errno.
        const int listError = errno;
        if (listed != 0) {
            ::globfree(&found);
            if (listed == GLOB_NOMATCH) {
                if (listError != 0 && listError != ENOENT) StorageLog::Error(kHandlerUnit, __LINE__, kFnInitDllMap, Disc::ErrorText(Disc::CodeFromErrno(listError)));
                return 1;
            }
            StorageLog::Error(kHandlerUnit, __LINE__, kFnInitDllMap, Disc::ErrorText(Disc::CodeFromErrno(listError)));
            return 5;
        }
        const std::string ownName = OwnLibraryFileName();
        int answer = 0;
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            const std::string path = found.gl_pathv[i];
            const std::string fileName = FileNameOf(path);
            if (fileName == ownName) continue;
            if (flavour_.verbose) StorageLog::Debug(kHandlerUnit, __LINE__, "Loading DLL [" + path + "]");
            // RTLD_NOW makes a driver with unresolved functions fail here instead of in the middle
            // of a later call. RTLD_LOCAL keeps the export names, which are the same in every
            // driver, from mixing between libraries.
            void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr) {
                StorageLog::Error(kHandlerUnit, __LINE__, kFnInitDllMap, DlError());
                // Ends the whole scan: drivers earlier in the order stay listed, later ones are
                // not tried.
                answer = 4;
                break;
            }
            const auto dllName = reinterpret_cast<StorageDllNameFn>(::dlsym(library, ExportName("DLL_Name").c_str()));
            const auto create = reinterpret_cast<StorageCreateDeviceFn>(::dlsym(library, ExportName("CreateDevice").c_str()));
            const auto destroy = reinterpret_cast<StorageDestroyDeviceFn>(::dlsym(library, ExportName("DestroyDevice").c_str()));
            // A library without all three exports is no driver; it is passed over and the scan
            // goes on.
            if (dllName == nullptr || create == nullptr || destroy == nullptr) {
                ::dlclose(library);
                continue;
            }
            // Copied into a string of its own, because the driver's constant text is gone once the
            // library is unloaded.
            const std::string driverName = dllName();
            {
                const std::unique_lock lock(driversLock_);
                bool known = false;
                // Two files may report the same driver name; the first one keeps it, and
                // DriverFile leads to that file.
                for (const auto& driver : drivers_) known = known || driver.name == driverName;
                if (!known) drivers_.push_back({driverName, fileName});
            }
            // The device serves only to ask for the drives. A driver that makes none stays in the
            // driver list but adds no drive.
            if (StorageDevice* device = create()) {
                const int count = device->DeviceCount();
                for (int index = 0; index < count; ++index) {
                    const std::string name = device->DeviceName(index).c_str();
                    const std::unique_lock lock(drivesLock_);
                    // A drive reported by several drivers gets one entry: after storage_a and
                    // storage_b both name "sr0:", its drivers text is "storage_a,storage_b". The
                    // description stays that of the first driver.
                    const int known = FindDriveLocked(name);
                    if (known < 0)
                        drives_.push_back({name, device->DeviceDesc(index).c_str(), driverName});
                    else
                        drives_[known].drivers += "," + driverName;
                }
                // Must come before the unloading below, as the destroy function is the library's
                // own code.
                destroy(device);
            }
            ::dlclose(library);
        }
        ::globfree(&found);
        return answer;
    });
}

// The caller must hold drivesLock_, shared or exclusive; the index answered is good only while
// that lock is held. Only the drive text given is cut at its colon, so "SR0:/x" finds the entry
// "sr0:".
int StorageHandler::FindDriveLocked(const std::string& drive) const {
    const std::string key = DriveKey(drive);
    for (size_t i = 0; i < drives_.size(); ++i)
        if (EqualsIgnoringCase(drives_[i].name, key)) return static_cast<int>(i);
    return -1;
}

// Takes driversLock_ itself, so it must not be called with that lock held. Empty text means that
// no driver has this name.
std::string StorageHandler::DriverFile(const std::string& name) const {
    const std::shared_lock lock(driversLock_);
    for (const auto& driver : drivers_)
        if (driver.name == name) return driver.fileName;
    return {};
}

int StorageHandler::Open(const std::string& drive, const std::string& filter) {
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnOpen, [&] {
        Close();
        // Kept in upper case for GetPath. It outlasts this call only when the drive is not listed,
        // because InitDeviceDll starts with Close, which empties it.
        drive_ = AsciiUpper(drive);
        filter_ = filter;
        if (!drive_.empty()) {
            bool listed = false;
            {
                const std::shared_lock lock(drivesLock_);
                listed = FindDriveLocked(drive_) >= 0;
            }
            // DriveKey answers a new text, which matters here: a reference to drive_ itself would
            // become empty when InitDeviceDll calls Close.
            if (listed) return InitDeviceDll(DriveKey(drive_));
            StorageLog::Error(kHandlerUnit, __LINE__, kFnOpen, "The filesystem was unable to find the selected drive!");
            return 3;
        }
        {
            const std::shared_lock lock(driversLock_);
            // Only missing drivers count as a failure; with drivers but no drives the answer is
            // still 0, and First then answers false.
            if (drivers_.empty()) return 1;
        }
        const std::unique_lock lock(drivesLock_);
        cursor_ = 0;
        return 0;
    });
}

// Expects a bare drive key such as "SR0:". Each lock is held only for its own lookup and none
// while driver code runs, so a slow drive does not block the listing calls.
int StorageHandler::InitDeviceDll(const std::string& drive) {
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnInitDeviceDll, [&] {
        Close();
        {
            const std::shared_lock lock(driversLock_);
            if (drivers_.empty()) return 1;
        }
        std::string supporting;
        {
            const std::shared_lock lock(drivesLock_);
            const int index = FindDriveLocked(drive);
            if (index < 0) return 2;
            supporting = drives_[index].drivers;
        }
        // A sole driver is taken whatever the preference. With "storage_a,storage_b", a preference
        // for storage_b selects it, while storage_c, which is not in the list, falls back to the
        // first item, storage_a.
        std::string chosen;
        if (supporting.find(',') == std::string::npos)
            chosen = supporting;
        else if (!preferredDriver_.empty() && ListHolds(supporting, preferredDriver_))
            chosen = preferredDriver_;
        else
            chosen = supporting.substr(0, supporting.find(','));
        const std::string fileName = DriverFile(chosen);
        if (fileName.empty()) return 2;

        const std::string path = DriverPath(fileName);
        if (flavour_.verbose) StorageLog::Debug(kHandlerUnit, __LINE__, "Loading DLL [" + path + "]");
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            StorageLog::Error(kHandlerUnit, __LINE__, kFnInitDeviceDll, DlError());
            return 4;
        }
        const auto create = reinterpret_cast<StorageCreateDeviceFn>(::dlsym(library, ExportName("CreateDevice").c_str()));
        const auto destroy = reinterpret_cast<StorageDestroyDeviceFn>(::dlsym(library, ExportName("DestroyDevice").c_str()));
        // Both exports are checked before a device is made, because a device without a destroy
        // function could not be freed.
        StorageDevice* device = create == nullptr || destroy == nullptr ? nullptr : create();
        if (device == nullptr) {
            ::dlclose(library);
            return 3;
        }
        // Stored before the drive is opened, so that Close can free the device and the library
        // even when the opening is refused or raises a failure.
        driverLibrary_ = library;
        destroyDevice_ = destroy;
        device_ = device;
        if (flavour_.verbose) StorageLog::Debug(kHandlerUnit, __LINE__, "Created Storage Device");
        // The name arrives in upper case; the device contract compares drive names ignoring case.
        const int opened = device_->Open(drive.c_str());
        if (opened < 0) {
            StorageLog::Error(kHandlerUnit, __LINE__, kFnInitDeviceDll, "Unsupported/Unknown device name");
            return opened;
        }
        return 0;
    });
}

bool StorageHandler::First() {
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnFirst, [&] {
        const std::unique_lock lock(drivesLock_);
        cursor_ = 0;
        return !drives_.empty();
    });
}

bool StorageHandler::Next() {
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnNext, [&] {
        const std::unique_lock lock(drivesLock_);
        // Stops one past the last drive: with two drives the cursor goes 0, 1, 2 and then stays at
        // 2, so calling Next again after the end does no harm.
        if (cursor_ < drives_.size()) ++cursor_;
        return CursorValid();
    });
}

std::string StorageHandler::GetPath() {
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnGetPath, [&] { return drive_; });
}

std::string StorageHandler::GetName() {
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnGetName, [&] {
        const std::shared_lock lock(drivesLock_);
        // Names the drive under the cursor, not the open one: opening a drive does not move the
        // cursor.
        return drive_.empty() && CursorValid() ? drives_[cursor_].name : std::string();
    });
}

void StorageHandler::GetTimes(Core::FILETIME&, Core::FILETIME&, Core::FILETIME&) {
    // The drives have no times; the caller's values stay as they are.
    StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnGetTimes, [] {});
}

// Stricter than the lookup in Open: the case and the whole text must match, so "SR0:" or "sr0:/x"
// is not found when "sr0:" is listed.
bool StorageHandler::Exists(const std::string& name) {
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnExists, [&] {
        const std::shared_lock lock(drivesLock_);
        for (const auto& drive : drives_)
            if (drive.name == name) return true;
        return false;
    });
}

std::string StorageHandler::StreamName(const std::string& path) { return FileNameOf(path); }

std::string StorageHandler::GetValue(const std::string& name) {
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnGetValue, [&] {
        const std::string key = AsciiLower(name);
        const std::shared_lock lock(drivesLock_);
        // Values exist only in listing mode. After an Open that did not find its drive, the kept
        // drive text blocks them until the next Close or Open.
        if (!drive_.empty() || !CursorValid()) return std::string();
        if (key == "label") return drives_[cursor_].description;
        if (key == "driver_support_list") return drives_[cursor_].drivers;
        return std::string();
    });
}

// The commands that call another operation pass through Guarded twice, so a failure in the driver
// leaves one "X" line for each level.
std::string StorageHandler::Command(const std::string& name, const std::string& value) {
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, kFnCommand, [&] {
        const std::string command = AsciiLower(name);
        // Paths keep their case: Linux file names are case-sensitive.
        if (command == "addfile") {
            if (device_ == nullptr) {
                if (flavour_.verbose) StorageLog::Debug(kHandlerUnit, __LINE__, "Access Denied");
                Disc::SetLastError(Disc::kErrorAccessDenied);
                return std::string("0");
            }
            if (flavour_.verbose) StorageLog::Debug(kHandlerUnit, __LINE__, "Calling AddFile()");
            return std::string(device_->AddFile(value.c_str()) ? "1" : "0");
        }
        const std::string argument = flavour_.lowerCommandValues ? AsciiLower(value) : value;
        // Lower-cased here as well, because the flavour may have left the argument unchanged. Any
        // value other than "quick" asks for a full erase.
        if (command == "erase") return std::string(Erase(AsciiLower(argument) == "quick") ? "1" : "0");
        if (command == "load media") return std::to_string(LoadMedia());
        if (command == "eject media") return std::to_string(EjectMedia());
        if (command == "media ready") return std::string(MediaReady() ? "1" : "0");
        if (command == "progress") return std::to_string(Progress());
        // Stored unchecked and used at the next opening of a drive; the device now open stays with
        // its driver. The answer is empty text, the same as for an unknown command.
        if (command == "driver") preferredDriver_ = argument;
        return std::string();
    });
}

// Each media operation forwards to the open device; without one it leaves
// "access denied" and answers its neutral value.
#define FORWARD(function_id, fallback, call)                                                    \
    return StorageLog::Guarded(flavour_.verbose, kHandlerUnit, __LINE__, function_id, [&] {    \
        if (device_ == nullptr) {                                                               \
            Disc::SetLastError(Disc::kErrorAccessDenied);                                       \
            return fallback;                                                                    \
        }                                                                                       \
        return call;                                                                            \
    })

// In these one-line operations the fallback and the call must have exactly the same type, since
// both are returns of one lambda whose type is deduced; hence the int64_t{0}, std::string() and
// void() forms below.
int StorageHandler::LoadMedia() { FORWARD(kFnLoadMedia, 0, device_->LoadMedia() ? 1 : 0); }
int StorageHandler::EjectMedia() { FORWARD(kFnEjectMedia, 0, device_->EjectMedia() ? 1 : 0); }
bool StorageHandler::MediaReady() { FORWARD(kFnMediaReady, false, device_->MediaReady()); }
bool StorageHandler::Erase(bool quick) { FORWARD(kFnErase, false, device_->Erase(quick)); }
// The device's yes or no is dropped; by the device contract the reason for a failure is left in
// the last error.
void StorageHandler::Format(int mode) { FORWARD(kFnFormat, void(), void(device_->Format(mode))); }
// 100 without a device lets a caller's loop that waits for "Progress() < 100" to turn false come
// to an end.
int StorageHandler::Progress() { FORWARD(kFnProgress, 100, device_->Progress()); }
void StorageHandler::WaitForCompletion() { FORWARD(kFnWaitForCompletion, void(), device_->WaitForCompletion()); }
int StorageHandler::SupportedMediaTypes() { FORWARD(kFnSupportedMediaTypes, 0, device_->SupportedMediaTypes()); }
// The driver's text is copied into a std::string before the temporary ACE_CString that holds it is
// destroyed.
std::string StorageHandler::MediaType() { FORWARD(kFnMediaType, std::string(), std::string(device_->MediaType().c_str())); }
int StorageHandler::SupportedWritingSpeeds() { FORWARD(kFnSupportedWritingSpeeds, 0, device_->SupportedWritingSpeeds()); }
bool StorageHandler::SetWriteSpeed(int speedBit) { FORWARD(kFnSetWriteSpeed, false, device_->SetWriteSpeed(speedBit)); }
std::string StorageHandler::MediaID() { FORWARD(kFnGetMediaID, std::string(), std::string(device_->MediaID().c_str())); }
void StorageHandler::MediaID(const std::string& label) { FORWARD(kFnSetMediaID, void(), device_->MediaID(label.c_str())); }
bool StorageHandler::EndSession() { FORWARD(kFnEndSession, false, device_->EndSession()); }
int64_t StorageHandler::FreeSpace() { FORWARD(kFnFreeSpace, int64_t{0}, device_->FreeSpace()); }

#undef FORWARD
