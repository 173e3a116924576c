// A stream over one message: reading streams a temporary copy of the
// message; writing fills a temporary file that Close delivers into the mail
// store. The temporary file (TempMessageFiles.h) is removed when the stream
// closes, whatever happened.
#pragma once

#include "CommandProcessor.h"

#include "IO/IByteStream.h"
#include "Object/MReference.h"

#include <cstdint>
#include <string>

class MItemStream : public Core::IByteStream {
public:
    // Over the temporary file tempName (already made); target is the message
    // to write (a node of the tree of generation), null for reading.
    // createFailed: the message to write could not be made, so Close fails.
    MItemStream(std::string path, std::string tempName, Mail::File* target, uint64_t generation, bool write,
                bool createFailed);
    ~MItemStream() override;

    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    // For a write stream, delivers what was written; raises when that fails.
    void Close() override;

private:
    std::string path_;
    std::string tempName_;
    Mail::File* target_;
    uint64_t generation_;
    bool write_;
    bool createFailed_;
    Core::MReference<Core::IByteStream> inner_;
};
