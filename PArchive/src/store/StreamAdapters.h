// The two stream adapters under the block store, which needs a seekable
// stream whose writes either complete or fail.
#pragma once

#include "IO/IByteStream.h"
#include "Object/MReference.h"

#include <cstdint>

// A plain stream seen as a seekable one: it counts the bytes read and written
// as its position and refuses every Seek ("buffered seekable stream not
// implemented"), so a store over it can write an archive front to back only.
class MByteStreamSeekBuffer : public Core::IByteStreamSeek {
public:
    explicit MByteStreamSeekBuffer(Core::MReference<Core::IByteStream> inner);

    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    void Close() override;
    int64_t Seek(int64_t offset, char origin) override;
    int64_t GetPosition() override;

private:
    Core::MReference<Core::IByteStream> inner_;
    int64_t position_ = 0;
};

// Repeats reads and writes on a seekable stream until every byte has moved.
// A read stops short only at the end of the data; a write that stops short
// (the inner stream takes nothing more) raises "write failed". A negative
// answer of the inner stream is a failure: "read failed" or "write failed".
class MWriteAllSeekStream : public Core::IByteStreamSeek {
public:
    explicit MWriteAllSeekStream(Core::MReference<Core::IByteStreamSeek> inner);

    int64_t Read(char* buffer, int64_t count) override;
    int64_t Write(const char* buffer, int64_t count) override;
    void Close() override;
    int64_t Seek(int64_t offset, char origin) override;
    int64_t GetPosition() override;

private:
    Core::MReference<Core::IByteStreamSeek> inner_;
};
