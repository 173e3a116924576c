/*
 * Tells a caller whether a folder's log was written since that caller last asked. FileChanged
 * looks for the log among the entries of path's parent folder, then compares its last-write time
 * with the one remembered for this key and path while the process runs. The first check of a pair
 * that finds the log therefore reports a change.
 */
#include "UIFileChanged.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MFileTime.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"

#include <cerrno>
#include <map>

namespace {

constexpr int kNoFileHandler = 18685236;

// The log's last-write time per "<key>/<path>", as the previous check saw it.
std::map<Core::MString, Core::MFileTime>& FileTimes() {
    static std::map<Core::MString, Core::MFileTime> times;
    return times;
}

}  // namespace

bool FileChanged(const Core::MString& path, const Core::MString& key) {
    std::map<Core::MString, Core::MFileTime>& times = FileTimes();
    Core::MReference<Core::IFileSystem> fs =
        Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(Core::MPathString(path).Parent()));
    if (!fs.IsValid()) Core::RaiseWithSystemText(kNoFileHandler, "No file handler found", errno);
    bool found = fs->First();
    while (found && fs->GetName() != Core::MString("cairnstow.log")) found = fs->Next();
    // A missing log counts as changed, and a time remembered earlier stays as it was.
    if (!found) {
        fs->Close();
        return true;
    }
    Core::MFileTime creation, lastAccess, lastWrite;
    fs->GetTimes(creation, lastAccess, lastWrite);
    fs->Close();
    const Core::MString entry = key + Core::MString("/") + path;
    const auto known = times.find(entry);
    // A different time is enough, even an older one.
    if (known != times.end() && known->second == lastWrite) return false;
    times[entry] = lastWrite;
    return true;
}
