/*
 * A stream that opens its file on construction and closes it on destruction, on a device it does
 * not own.
 */
#include "pdiscstored/MStorageFile.h"

#include "StreamCalls.h"

// is_open_ is computed from name_ and mode_, so the class must declare those two before it.
MStorageFile::MStorageFile(const char* name, const char* mode, StorageDevice* device)
    : name_(name), mode_(mode), device_(device), is_open_(StreamCalls::Open(device, name_, mode_)) {}

MStorageFile::~MStorageFile() {
    try {
        Close();
    } catch (...) {
        // Logged already; a destructor raises nothing.
    }
}

int64_t MStorageFile::Read(char* buffer, int64_t count) { return StreamCalls::Read(device_, buffer, count); }

int64_t MStorageFile::Write(const char* buffer, int64_t count) { return StreamCalls::Write(device_, buffer, count); }

void MStorageFile::Close() { StreamCalls::Close(device_); }
