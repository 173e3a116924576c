// An archive file in memory, for the tests and the fuzz target.
#pragma once

#include "IO/IFile.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ArchiveTest {

using Bytes = std::vector<uint8_t>;

// A file in memory over bytes that outlive it, so that a test can inspect,
// cut or change an archive after it was closed. maxWrite limits the bytes one
// Write takes (0: no limit); reads counts the Read calls.
class MemoryFile : public Core::IFile {
public:
    explicit MemoryFile(std::shared_ptr<Bytes> bytes, int64_t maxWrite = 0);

    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    void Close() override { closed = true; }
    int64_t Seek(int64_t offset, char origin) override;
    int64_t GetPosition() override { return position_; }
    int64_t GetSize() override { return int64_t(bytes_->size()); }
    void GetTimes(Core::FILETIME*, Core::FILETIME*, Core::FILETIME*) override {}
    void SetTimes(Core::FILETIME*, Core::FILETIME*, Core::FILETIME*) override {}
    Core::MString GetAttrib() override { return Core::MString(""); }
    void SetAttrib(const Core::MString&) override {}

    bool closed = false;
    int reads = 0;

private:
    std::shared_ptr<Bytes> bytes_;
    int64_t maxWrite_;
    int64_t position_ = 0;
};

Core::MReference<Core::IByteStream> MemoryStream(std::shared_ptr<Bytes> bytes, int64_t maxWrite = 0);

}  // namespace ArchiveTest
