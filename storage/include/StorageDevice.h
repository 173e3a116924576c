// The contract between the storage handler and a storage driver.
//
// A driver is a library File/storage_<name>.so in the program folder. The
// handler loads it by absolute path, binds its exports by name and from then
// on talks to the driver only through StorageDevice:
//
//     _DLL_Name()        the driver's name, its library file name without
//                        extension ("storage_burn"); a constant text
//     _CreateDevice()    a new device, no drive open yet; null when none can
//                        be made
//     _DestroyDevice(d)  closes and frees a device of the same library; null
//                        is ignored
//
// The same three are exported without the leading underscore for the
// diagnosis build of the handler. STORAGE_DRIVER_EXPORTS defines all six.
//
// Conventions:
// - Texts are ACE_CString values, passed by value; the callee owns its copy.
// - Media byte counts are signed 64-bit; free space may be negative. The byte
//   counts of StorageFileRead and StorageFileWrite are 32-bit.
// - A bool reports success or a yes/no answer. An operation that fails, or
//   answers no for a reason, leaves the reason in Disc::SetLastError (see
//   DiscError.h).
// - A device addresses one drive at a time, the open drive chosen by Open.
//   Drives are numbered 0 to DeviceCount()-1 in the order the driver found
//   them; a drive is named by its device and a colon ("sr0:") or, for an image
//   drive, by its configured name.
// - Long jobs (erase, burn) run in the background: the starting call returns
//   at once, Progress reports the percentage, WaitForCompletion blocks until
//   the job ends; MediaReady answers false while one runs.
// - Every operation catches a failure raised inside it, logs it as a critical
//   "Unhandled Exception" line and passes it on to its caller.
// - No thread safety is promised beyond the background jobs: Progress,
//   MediaReady and WaitForCompletion may be called while a job started by
//   another call runs on the driver's own threads.
//
// Calling order: _CreateDevice, Open with a name from DeviceName, media and
// file operations (a burn is CreateFileA or AddFile for each file,
// StorageFileWrite and CloseFile for staged files, EndSession, then Progress
// or WaitForCompletion), and at the end _DestroyDevice.
#pragma once

#include <ace/SString.h>

#include <cstdint>

// Media-kind bits (SupportedMediaTypes).
namespace MediaKind {
inline constexpr int kCdR = 0x002;  // always together with kCdRCompanion
inline constexpr int kCdRw = 0x004;
inline constexpr int kDvdR = 0x008;
inline constexpr int kDvdRw = 0x010;
inline constexpr int kDvdPlusRw = 0x020;
inline constexpr int kDvdPlusR = 0x040;
inline constexpr int kDvdRam = 0x080;
inline constexpr int kCdRCompanion = 0x100;
}  // namespace MediaKind

// The speed factor that a write-speed bit (SupportedWritingSpeeds,
// SetWriteSpeed) selects: bits 0 to 16 are CD speeds, 17 to 26 DVD speeds,
// each a multiple of the medium's base rate; any other value selects 1.
int WriteSpeedFactor(int speedBit);

// The name of a medium's type code (MediaType): "CD-ROM" for 1 … "DDCD-RW"
// for 15, "<code>:Unknown" for any other code.
ACE_CString MediaTypeName(int typeCode);
// What MediaType answers without a ready medium.
inline constexpr char kNoMediumTypeName[] = "Unknown";

