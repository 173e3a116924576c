// A byte stream over a stored file: its size, times and attributes.
#pragma once

#include "IO/IByteStream.h"
#include "Platform/WinTime.h"
#include "String/MString.h"

#include <cstdint>

namespace Core {

// Slots after IByteStreamSeek's: GetSize, GetTimes, SetTimes, GetAttrib,
// SetAttrib.
class IFile : public IByteStreamSeek {
public:
    ~IFile() override;

    // The size of the file now, in bytes.
    virtual int64_t GetSize() = 0;

    // Reads the file's creation, last-access and last-write times.
    virtual void GetTimes(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) = 0;
    // Sets the three times on the open file.
    virtual void SetTimes(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) = 0;

    // The file's attribute letters as stored (see IO/FileAttributes.h).
    virtual MString GetAttrib() = 0;
    // Replaces the file's attributes by those of the letters; a failure
    // raises "set attributes failed: " with the path.
    virtual void SetAttrib(const MString& letters) = 0;
};

}  // namespace Core
