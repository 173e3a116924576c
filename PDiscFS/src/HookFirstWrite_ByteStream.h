// The stream the "cdw" file system hands out: it passes every call through
// to the stream on the staging file, and its first Write starts the
// background job that prepares the medium when the file system asked for it
// (copy before erase, or an erase left to the job). The engine's writes never
// wait for the job.
#pragma once

#include "IO/IByteStream.h"
#include "Object/MReference.h"

class HookFirstWrite_ByteStream : public Core::IByteStream {
public:
    explicit HookFirstWrite_ByteStream(Core::MReference<Core::IByteStream> inner);
    ~HookFirstWrite_ByteStream() override;

    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    void Close() override;

private:
    Core::MReference<Core::IByteStream> inner_;
    int firstWrite_ = 1;
};

// Starts the background job on the core's worker pool and returns at once.
void StartBackgroundCopyErase();
