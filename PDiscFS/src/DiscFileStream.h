// A read-only, seekable stream over one file of a disc's session, read
// straight from the drive's device or image file (not through the
// disc-writing service): how the "cdw" file system hands out a burnt file.
//
// The device is opened by the constructor and closed by Close or the last
// handle. Write raises "Not implemented"; a read that fails raises with the
// system's text.
#pragma once

#include "DiscReader.h"
#include "IO/IByteStream.h"
#include "Platform/FileIO.h"

#include <string>

class DiscFileStream : public Core::IByteStreamSeek {
public:
    // Raises when the device cannot be opened.
    DiscFileStream(std::string devicePath, DiscMedia::DiscFile file);
    ~DiscFileStream() override;

    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    void Close() override;
    int64_t Seek(int64_t offset, char origin) override;
    int64_t GetPosition() override;

private:
    std::string devicePath_;
    DiscMedia::DiscFile file_;
    Core::Platform::FileDescriptor device_;
    int64_t position_ = 0;
};
