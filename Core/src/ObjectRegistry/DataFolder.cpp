// Finding and making the data folder.
#include "ObjectRegistry/DataFolder.h"

#include "Object/Exception.h"
#include "Platform/EnvironmentFolders.h"
#include "Platform/RegistryStore.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace Core {

namespace {

constexpr int kFindCode = 58280247;
constexpr int kLocateCode = 91461518;
constexpr int kDefaultCode = 27809544;
constexpr int kPrepareCode = 51241464;
constexpr int kPassedOverCode = 91461519;

constexpr char kDataFolderTail[] = "/Morvane/Cairnstow/2";
// The group that may share a data folder made by root.
constexpr char kSharedGroup[] = "cairnstow";

constexpr mode_t kSharedFolderMode = 02770;
constexpr mode_t kOwnFolderMode = 0700;
constexpr mode_t kParentFolderMode = 0755;

// The id of the shared group; false when there is no such group.
bool SharedGroup(gid_t& group) {
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrnam_r(kSharedGroup, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    group = found->gr_gid;
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether folder is this process's user's own: it, or the nearest folder
// above it that exists (where it would be made), belongs to the user. Else
// false with why (an errno value, EACCES for a folder of another user).
bool BelongsToThisUser(const std::string& folder, int& why) {
    if (folder.empty() || folder.front() != '/') {
        why = EINVAL;
        return false;
    }
    std::string at = folder;
    struct stat info {};
    while (::stat(at.c_str(), &info) != 0) {
        if (errno != ENOENT || at == "/") {
            why = errno;
            return false;
        }
        const size_t slash = at.find_last_of('/', at.size() - 2);
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
    if (!S_ISDIR(info.st_mode)) {
        why = ENOTDIR;
        return false;
    }
    why = EACCES;
    return info.st_uid == ::geteuid();
}

}  // namespace

std::string CommonAppDataFolder() {
    if (std::string common = Platform::AbsolutePathFromEnvironment("CAIRNSTOW_COMMON_APPDATA"); !common.empty())
        return common;
    if (::geteuid() == 0) return "/var/lib";
    if (std::string data = Platform::AbsolutePathFromEnvironment("XDG_DATA_HOME"); !data.empty()) return data;
    const std::string home = Platform::HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string DefaultDataFolder() {
    const std::string common = CommonAppDataFolder();
    if (common.empty()) Raise(kDefaultCode, "No common application-data folder (no home folder is known)");
    return (common.back() == '/' ? common.substr(0, common.size() - 1) : common) + kDataFolderTail;
}

std::string LocateDataFolder(MissingDataFolderValue missing) {
    std::string folder;
    GuardedNoThrow(kLocateCode, [&] {
        if (const std::string recorded(GetAppDataPath().view()); !recorded.empty()) {
            int why = 0;
            if (BelongsToThisUser(recorded, why)) {
                folder = recorded;
                return;
            }
            folder = DefaultDataFolder();
            if (folder != recorded)
                LogError(kPassedOverCode,
                         "WARNING: the data folder " + recorded + " that the machine records is not this user's, " +
                             folder + " is used instead",
                         why);
            return;
        }
        folder = DefaultDataFolder();
        // The machine's record names root's folder only: a user's own stays
        // the user's (the machine's settings are not theirs to write).
        if (missing == MissingDataFolderValue::Record && ::geteuid() == 0)
            Platform::RegistryStore(Platform::RegistryHive::LocalMachine)
                .SetValue(kDataFolderKey, kDataFolderValue, Platform::RegistryValue::FromString(folder));
    });
    return folder;
}

void PrepareDataFolder(const std::string& folder) {
    GuardedNoThrow(kPrepareCode, [&] {
        const MPathString parent = MPathString(folder.c_str()).Parent();
        if (parent.Length() > 1) {
            if (const int error = Platform::MakeFolders(std::string(parent.view()), kParentFolderMode); error != 0)
                RaiseWithSystemText(kPrepareCode, "Unable to make the data folder " + folder, error);
        }
        if (::mkdir(folder.c_str(), kOwnFolderMode) != 0 && !(errno == EEXIST && IsFolder(folder)))
            RaiseWithSystemText(kPrepareCode, "Unable to make the data folder " + folder, errno);
        const bool shared = ::geteuid() == 0;
        gid_t group = 0;
        if (shared && SharedGroup(group) && ::chown(folder.c_str(), static_cast<uid_t>(-1), group) != 0)
            RaiseWithSystemText(kPrepareCode, "Unable to give the data folder " + folder + " its group", errno);
        if (::chmod(folder.c_str(), shared ? kSharedFolderMode : kOwnFolderMode) != 0)
            RaiseWithSystemText(kPrepareCode, "Unable to set the mode of the data folder " + folder, errno);
    });
}

const DataFolderLocation& FindDataFolder() {
    // Never destroyed: settings may still be read while the process ends
    // (a registry made anew by a library's end), after statics are gone.
    static const DataFolderLocation& location = *new DataFolderLocation([] {
        DataFolderLocation found;
        GuardedNoThrow(kFindCode, [&] {
            const std::string folder = LocateDataFolder();
            if (folder.empty()) return;
            found.folder = MPathString(folder.c_str());
            found.settingsFile = found.folder + MPathString(kSettingsFileName);
            struct stat info {};
            if (::stat(found.settingsFile.c_str(), &info) != 0) PrepareDataFolder(std::string(found.folder.view()));
        });
        return found;
    }());
    return location;
}

}  // namespace Core
