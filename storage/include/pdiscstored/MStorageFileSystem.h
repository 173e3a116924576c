// The diagnosis build of the storage handler, libpdiscstored.so: the same
// handler as libPDiscStore.so (see ../MStorageFileSystem.h) with a plain
// interface and more log lines. No other part of the system loads it.
//
// It differs in this:
// - texts are plain character strings; a text it answers stays valid until
//   the next call on the same object;
// - the preferred driver comes from the line "cdw/preferred_driver=<name>"
//   of "cairnstow.ini" in the running program's folder, not from the
//   settings of the process;
// - the drivers' exports are bound without the leading underscore
//   ("DLL_Name", "CreateDevice", "DestroyDevice");
// - Command passes its value on unchanged;
// - every operation logs its entry and exit as trace lines.
#pragma once

#include "Platform/WinTime.h"
#include "pdiscstored/MStorageFile.h"

#include <cstdint>
#include <memory>
#include <string>

class StorageHandler;

class MStorageFileSystem {
public:
    MStorageFileSystem();
    ~MStorageFileSystem();
    MStorageFileSystem(const MStorageFileSystem&) = delete;
    MStorageFileSystem& operator=(const MStorageFileSystem&) = delete;

    int LoadMedia();
    int EjectMedia();
    bool MediaReady();
    bool Erase(bool quick);
    void Format(int mode);
    int Progress();
    void WaitForCompletion();
    int SupportedMediaTypes();
    const char* MediaType();
    int SupportedWritingSpeeds();
    bool SetWriteSpeed(int speedBit);
    const char* MediaID();
    void MediaID(const char* label);
    const char* Command(const char* name, const char* value);
    const char* GetValue(const char* name);
    bool EndSession();
    int64_t FreeSpace();

    int Open(const char* drive, const char* filter);
    void Close();
    bool First();
    bool Next();
    const char* GetPath();
    const char* GetName();
    int64_t GetSize();
    void GetTimes(Core::FILETIME& creation, Core::FILETIME& lastAccess, Core::FILETIME& lastWrite);
    const char* GetAttrib();
    MStorageFile* OpenStream(const char* name, const char* mode);
    bool Exists(const char* name);
    int Delete(const char* name);

private:
    const char* Keep(std::string text);

    std::unique_ptr<StorageHandler> handler_;
    std::string answer_;
};

// The preferred driver that the settings file at path names: the value of
// the last line whose first 20 characters are "cdw/preferred_driver" in any
// case, lower-cased, with its first "%cairnstow%" replaced by programFolder;
// empty when no line names one or the file cannot be read. Each line found is
// logged.
std::string PreferredDriverFromSettings(const std::string& path, const std::string& programFolder);
