// The byte streams through which every byte of the virtual file system passes.
//
// A file system's OpenStream hands out an MReference<IByteStream>; the object
// behind it may also implement the longer interfaces, which a caller reaches
// by making an IByteStreamSeek or IFile handle onto the same object (a handle
// of the wrong type raises "Bad type, " when it is used). Each interface
// appends its operations after those of its base, never between them: the
// order is the contract between separately built plug-ins and their callers.
//
// Streams take no locks; one stream serves one thread at a time. A stream
// over a resource closes itself when its last handle goes.
#pragma once

#include "Object/IObject.h"

#include <cstdint>

namespace Core {

// Slots after IObject's: Read, Write, Close.
class IByteStream : public IObject {
public:
    ~IByteStream() override;

    // Copies up to count bytes from the current position into buffer,
    // advances the position by the number copied and answers it; 0 at the end
    // of the data. Fewer bytes may come back before the end: callers read on
    // until 0. A failure raises (one legacy stream answers -1 instead, which
    // callers must treat as a failure).
    virtual int64_t Read(char* buffer, int64_t count) = 0;

    // Writes count bytes at the current position, advances it and answers
    // the number written, which may be less: a caller that must write
    // everything repeats with the rest. A failure raises (or answers -1, as
    // for Read).
    virtual int64_t Write(const char* buffer, int64_t count) = 0;

    // Ends the stream and commits what is pending. A second Close, or the
    // destructor after it, does nothing more.
    virtual void Close() = 0;
};

// Slots after IByteStream's: Seek, GetPosition.
class IByteStreamSeek : public IByteStream {
public:
    ~IByteStreamSeek() override;

    // Sets the position and answers it. origin 'b': offset from the start;
    // 'e': from the end (offset 0 is the end itself); any other letter: from
    // the current position.
    virtual int64_t Seek(int64_t offset, char origin) = 0;

    // The current position.
    virtual int64_t GetPosition() = 0;
};

}  // namespace Core
