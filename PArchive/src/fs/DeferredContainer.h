// The file of an archive that a write replaces, opened only when the first
// byte goes to it.
//
// Until then the old file stays as it was: a write that is refused before it
// stores anything (a missing password, a level out of range, an entry name
// the index cannot hold) leaves the archive it would have replaced. The open
// mode is asked for at that moment, so that it can follow settings made
// after the archive was opened.
#pragma once

#include "IO/IByteStream.h"
#include "IO/IFileSystem.h"
#include "IO/MPathString.h"
#include "Object/MReference.h"

#include <functional>

class DeferredContainer : public Core::IByteStreamSeek {
public:
    DeferredContainer(Core::MReference<Core::IFileSystem> location, const Core::MPathString& path,
                      std::function<Core::MString()> mode);

    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    // Closes the file when it was opened; a file never opened stays untouched.
    void Close() override;
    int64_t Seek(int64_t offset, char origin) override;
    // 0 before the open: the replaced file starts empty.
    int64_t GetPosition() override;

    bool IsOpened() const { return file_.IsValid(); }

private:
    Core::IByteStream& File();
    // The opened file as a seekable stream; raises "Null reference" for a
    // file system whose streams cannot seek.
    Core::IByteStreamSeek& Seekable();

    Core::MReference<Core::IFileSystem> location_;
    Core::MPathString path_;
    std::function<Core::MString()> mode_;
    Core::MReference<Core::IByteStream> file_;
};
