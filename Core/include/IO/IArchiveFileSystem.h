// A file system that lives inside one container stream: the backup archive.
// Its file-system plug-in still answers "Core::IFileSystem" as its interface
// type. The name carries no namespace.
//
// Without an archive open, OpenStream, First, Next, GetAttrib, ArchiveSize,
// SetCompression, SetEncryption and the command "rollback" raise "store null".
#pragma once

#include "IO/IByteStream.h"
#include "IO/IFileSystem.h"
#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <cstdint>

// Slots after IFileSystem's: OpenArchive (stream), OpenArchive (path),
// CloseArchive, ArchiveSize, SetCompression, SetEncryption, SetPassword. A
// class that overrides one OpenArchive brings the other into scope with
// "using IArchiveFileSystem::OpenArchive;".
class IArchiveFileSystem : public Core::IFileSystem {
public:
    ~IArchiveFileSystem() override;

    // Takes an open stream as the container: a mode holding "r" reads the
    // archive's index and values from it, any other starts an empty archive
    // on it. The caller opened the stream, on the file system of the
    // container's location. This default raises "Not implemented".
    virtual void OpenArchive(Core::MReference<Core::IByteStream> /*container*/, const Core::MString& /*mode*/) {
        Core::Raise(Core::kNotImplementedCode, "Not implemented");
    }

    // Resolves path to its file system through the file-system handler,
    // opens the container there with OpenContainer and goes on as the stream
    // form.
    virtual void OpenArchive(const Core::MPathString& path, const Core::MString& mode) = 0;

    // Writes what is pending (index, values) and releases the container.
    virtual void CloseArchive() = 0;

    // The size of the archive in bytes.
    virtual int64_t ArchiveSize() = 0;

    // Levels 0 to 9; any other raises "Compression level out of range" or
    // "Encryption level out of range".
    virtual void SetCompression(int level) = 0;
    virtual void SetEncryption(int level) = 0;

    // The password of the archive's encryption and password checks from now
    // on; works also without an open archive.
    virtual void SetPassword(Core::MString password) = 0;

    // Opens the container at path on location, the file system that holds
    // it. An existing container opens with mode. A missing one opens with
    // "cwo" (created empty) when mode writes, and raises "Archive not found: "
    // with the path when mode reads ("r"), so a read never makes an archive.
    // Function code 48603159.
    static Core::MReference<Core::IByteStream> OpenContainer(Core::IFileSystem& location, const Core::MPathString& path,
                                                             const Core::MString& mode);
};

// The command that asks an archive opened for reading whether its stored
// index was missing or could not be read, so that its walk lists what a scan
// of its blocks found (entries may be missing): "1" when so, else "".
inline constexpr char kIndexRebuiltCommand[] = "index_rebuilt";
