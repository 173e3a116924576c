/*
 * Lists, writes and deletes the autostart entries of the desktop session, for all users or for the
 * current one. StartupFolder turns a user into a folder and answers with an empty text for anybody
 * else, at which the other methods stop. Load fills the list that Remove searches, so it has to
 * run before Remove can find entries already on disk. Create and Remove touch the list only after
 * the file itself has been written or deleted. InstallStartupEntry picks the user by the switch
 * and by AllUsersWritable, then calls Create.
 */
#include "StartupLoader.h"

#include "Platform/FileIO.h"
#include "Program/Product.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace Tray {

namespace {

// An unset variable reads like an empty one, so callers test for one case; a std::string must not
// be built from a null pointer.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// $HOME goes before the user database. The result is empty when neither gives a folder.
std::string HomeFolder() {
    if (const std::string home = Environment("HOME"); !home.empty()) return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// A value of an Exec line as the desktop-entry rules quote it.
std::string QuotedExec(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // These four characters keep a special meaning inside double quotes: /opt/a$b/cw is
        // written as "/opt/a\$b/cw".
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The program of an Exec line (its first word, unquoted) and the rest.
void SplitExec(const std::string& exec, std::string& program, std::string& arguments) {
    // For the value "/opt/my app/cwtray" -x, with its quotes, the program is /opt/my app/cwtray
    // and the rest is -x.
    program.clear();
    size_t at = 0;
    if (!exec.empty() && exec[0] == '"') {
        for (at = 1; at < exec.size() && exec[at] != '"'; ++at) {
            // Undoes QuotedExec: the backslash is dropped and the next character is taken as it
            // stands, even a quote. A backslash at the very end is kept.
            if (exec[at] == '\\' && at + 1 < exec.size()) ++at;
            program += exec[at];
        }
        // Steps over the closing quote. When that quote is missing, the position lies past the
        // end, the search below finds nothing and the arguments stay empty.
        ++at;
    } else {
        // Without a blank, find gives npos: the program is then the whole text and there are no
        // arguments.
        at = exec.find(' ');
        program = exec.substr(0, at);
    }
    const size_t rest = exec.find_first_not_of(' ', at);
    arguments = rest == std::string::npos ? std::string() : exec.substr(rest);
}

}  // namespace

std::string StartupLoader::CurrentUser() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}

std::string StartupLoader::StartupFolder(const std::string& user) {
    if (user == kAllUsers) {
        std::string dirs = Environment("XDG_CONFIG_DIRS");
        // "/etc/one:/etc/two" gives "/etc/one"; without a colon the whole text is taken.
        std::string first = dirs.substr(0, dirs.find(':'));
        // The XDG rules accept absolute paths only, so a relative one counts as unset, here and
        // for $XDG_CONFIG_HOME below.
        if (first.empty() || first[0] != '/') first = "/etc/xdg";
        return first + "/autostart";
    }
    if (user != CurrentUser()) return {};
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = HomeFolder() + "/.config";
    return config + "/autostart";
}

void StartupLoader::ListFolder(const std::string& user) {
    const std::string folder = StartupFolder(user);
    DIR* listing = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // ".desktop" has 8 characters, so a file with nothing before the extension is passed over.
        if (name.size() <= 8 || !name.ends_with(".desktop")) continue;
        // The entry is listed even when its file cannot be read or has no "Exec=" line; its target
        // then stays empty, but Remove can still find it by name.
        ShortCut shortcut{name, "", "", user, ""};
        Core::Platform::FileDescriptor file(::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
        std::string text;
        if (file.IsOpen() && Core::Platform::ReadAll(file.Get(), text) == 0) {
            size_t from = 0;
            while (from < text.size()) {
                size_t end = text.find('\n', from);
                // A last line without a line feed ends at the end of the text; "from" then lies
                // past it and the loop stops.
                if (end == std::string::npos) end = text.size();
                const std::string line = text.substr(from, end - from);
                from = end + 1;
                // The first line that begins with "Exec=" decides, and the break below ends the
                // search. "TryExec=" does not match.
                if (!line.starts_with("Exec=")) continue;
                std::string program;
                SplitExec(line.substr(5), program, shortcut.arguments);
                const size_t slash = program.rfind('/');
                // The folder keeps its "/": "/opt/cw/cwtray" becomes "/opt/cw/" and "cwtray". A
                // bare program name leaves the folder empty.
                shortcut.targetFolder = slash == std::string::npos ? "" : program.substr(0, slash + 1);
                shortcut.targetFile = program.substr(slash == std::string::npos ? 0 : slash + 1);
                break;
            }
        }
        list_.push_back(shortcut);
    }
    ::closedir(listing);
}

void StartupLoader::Load() {
    list_.clear();
    ListFolder(kAllUsers);
    const std::string user = CurrentUser();
    for (const ShortCut& listed : list_)
        if (listed.user == user) return;
    ListFolder(user);
}

bool StartupLoader::Remove(const std::string& fileName) {
    for (auto it = list_.begin(); it != list_.end(); ++it) {
        if (it->fileName != fileName) continue;
        const std::string folder = StartupFolder(it->user);
        // When the file cannot be deleted, the entry stays in the list, which so keeps matching
        // the folder.
        if (folder.empty() || ::unlink((folder + "/" + fileName).c_str()) != 0) return false;
        list_.erase(it);
        return true;
    }
    return false;
}

bool StartupLoader::Create(const std::string& fileName, const std::string& targetFile, std::string targetFolder,
                           const std::string& user, const std::string& arguments) {
    const std::string folder = StartupFolder(user);
    // A "/" in the name would put the file outside the start-up folder.
    if (folder.empty() || fileName.empty() || fileName.find('/') != std::string::npos) return false;
    if (targetFolder.empty() || targetFolder.back() != '/') targetFolder += '/';
    std::error_code failed;
    // The error is not looked at here; a folder that could not be made shows when ReplaceFile
    // fails.
    std::filesystem::create_directories(folder, failed);
    std::string text = "[Desktop Entry]\nType=Application\nName=Cairnstow Status Monitor\nExec=" +
                       QuotedExec(targetFolder + targetFile);
    // Arguments are added unquoted, so several words stay several arguments, and the caller has to
    // quote one that holds a blank.
    if (!arguments.empty()) text += " " + arguments;
    text += "\nPath=" + targetFolder + "\nIcon=" + Core::Product::kIconName + "\nTerminal=false\n";
    if (Core::Platform::ReplaceFile(folder + "/" + fileName, text, 0644, Core::Platform::ModeOnReplace::Given) != 0)
        return false;
    list_.push_back({fileName, targetFile, targetFolder, user, arguments});
    return true;
}

bool AllUsersWritable() {
    std::filesystem::path folder = StartupLoader::StartupFolder(kAllUsers);
    std::error_code failed;
    // Climbs to the nearest folder that exists, since that is where the missing ones would have to
    // be made: without /etc/xdg/autostart, /etc/xdg is tested. The root is its own parent, and the
    // check inside the loop ends the climb there.
    while (!folder.empty() && !std::filesystem::exists(folder, failed)) {
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    return std::filesystem::is_directory(folder, failed) && ::access(folder.c_str(), W_OK) == 0;
}

bool IsInstallSwitch(const std::string& argument) {
    // Compared exactly, so "--Install" is no install switch.
    return argument == "--install" || argument == "--installcurrentuser";
}

bool InstallStartupEntry(const std::string& installSwitch, const std::string& programFile,
                         const std::string& programFolder) {
    StartupLoader startup;
    startup.Load();
    // "--install" falls back to the current user where the shared folder may not be written;
    // "--installcurrentuser" does not test that folder at all.
    const std::string user =
        installSwitch == "--install" && AllUsersWritable() ? std::string(kAllUsers) : StartupLoader::CurrentUser();
    return startup.Create(kTrayEntry, programFile, programFolder, user, "");
}

}  // namespace Tray
