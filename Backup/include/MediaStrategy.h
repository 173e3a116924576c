// The target iterator's adviser for the medium a target lives on: whether
// media is ready, how much room is left, preparing it before writing and
// finalising it after, and asking the user for new media.
//
// MediaStrategy serves fixed disks and network folders; RemovableMediaStrategy
// a file system that offers Core::IRemovableFileSystem; MBurnMediaStrategy
// the disc file system "cdw". They reach the user, the status file and the
// watchdog only through their observers (MediaObserver.h). Every question and
// every long operation is wrapped in the watchdog's pause (kind 2) and resume
// (kind 3), the resume also when the user cancels or the operation fails.
// All of it runs on the job's thread.
#pragma once

#include "MediaObserver.h"

#include "IO/IFileSystem.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <array>
#include <cstdint>

class MediaStrategy : public Core::IObject {
public:
    using FileSystemRef = Core::MReference<Core::IFileSystem>;

    // The file system of the target location.
    explicit MediaStrategy(FileSystemRef fileSystem);

    // Registers an observer (not owned) in the first free of ten places;
    // false when all are taken.
    bool AddObserver(MediaObserver* observer);
    // Tells the observers in order; the first non-zero answer at once (later
    // observers are not asked), 0 when every one answered 0.
    int NotifyObservers(int kind, const Core::MString& first, const Core::MString& second);

    // On a removable drive first asks "Please insert a new media in
    // <location>"; then, until at least 5,373,952 bytes are free, asks "Out
    // of space. Free some space on <location> to continue". False when the
    // user cancelled.
    virtual bool RequestNewMedia(const Core::MString& location, const Core::MString& title);
    virtual bool MediaReady();
    virtual bool PrepareMedia(bool format, bool erase);
    virtual bool FinalizeMedia();
    // The file system's "free_space" and "max_file_size"; -1 when it answers
    // no number.
    virtual int64_t FreeSpace();
    virtual int64_t MaxFileSize();
    virtual void Shutdown();
    // Whether the drive of location can take another medium when this one is
    // full: a removable drive can; a fixed disk or a network folder only
    // offers the room that is freed on it.
    virtual bool TakesNewMedia(const Core::MString& location);

    static constexpr int64_t kLeastRoom = 5373952;

protected:
    // While it lives, the watchdog is paused.
    class LengthyOperation {
    public:
        explicit LengthyOperation(MediaStrategy& strategy);
        ~LengthyOperation();
        LengthyOperation(const LengthyOperation&) = delete;
        LengthyOperation& operator=(const LengthyOperation&) = delete;

    private:
        MediaStrategy& strategy_;
    };

    // Asks the user, the watchdog paused; true when the user cancelled.
    bool AskCancelled(const Core::MString& title, const Core::MString& request);
    // "Please insert a new media in <location>" under the title.
    bool AskForNewMedia(const Core::MString& location, const Core::MString& title);
    // The file system's answer to key as a number; -1 when it is none.
    int64_t NumberValue(const char* key);

    // Whether location lies on a removable drive (the mount table's kind).
    virtual bool OnRemovableDrive(const Core::MString& location);
    // Waits between the polls of a long operation.
    virtual void Sleep(uint32_t milliseconds);

    FileSystemRef fileSystem_;

private:
    std::array<MediaObserver*, 10> observers_{};
};

using MediaStrategyRef = Core::MReference<MediaStrategy>;
