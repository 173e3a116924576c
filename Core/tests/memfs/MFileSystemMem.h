// The in-memory test file system, scheme "memfs". Every object lists and opens
// the one store of the process (MemStore.h). Its root is the empty path;
// "/a", "a" and "a/" name the same entry.
//
// Test hooks, beside the file-system operations:
//   GetValue("open_path"), GetValue("open_mode"): the arguments of this
//     object's last Open;
//   GetValue("live_objects"), GetValue("destroyed_objects"): the plug-in's
//     file systems and streams alive now, and destroyed so far;
//   Command("reset", ""): empties the store.
#pragma once

#include "IO/IFileSystem.h"
#include "MemStore.h"

#include <string>
#include <vector>

namespace MemFS {

class MFileSystemMem : public Core::IFileSystem {
public:
    // 0 for a folder, -1 for a file, 1 for a missing path. The mode filters:
    // only entries that carry every attribute letter of it are listed.
    int Open(const Core::MPathString& folder, const Core::MString& mode) override;
    void Close() override;
    bool First() override;
    // False also before First.
    bool Next() override;
    // The empty text without a current entry.
    Core::MString GetName() override;
    Core::MPathString GetPath() override { return openPath_; }
    bool Exists(const Core::MPathString& path) override;

    int64_t GetSize() override;
    void GetTimes(Core::MFileTime& creation, Core::MFileTime& lastAccess, Core::MFileTime& lastWrite) override;
    Core::MString GetAttrib() override;

    // Honours the main letters r, w, c, o, a and d, the attribute part (for
    // an entry it creates; a file without any gets "a") and the flag d. A
    // failure raises "Unable to open file (<mode>): '<path>'".
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString& path, const Core::MString& mode) override;
    // 0 when a file or an empty folder was removed; 1 for a missing entry,
    // the root or a folder that holds entries.
    int Delete(const Core::MPathString& path) override;
    Core::MString Command(const Core::MString& command, const Core::MString& argument) override;

    Core::MString GetValue(const Core::MString& key) override;

private:
    // The current entry, or null.
    NodePtr Current() const;

    LiveToken token_;
    Core::MPathString openPath_{""};
    Core::MString openMode_;
    bool opened_ = false;
    std::vector<std::pair<std::string, NodePtr>> listing_;
    size_t next_ = 0;  // 1 + the index of the current entry; 0 before First
};

}  // namespace MemFS
