// The system calls that load, search and unload plug-in libraries.
#pragma once

#include "Plugin/IPlugin.h"
#include "String/MString.h"

namespace Core {

// Opens the first 1024 bytes of the file for reading and closes it again; a
// failure only writes "File error: " and the system text to the trace. Loading
// goes on either way.
void TryReadingPluginFile(const MString& path);

// Loads the library at the absolute path, resolving all its symbols at once.
// Raises "Unable to load <path>, <loader text>".
void* OpenPluginLibrary(const MString& path);

// The library's export CreatePluginFunc. Raises "Unable to find
// CreatePluginFunc in <path>, <loader text>".
CreatePluginFunction FindPluginFactory(void* library, const MString& path);

// Unloads a library that OpenPluginLibrary loaded; null does nothing.
void ClosePluginLibrary(void* library) noexcept;

// A loaded library that is unloaded again when the guard goes, unless
// Release handed it on.
class PluginLibraryGuard {
public:
    explicit PluginLibraryGuard(void* library) : library_(library) {}
    ~PluginLibraryGuard() { ClosePluginLibrary(library_); }
    PluginLibraryGuard(const PluginLibraryGuard&) = delete;
    PluginLibraryGuard& operator=(const PluginLibraryGuard&) = delete;

    void* Get() const { return library_; }
    // The library, now the caller's to unload.
    void* Release() {
        void* library = library_;
        library_ = nullptr;
        return library;
    }

private:
    void* library_;
};

}  // namespace Core
