// A stream on one file of the open drive's next session, as
// ../MStorageFile.h describes it, with plain texts; copies share the device
// file.
#pragma once

#include <cstdint>
#include <string>

class StorageDevice;

class MStorageFile {
public:
    MStorageFile(const char* name, const char* mode, StorageDevice* device);
    MStorageFile(const MStorageFile& other) = default;
    MStorageFile& operator=(const MStorageFile& other) = default;
    virtual ~MStorageFile();

    virtual int64_t Read(char* buffer, int64_t count);
    virtual int64_t Write(const char* buffer, int64_t count);

    void Close();
    bool IsOpen() const { return is_open_; }

private:
    std::string name_;
    std::string mode_;
    StorageDevice* device_;
    bool is_open_;
};
