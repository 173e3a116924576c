// The storage handler (libPDiscStore.so) as the disc-writing service uses it:
// one object made at start, called from one thread for every disc command.
//
//     MStorageFileSystem storage;             // scans File/storage_*.so
//     if (storage.Open("sr0:", "") == 0) {    // loads the drive's driver
//         storage.Erase(true);
//         while (storage.Progress() < 100) …
//     }
//
// The drivers are the libraries File/storage_*.so of the program folder (the
// folder of the running executable), scanned once by the constructor. The
// preferred driver, chosen when several drivers report one drive, is the
// setting "cdw/preferred_driver" at construction until Command("driver", …)
// replaces it.
//
// Media operations forward to the open drive's device and answer what it
// answers; without an open drive they leave Disc::kErrorAccessDenied as the
// last error and answer 0, false or empty text (Progress answers 100). A
// failure raised inside, a driver's too, is logged and raised again.
#pragma once

#include "MStorageFile.h"
#include "Platform/WinTime.h"

#include <ace/SString.h>

#include <cstdint>
#include <memory>

class StorageHandler;

class MStorageFileSystem {
public:
    MStorageFileSystem();
    ~MStorageFileSystem();
    MStorageFileSystem(const MStorageFileSystem&) = delete;
    MStorageFileSystem& operator=(const MStorageFileSystem&) = delete;

    // Virtual operations, in slot order.
    virtual int LoadMedia();
    virtual int EjectMedia();
    virtual bool MediaReady();
    virtual bool Erase(bool quick);
    virtual void Format(int mode);
    virtual int Progress();
    virtual void WaitForCompletion();
    virtual int SupportedMediaTypes();
    virtual ACE_CString MediaType();
    virtual int SupportedWritingSpeeds();
    virtual bool SetWriteSpeed(int speedBit);
    virtual ACE_CString MediaID();
    virtual void MediaID(ACE_CString label);
    // "erase" ("quick" erases quickly), "load media", "eject media",
    // "media ready", "progress" (their answers as decimal text), "driver"
    // (the value, lower-cased, becomes the preferred driver), "addfile" (the
    // device adds the local file of that path, taken as given: "1" or "0").
    // The name ignores case; other values are lower-cased; other names do
    // nothing and answer empty text.
    virtual ACE_CString Command(ACE_CString name, ACE_CString value);
    // "label" and "driver_support_list" of the current drive while no drive
    // text is kept; empty text otherwise.
    virtual ACE_CString GetValue(ACE_CString name);
    virtual bool EndSession();
    virtual int64_t FreeSpace();

    // Opens a drive (0) or answers 1 no driver at all, 2 the chosen driver is
    // not listed, 3 the drive is not listed or its driver makes no device, 4
    // the driver fails to load, or the device's own negative refusal. A drive
    // is named by its text up to and including its first ":", ignoring ASCII
    // case ("sr0:/x" opens "sr0:"). An empty drive puts the listing on the
    // first drive (0; 1 without drivers).
    int Open(ACE_CString drive, ACE_CString filter);
    void Close();
    // The listing of the drives: First answers whether there is any, Next
    // whether one is current after advancing.
    bool First();
    bool Next();
    // The drive text that a failed Open kept (upper-cased); empty otherwise.
    ACE_CString GetPath();
    // The current drive's name; empty while a drive text is kept.
    ACE_CString GetName();
    int64_t GetSize();
    // Sets none of the three times.
    void GetTimes(Core::FILETIME& creation, Core::FILETIME& lastAccess, Core::FILETIME& lastWrite);
    ACE_CString GetAttrib();
    // A stream on the file named by the part of name after its last "/" in the
    // open drive's next session ("r": read, else created); the caller deletes
    // it. Null without an open drive.
    MStorageFile* OpenStream(ACE_CString name, ACE_CString mode);
    // Whether a drive of that exact name is listed.
    bool Exists(ACE_CString name);
    // Does nothing; 0.
    int Delete(ACE_CString name);

private:
    std::unique_ptr<StorageHandler> handler_;
};
