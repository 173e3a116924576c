// The storage handler's work, shared by both builds of the handler library
// (libPDiscStore.so with its ACE_CString interface, libpdiscstored.so with
// its plain one): the scan of the drivers, the drive list with its cursor,
// the open device and the forwarding of media operations.
//
// The scan runs once, in the constructor: every File/storage_*.so of the
// program folder, in name order, loaded by absolute path, asked for its name
// and its drives, and unloaded again. Opening a drive loads the driver chosen
// for it and keeps it, with its device, until the next Close or Open.
//
// Errors: operations answer codes and leave the reason in Disc::GetLastError
// as the interface below states; a failure raised inside (a driver's too) is
// logged as an "X" line and raised again. One thread at a time may use an
// object; the maps take their lock for every access all the same.
#pragma once

#include "Platform/WinTime.h"
#include "StorageDevice.h"

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

// What tells the two builds apart.
struct HandlerFlavour {
    // Prefix of the exports' names: "_" or "".
    const char* exportPrefix;
    // Command lower-cases the value it passes on (the "addfile" path excepted).
    bool lowerCommandValues;
    // Entry and exit of each operation and the extra debug lines are logged.
    bool verbose;
};

class StorageHandler {
public:
    // One device as the drivers report it.
    struct Drive {
        std::string name;         // the driver's DeviceName ("sr0:")
        std::string description;  // its DeviceDesc, answered as the label
        std::string drivers;      // every driver that reports it, "," between, in scan order
    };

    // programFolder ends in "/"; preferredDriver may be empty.
    StorageHandler(std::string programFolder, std::string preferredDriver, HandlerFlavour flavour);
    ~StorageHandler();
    StorageHandler(const StorageHandler&) = delete;
    StorageHandler& operator=(const StorageHandler&) = delete;

    // Media operations: the open device's answer; without one,
    // Disc::kErrorAccessDenied and 0, false or empty text (Progress: 100).
    int LoadMedia();
    int EjectMedia();
    bool MediaReady();
    bool Erase(bool quick);
    void Format(int mode);
    int Progress();
    void WaitForCompletion();
    int SupportedMediaTypes();
    std::string MediaType();
    int SupportedWritingSpeeds();
    bool SetWriteSpeed(int speedBit);
    std::string MediaID();
    void MediaID(const std::string& label);
    bool EndSession();
    int64_t FreeSpace();

    // "erase" (value "quick"), "load media", "eject media", "media ready",
    // "progress", "driver" (sets the preferred driver), "addfile" (the
    // device's AddFile of the path exactly as given); the name ignores case.
    std::string Command(const std::string& name, const std::string& value);
    // "label" and "driver_support_list" of the cursor's drive while no drive
    // text is kept; empty otherwise.
    std::string GetValue(const std::string& name);

    // Closes, then: with a drive, opens it (0), or answers 1 no driver at
    // all, 2 its driver is not listed, 3 the drive is not listed or its driver
    // makes no device, 4 the driver fails to load, or the device's own
    // negative refusal. The drive is found by its text up to and including
    // the first ":", ignoring ASCII case. With an empty drive: the cursor on
    // the first drive (0), or 1 when there is no driver.
    int Open(const std::string& drive, const std::string& filter);
    void Close();
    bool First();
    bool Next();
    std::string GetPath();
    std::string GetName();
    int64_t GetSize() { return 0; }
    void GetTimes(Core::FILETIME& creation, Core::FILETIME& lastAccess, Core::FILETIME& lastWrite);
    std::string GetAttrib() { return {}; }
    // Whether a drive of that name is listed.
    bool Exists(const std::string& name);
    int Delete(const std::string&) { return 0; }

    // The open device, null when none; for the handler's streams.
    StorageDevice* Device() const { return device_; }
    // The name a stream on path gets: the part after its last "/".
    static std::string StreamName(const std::string& path);

    bool Verbose() const { return flavour_.verbose; }

private:
    struct Driver {
        std::string name;
        std::string fileName;  // name only, in File/
    };

    int InitDllMap();
    int InitDeviceDll(const std::string& drive);
    // Index of the drive that drive names, -1 when none; drivesLock_ held.
    int FindDriveLocked(const std::string& drive) const;
    std::string DriverFile(const std::string& name) const;
    std::string DriverPath(const std::string& fileName) const { return programFolder_ + "File/" + fileName; }
    std::string ExportName(const char* name) const { return std::string(flavour_.exportPrefix) + name; }
    bool CursorValid() const { return cursor_ < drives_.size(); }

    std::string drive_;
    std::string filter_;
    std::string programFolder_;
    std::string preferredDriver_;
    StorageDevice* device_ = nullptr;
    void* driverLibrary_ = nullptr;
    StorageDestroyDeviceFn destroyDevice_ = nullptr;
    HandlerFlavour flavour_;

    mutable std::shared_mutex driversLock_;
    std::vector<Driver> drivers_;
    mutable std::shared_mutex drivesLock_;
    std::vector<Drive> drives_;
    size_t cursor_ = SIZE_MAX;
};
