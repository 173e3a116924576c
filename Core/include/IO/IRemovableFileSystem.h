// A file system on media that the user changes (a tape, a cartridge, a disc
// drive run as a device): besides its files it prepares and finalises its
// media and reports the progress of those long operations.
//
// No file system of this system offers it yet. The engine's removable-media
// strategy drives one through these operations alone; a long operation
// (PrepareMedia, FinalizeMedia) answers at once and its progress is then read
// with GetStatus until it reports 100 percent or an error.
#pragma once

#include "IO/IFileSystem.h"
#include "String/MString.h"

#include <cstdint>

namespace Core {

// Slots after IFileSystem's: PrepareMedia, FinalizeMedia, GetStatus,
// MediaReady, EjectMedia, LoadMedia, FreeSpace, MaxFileSize.
class IRemovableFileSystem : public IFileSystem {
public:
    ~IRemovableFileSystem() override;

    // Starts preparing the media: mode 2 formats, 1 erases, 0 does nothing
    // but ready it. False when it could not be started.
    virtual bool PrepareMedia(int mode) = 0;
    // Starts closing the media after writing (flag 1). False when it could
    // not be started.
    virtual bool FinalizeMedia(int flag) = 0;
    // The progress of the operation under way: ten fields separated by ";",
    // the first the percentage, the second the task, the tenth an error code
    // (0 or empty for none). The empty text when the device cannot be asked.
    virtual MString GetStatus() = 0;
    // Whether media is in and ready for use.
    virtual bool MediaReady() = 0;
    virtual bool EjectMedia() = 0;
    virtual bool LoadMedia() = 0;
    // Free bytes on the media.
    virtual int64_t FreeSpace() = 0;
    // The largest file the media takes; -1 for no limit.
    virtual int64_t MaxFileSize() = 0;
};

}  // namespace Core