// The abstract disc writer. No data members and exactly these 34 operations in
// this slot order. No virtual destructor: a device is destroyed only through
// the _DestroyDevice of the library that made it.
class StorageDevice {
public:
    // 0: opens the drive whose DeviceName equals drive ignoring case; answers
    // the open drive's number, -1 when none is open. A name that matches no
    // drive changes nothing.
    virtual int Open(ACE_CString drive) = 0;
    // 1: abandons a running job, closes files, empties the media file list
    // and resets the media identifier to "NEW".
    virtual void Close() = 0;
    // 2: drives found (0 to 255).
    virtual int DeviceCount() = 0;
    // 3, 4: description (vendor, product, revision) and name of drive index;
    // an index outside 0 to count-1 means the open drive; empty text with
    // Disc::kErrorInvalidDrive when there is none.
    virtual ACE_CString DeviceDesc(int index) = 0;
    virtual ACE_CString DeviceName(int index) = 0;
    // 5: files can be written to the medium directly instead of as a session.
    virtual bool DirectWritingSupported() = 0;
    // 6: capacity in bytes; 0 without a ready medium.
    virtual int64_t MediaSize() = 0;
    // 7: the medium takes more data; true when no medium is ready.
    virtual bool MediaWriteable() = 0;
    // 8, 9: closes the tray and rereads the medium / opens the tray; false
    // when no drive is open.
    virtual bool LoadMedia() = 0;
    virtual bool EjectMedia() = 0;
    // 10: media-kind bits of the open drive; 0 when none is open.
    virtual int SupportedMediaTypes() = 0;
    // 11: name of the loaded medium's type (MediaTypeName, kNoMediumTypeName).
    virtual ACE_CString MediaType() = 0;
    // 12: a drive is open, no job runs and the medium answers.
    virtual bool MediaReady() = 0;
    // 13: starts blanking a rewritable medium in the background.
    virtual bool Erase(bool quick) = 0;
    // 14: formatting.
    virtual bool Format(int mode) = 0;
    // 15: percentage of the running job; 100 when none runs.
    virtual int Progress() = 0;
    // 16: returns when the background job has ended.
    virtual void WaitForCompletion() = 0;
    // 17: true for feature numbers 2 and 3.
    virtual bool IsFeatureSupported(unsigned long feature) = 0;
    // 18, 19: write-speed bits; 0 when the drive cannot write / selects the
    // speed for later jobs.
    virtual int SupportedWritingSpeeds() = 0;
    virtual bool SetWriteSpeed(int speedBit) = 0;
    // 20, 21: the medium's identifier text ("NEW" until a medium was read),
    // and replacing it.
    virtual ACE_CString MediaID() = 0;
    virtual void MediaID(ACE_CString label) = 0;
    // 22: opens a local file for StorageFileRead.
    virtual bool OpenFile(ACE_CString path) = 0;
    // 23: closes the file being written and the file being read; true.
    virtual bool CloseFile() = 0;
    // 24: creates a staged file for StorageFileWrite and lists it for the next
    // session; size is a hint.
    virtual bool CreateFileA(ACE_CString name, int64_t size) = 0;
    // 25: lists an existing local file for the next session without copying.
    virtual bool AddFile(ACE_CString path) = 0;
    // 26: free bytes less the pending listed local files; 0 without a medium.
    virtual int64_t FreeSpace() = 0;
    // 27: closes files and rebuilds the media file list from the medium.
    virtual bool RefreshMediaFileList() = 0;
    // 28, 29: appends count bytes to the staged file / reads from the file of
    // OpenFile; the count done is stored in *done.
    virtual bool StorageFileWrite(void* buffer, uint32_t count, uint32_t* written) = 0;
    virtual bool StorageFileRead(void* buffer, uint32_t count, uint32_t* read) = 0;
    // 30: writes the listed files not yet on the medium as a new session, in
    // the background.
    virtual bool EndSession() = 0;
    // 31: removes a file from the list; only a staged file is deleted.
    virtual bool DeleteFileA(ACE_CString name) = 0;
    // 32: entries in the media file list.
    virtual int FileCount() = 0;
    // 33: the staging folder of CreateFileA (ends in a separator).
    virtual void SetTempPath(ACE_CString path) = 0;

protected:
    StorageDevice() = default;
    ~StorageDevice() = default;
    StorageDevice(const StorageDevice&) = delete;
    StorageDevice& operator=(const StorageDevice&) = delete;
};

// The exports' types, and their names as the handler binds them.
extern "C" {
using StorageDllNameFn = const char* (*)();
using StorageCreateDeviceFn = StorageDevice* (*)();
using StorageDestroyDeviceFn = void (*)(StorageDevice*);
}

// Defines a driver's exports, with and without the leading underscore.
// name_function answers the driver's name; create_function makes a device
// and answers it; destroy_function(StorageDevice*) frees one.
#define STORAGE_DRIVER_EXPORTS(name_function, create_function, destroy_function) \
    extern "C" __attribute__((visibility("default"))) const char* _DLL_Name() { return name_function(); } \
    extern "C" __attribute__((visibility("default"))) StorageDevice* _CreateDevice() { return create_function(); } \
    extern "C" __attribute__((visibility("default"))) void _DestroyDevice(StorageDevice* device) { destroy_function(device); } \
    extern "C" __attribute__((visibility("default"))) const char* DLL_Name() { return name_function(); } \
    extern "C" __attribute__((visibility("default"))) StorageDevice* CreateDevice() { return create_function(); } \
    extern "C" __attribute__((visibility("default"))) void DestroyDevice(StorageDevice* device) { destroy_function(device); }
