/*
 * Answers a small set of Windows registry questions with the matching places and names of a Linux
 * system. RegistryAnswer picks the question by root, key and value name, then hands it to
 * ShellFolder, ProgramFolder, HostName or LoginName. Those read the environment, the password
 * database and the XDG user folder file at each call and cache nothing. An empty optional means
 * that there is no answer.
 */
#include "LinuxLocations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace LinuxLocations {

namespace {

// This key and the next begin with a backslash because the login name is put in front of them.
constexpr std::string_view kExplorer = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr std::string_view kShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::string_view kComputerName = "SYSTEM\\CurrentControlSet\\Control\\ComputerName";
constexpr std::string_view kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool StartsIgnoringCase(std::string_view text, std::string_view head) {
    return text.size() >= head.size() && SameIgnoringCase(text.substr(0, head.size()), head);
}

// The record lies in static storage that a later call may overwrite, so callers copy what they
// need at once and never free it. It is nullptr when the user has no entry.
const passwd* EffectiveUser() { return ::getpwuid(::geteuid()); }

// An absolute folder from the environment, else home + fallback.
std::string BaseFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A relative value is ignored, as the XDG rules demand absolute paths.
    if (value != nullptr && value[0] == '/') return value;
    return HomeFolder() + fallback;
}

// The XDG user folder of name ("DOCUMENTS"): from user-dirs.dirs in the
// configuration folder, else its usual place in the home folder.
std::string UserFolder(const std::string& name, const char* usual) {
    const std::string home = HomeFolder();
    std::ifstream file(BaseFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
    const std::string key = "XDG_" + name + "_DIR=";
    // Without the file the loop ends at once and the usual place is used. A matching line whose
    // value starts with neither "$HOME" nor "/" is passed over, and the search goes on.
    for (std::string line; std::getline(file, line);) {
        if (!line.starts_with(key)) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // Cuts the five characters of "$HOME": with the home folder /home/guest, "$HOME/Docs"
        // becomes /home/guest/Docs.
        if (value.starts_with("$HOME")) return home + value.substr(5);
        if (value.starts_with("/")) return value;
    }
    return home + "/" + usual;
}

}  // namespace

std::string LoginName() {
    const passwd* user = EffectiveUser();
    // Falls back to the numeric user id, so the name is not empty even for a user without an
    // entry.
    return user != nullptr && user->pw_name != nullptr ? user->pw_name : std::to_string(::geteuid());
}

std::string HomeFolder() {
    // HOME comes before the password database; an empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    const passwd* user = EffectiveUser();
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string HostName() {
    char name[256] = {};
    // One byte is held back and the array starts zeroed, so even a cut-off name ends in a zero.
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

std::optional<std::string> ShellFolder(std::string_view valueName) {
    struct Folder {
        std::string_view valueName;
        std::string (*place)();
    };
    // Holds functions rather than paths, so only the matching folder is worked out, with the
    // environment as it is at that moment.
    static const Folder kFolders[] = {
        {"Desktop", [] { return UserFolder("DESKTOP", "Desktop"); }},
        {"Personal", [] { return UserFolder("DOCUMENTS", "Documents"); }},
        {"My Music", [] { return UserFolder("MUSIC", "Music"); }},
        {"My Videos", [] { return UserFolder("VIDEOS", "Videos"); }},
        {"My Pictures", [] { return UserFolder("PICTURES", "Pictures"); }},
        {"AppData", [] { return BaseFolder("XDG_CONFIG_HOME", "/.config"); }},
        {"Local AppData", [] { return BaseFolder("XDG_DATA_HOME", "/.local/share"); }},
        {"Cache", [] { return BaseFolder("XDG_CACHE_HOME", "/.cache"); }},
        {"Fonts", [] { return HomeFolder() + "/.local/share/fonts"; }},
        {"Startup", [] { return BaseFolder("XDG_CONFIG_HOME", "/.config") + "/autostart"; }},
    };
    for (const Folder& folder : kFolders)
        if (SameIgnoringCase(folder.valueName, valueName)) return folder.place();
    return std::nullopt;
}

std::optional<std::string> ProgramFolder(std::string_view program) {
    // A slash would let the name lead out of the folder being searched.
    if (program.empty() || program.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        // Moves on before the entry is checked, so that the continue below cannot loop forever.
        // After the last entry the rest is empty.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty() || folder[0] != '/') continue;  // a relative entry would depend on the working folder
        const std::string candidate = folder + "/" + std::string(program);
        struct stat info {};
        // The test for a regular file is needed because folders usually carry the execute
        // permission too. stat follows symbolic links, so a link to a program counts.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return folder;
    }
    return std::nullopt;
}

// Roots must match exactly, while keys and value names ignore ASCII case. Under HKEY_USERS only
// the key of the effective user has answers; any other user name gives none.
std::optional<std::string> RegistryAnswer(std::string_view root, std::string_view key, std::string_view valueName) {
    if (root == "HKEY_USERS") {
        const std::string user = LoginName();
        if (SameIgnoringCase(key, user + std::string(kExplorer)) && SameIgnoringCase(valueName, "Logon User Name"))
            return user;
        if (SameIgnoringCase(key, user + std::string(kShellFolders))) return ShellFolder(valueName);
        return std::nullopt;
    }
    if (root != "HKEY_LOCAL_MACHINE") return std::nullopt;
    if (SameIgnoringCase(key, kComputerName) && SameIgnoringCase(valueName, "ActiveComputerName")) {
        const std::string host = HostName();
        // An empty host name means that the call failed, and is reported as no answer.
        if (!host.empty()) return host;
        return std::nullopt;
    }
    // What follows the prefix is the program's name: "...\App Paths\ls" searches PATH for "ls" and
    // may answer "/usr/bin". With nothing after the prefix, ProgramFolder gives no answer.
    if (StartsIgnoringCase(key, kAppPaths) && SameIgnoringCase(valueName, "Path"))
        return ProgramFolder(key.substr(kAppPaths.size()));
    return std::nullopt;
}

}  // namespace LinuxLocations
