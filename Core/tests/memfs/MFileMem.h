// A stream over one node of the in-memory store, with the operations of a
// stored file. Writes reach the shared node at once, so every other stream
// and file-system object sees them. Read and write after Close raise, as the
// native file does.
#pragma once

#include "IO/IFile.h"
#include "MemStore.h"

#include <string>

namespace MemFS {

class MFileMem : public Core::IFile {
public:
    // A stream at position on the node at key. A stream opened with
    // deleteOnClose removes its entry on Close.
    MFileMem(std::string key, NodePtr node, bool canRead, bool canWrite, int64_t position, bool deleteOnClose);
    // Closes the stream if it is still open.
    ~MFileMem() override;

    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    void Close() override;
    // A position before the start raises "seek <offset> from <origin> failed";
    // one past the end reads nothing and a write there fills the gap with zeros.
    int64_t Seek(int64_t offset, char origin) override;
    int64_t GetPosition() override { return position_; }
    int64_t GetSize() override;
    void GetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) override;
    void SetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) override;
    Core::MString GetAttrib() override;
    void SetAttrib(const Core::MString& letters) override;

private:
    LiveToken token_;
    std::string key_;
    NodePtr node_;
    bool canRead_;
    bool canWrite_;
    bool deleteOnClose_;
    bool closed_ = false;
    int64_t position_;
};

}  // namespace MemFS
