// A stream on one file of the open drive's next session, made by
// MStorageFileSystem::OpenStream. The device belongs to the storage handler:
// a stream must not outlive the drive it was opened on (the next Open or
// Close of the handler).
#pragma once

#include <ace/SString.h>

#include <cstdint>

class StorageDevice;

class MStorageFile {
public:
    // Mode "r" opens name for reading (the device's OpenFile); any other
    // creates it for writing (CreateFileA, no size hint).
    MStorageFile(ACE_CString name, ACE_CString mode, StorageDevice* device);
    // Closes the device's file.
    virtual ~MStorageFile();
    MStorageFile(const MStorageFile&) = delete;
    MStorageFile& operator=(const MStorageFile&) = delete;

    // Bytes read or written, 0 on failure; the device moves at most the low
    // 32 bits of count in one call.
    virtual int64_t Read(char* buffer, int64_t count);
    virtual int64_t Write(const char* buffer, int64_t count);

    void Close();
    // Whether the device opened or created the file.
    bool IsOpen() const { return is_open_; }

private:
    ACE_CString name_;
    ACE_CString mode_;
    StorageDevice* device_;
    bool is_open_;
};
