// The stream an operation gets for an entry that is not copied (a folder, a
// skipped file): it reads nothing and takes nothing, so the operation ends at
// its first Step.
#pragma once

#include "IO/IByteStream.h"
#include "Object/MReference.h"

class EmptyStream : public Core::IByteStream {
public:
    // 0: nothing is read.
    int64_t Read(char* buffer, int64_t count) override;
    // 0: nothing is taken.
    int64_t Write(const char* buffer, int64_t count) override;
    void Close() override {}

    // A new empty stream behind a handle.
    static Core::MReference<Core::IByteStream> Make();
};
