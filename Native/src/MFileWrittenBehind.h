// The stream of a new file that the local file system may write behind
// (FileWriters.h): it gathers the bytes written to it. Once they pass
// FileWriters::kLargestFile, or a caller asks for more than writing on
// (a seek elsewhere, times, attributes, a read), the stream opens the file
// the ordinary way through openNow and goes on as that stream, the bytes
// so far written to it first.
#pragma once

#include "FileWriters.h"

#include "IO/IFile.h"
#include "Object/MReference.h"

#include <functional>
#include <memory>
#include <string_view>

// Writes all of bytes to stream, which may take fewer at a time.
void WriteWhole(Core::IByteStream& stream, std::string_view bytes);

class MFileWrittenBehind : public Core::IFile {
public:
    using OpenNow = std::function<Core::MReference<Core::IFile>()>;

    MFileWrittenBehind(std::shared_ptr<FileWriters::File> file, OpenNow openNow);

    // Whether the stream went on as an ordinary one: its file is then not
    // handed over.
    bool OpenedNow() const { return opened_.IsValid(); }

    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    void Close() override;
    int64_t Seek(int64_t offset, char origin) override;
    int64_t GetPosition() override;
    int64_t GetSize() override;
    void GetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) override;
    void SetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) override;
    Core::MString GetAttrib() override;
    void SetAttrib(const Core::MString& letters) override;

private:
    // The ordinary stream, opened and given the bytes gathered when first asked for.
    Core::IFile& Opened();

    std::shared_ptr<FileWriters::File> file_;
    OpenNow openNow_;
    Core::MReference<Core::IFile> opened_;
};
