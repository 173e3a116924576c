/*
 * Carries a stream's open, read, write and close to the device it was given. Each call runs as a
 * lambda inside StorageLog::Guarded under its own function text, so a failure is logged before it
 * travels on. A null device is answered here with false or 0, or ignored by Close.
 */
#include "StreamCalls.h"

#include "StorageLog.h"

namespace StreamCalls {

namespace {
using StorageLog::kStreamUnit;
constexpr char kFnOpen[] = "57302214";
constexpr char kFnRead[] = "57302215";
constexpr char kFnWrite[] = "57302216";
constexpr char kFnClose[] = "57302217";
}  // namespace

bool Open(StorageDevice* device, const std::string& name, const std::string& mode) {
    return StorageLog::Guarded(false, kStreamUnit, __LINE__, kFnOpen, [&] {
        if (device == nullptr) return false;
        // The mode is compared as a whole: "rb" or an empty mode goes to CreateFileA.
        return mode == "r" ? device->OpenFile(name.c_str()) : device->CreateFileA(name.c_str(), -1);
    });
}

int64_t Read(StorageDevice* device, char* buffer, int64_t count) {
    return StorageLog::Guarded(false, kStreamUnit, __LINE__, kFnRead, [&]() -> int64_t {
        uint32_t done = 0;
        // A device that answers false gives 0 whatever it left in done, so a failure and a read of
        // nothing look alike.
        if (device == nullptr || !device->StorageFileRead(buffer, static_cast<uint32_t>(count), &done)) return 0;
        return done;
    });
}

int64_t Write(StorageDevice* device, const char* buffer, int64_t count) {
    return StorageLog::Guarded(false, kStreamUnit, __LINE__, kFnWrite, [&]() -> int64_t {
        uint32_t done = 0;
        // The interface takes a plain pointer; a write never changes the data.
        if (device == nullptr || !device->StorageFileWrite(const_cast<char*>(buffer), static_cast<uint32_t>(count), &done)) return 0;
        return done;
    });
}

void Close(StorageDevice* device) {
    StorageLog::Guarded(false, kStreamUnit, __LINE__, kFnClose, [&] {
        if (device != nullptr) device->CloseFile();
    });
}

}  // namespace StreamCalls
