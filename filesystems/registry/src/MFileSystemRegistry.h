// The file system of the URL scheme "registry": keys are folders, values are
// files, and a value's type is its attribute letter (RegistryPath.h).
//
// A listing yields every subkey of the key, then every value, each in the
// store's order, as they stood when First ran (First takes one snapshot). A
// name that holds "/" or "\" cannot be addressed by a path: the listing logs
// it as skipped and goes on. Open answers 0, or -1 when the path names no
// root or no key.
//
// Streams are MRegistryValueStream objects over the value a path names; the
// mode "dc" stands for the key at the path itself, which it creates with the
// keys above it, so that a copied tree keeps its empty keys. OpenStream never
// answers an empty handle: a stream that cannot be set up raises a failure
// that names the path.
//
// One object serves one thread at a time; objects share nothing.
#pragma once

#include "RegistryPath.h"

#include "IO/IFileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

class MFileSystemRegistry : public Core::IFileSystem {
public:
    MFileSystemRegistry();
    ~MFileSystemRegistry() override;

    int Open(const Core::MPathString& path, const Core::MString& mode) override;
    void Close() override;
    bool First() override;
    bool Next() override;
    // A subkey's or value's name; the empty name for a key's default value.
    Core::MString GetName() override;
    // The listed key: the root name, then "/" and the key path.
    Core::MPathString GetPath() override;
    // Whether the path names a key, or a value of a key below the root.
    bool Exists(const Core::MPathString& path) override;
    // A value's data size without the four bytes of its type code; 0 for a key.
    int64_t GetSize() override;
    // The zero file time in all three.
    void GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) override;
    Core::MString GetAttrib() override;
    // The mode is "<open letters>[-<type set>]"; a path without "/" is an
    // entry of the open listing.
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString& path, const Core::MString& mode) override;
    // Removes the value at path, or else the key with its subkeys and values;
    // 0 when something was removed, -1 otherwise. A root key stays.
    int Delete(const Core::MPathString& path) override;

private:
    struct Entry {
        std::string name;
        uint32_t type;
        int64_t size;
    };

    const Entry* Current() const { return index_ < entries_.size() ? &entries_[index_] : nullptr; }

    Core::MPathString path_;
    RegistryPath place_;
    bool open_ = false;
    std::vector<Entry> entries_;
    size_t index_ = 0;
};
