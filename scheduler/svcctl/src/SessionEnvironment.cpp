/*
 * Collects the variables a job needs to reach its user's desktop session. JobSession takes them
 * from the environment of a running desktop shell of that user, found by name in the process list,
 * and adds the runtime folder itself when the shell gave none. The shell names come from the
 * scheduler's settings file, which is located through the machine registry, with a built-in list
 * as the fallback.
 */
#include "SessionEnvironment.h"

#include "IO/MPathString.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/RegistryNames.h"
#include "ObjectRegistry/SettingsFile.h"
#include "Platform/FileIO.h"
#include "Platform/RegistryStore.h"
#include "ProcessList.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace SessionEnvironment {

namespace {

constexpr std::string_view kRuntimeName = "XDG_RUNTIME_DIR";
constexpr std::array<std::string_view, 4> kSessionNames = {"DISPLAY", "WAYLAND_DISPLAY", kRuntimeName,
                                                           "DBUS_SESSION_BUS_ADDRESS"};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<std::string> SessionVariables(std::string_view block) {
    std::vector<std::string> found;
    std::vector<std::string_view> seen;
    while (!block.empty()) {
        // find gives npos when the last entry lacks its zero. Capping it at the block's size still
        // yields that entry, and the cap in the next step keeps remove_prefix inside the view.
        const size_t end = std::min(block.find('\0'), block.size());
        const std::string_view entry = block.substr(0, end);
        block.remove_prefix(std::min(end + 1, block.size()));
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = entry.substr(0, equals);
        if (std::find(kSessionNames.begin(), kSessionNames.end(), name) == kSessionNames.end()) continue;
        // The first entry of a name wins. The views in seen stay valid while block shrinks,
        // because they point into the caller's text.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        found.emplace_back(entry);
    }
    return found;
}

std::vector<std::string> DesktopShellNames(std::string_view setting) {
    std::vector<std::string> names;
    while (true) {
        const size_t comma = setting.find(',');
        // Without a further comma, substr reads npos as "to the end", so the last name is taken
        // before the loop breaks.
        const std::string_view name = Trimmed(setting.substr(0, comma));
        if (!name.empty()) names.emplace_back(name);
        if (comma == std::string_view::npos) break;
        setting.remove_prefix(comma + 1);
    }
    return names;
}

std::string DesktopShellsSetting() {
    const std::string key = std::string(Core::ConfigKeys::kSchedulerDesktopShells);
    try {
        const auto folder = Core::Platform::RegistryStore(Core::Platform::RegistryHive::LocalMachine)
                                .GetValue(Core::kDataFolderKey, Core::kDataFolderValue);
        if (!folder) return kDefaultDesktopShells;
        const std::string path = folder->AsString() + "/" + Core::kSettingsFileName;
        const Core::SettingsFile file(Core::MPathString(path.c_str()), Core::MPathString(""));
        if (!file.Exists()) return kDefaultDesktopShells;
        const std::vector<Core::SettingsLine> lines = file.Read();
        const int at = Core::FindSetting(lines, Core::MString(key.c_str()));
        // A setting that is present but empty is returned as it is, not replaced by the defaults:
        // no shell name then matches, and the job gets no desktop variables.
        if (at >= 0) return std::string(lines[static_cast<size_t>(at)].value.view());
    } catch (...) {
        // An unreadable registry or settings file leaves the default shells.
    }
    return kDefaultDesktopShells;
}

std::vector<std::string> DesktopSessionOf(uid_t uid, const std::vector<std::string>& shells) {
    for (const Process::Entry& entry : Process::List()) {
        if (entry.uid != uid || std::find(shells.begin(), shells.end(), entry.name) == shells.end()) continue;
        const int descriptor =
            ::open(("/proc/" + std::to_string(entry.pid) + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
        // The process may have ended since it was listed, or its environment may be closed to this
        // user, so the search goes on with the next match.
        if (descriptor < 0) continue;
        Core::Platform::FileDescriptor file(descriptor);
        std::string block;
        if (Core::Platform::ReadAll(descriptor, block) != 0) continue;
        // The first shell that can be read decides, even when its block holds none of the session
        // variables.
        return SessionVariables(block);
    }
    return {};
}

std::string OwnRuntimeFolder(uid_t uid, const std::string& base) {
    const std::string folder = base + "/" + std::to_string(uid);
    struct stat info {};
    // lstat does not follow a link, so a link fails the folder test. One group or other bit is
    // enough to refuse: 0711 leaves 0011 after the mask.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return "";
    return folder;
}

std::vector<std::string> JobSession(uid_t uid, const std::vector<std::string>& shells) {
    std::vector<std::string> session = DesktopSessionOf(uid, shells);
    const std::string runtime = std::string(kRuntimeName) + "=";
    const auto isRuntime = [&](const std::string& entry) { return entry.starts_with(runtime); };
    // An entry from the shell is kept whatever its value, even an empty one.
    if (std::any_of(session.begin(), session.end(), isRuntime)) return session;
    if (const std::string folder = OwnRuntimeFolder(uid); !folder.empty()) session.push_back(runtime + folder);
    return session;
}

}  // namespace SessionEnvironment
