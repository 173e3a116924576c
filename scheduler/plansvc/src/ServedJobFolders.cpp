#include "ServedJobFolders.h"

#include "ObjectRegistry/DataFolder.h"
#include "Platform/FileIO.h"
#include "Platform/System.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>

namespace {

constexpr char kDataFolderTail[] = "/.local/share/Morvane/Cairnstow/2";
constexpr size_t kLongestSettingsFile = 1 << 20;

// The folder at path when it is a folder (followed through links) that uid owns.
bool FolderOf(const std::string& path, uid_t uid) {
    struct stat info {};
    return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == uid;
}

// Takes the "job_dir" and "log_dir" lines of a settings text into folders.
void ApplyFolderLines(const std::string& text, const std::string& cairnstowFolder, UserFolders& folders) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        SchedulerSettings settings;
        ApplySettingsLine(line, cairnstowFolder, folders.dataFolder, settings);
        if (!settings.jobDir.empty()) folders.jobFolder = settings.jobDir;
        if (!settings.logDir.empty()) folders.logFolder = settings.logDir;
    }
}

// The login names of kServedUsersVariable, or nothing when it is not set.
bool ServedUsers(std::set<std::string>& names) {
    const char* value = std::getenv(kServedUsersVariable);
    if (value == nullptr) return false;
    std::istringstream list(value);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) names.insert(name);
    return true;
}

struct Account {
    uid_t uid;
    std::string home;
};

std::vector<Account> Accounts() {
    std::set<std::string> only;
    const bool limited = ServedUsers(only);
    // The passwd database is walked by one thread at a time.
    static std::mutex walking;
    std::lock_guard<std::mutex> guard(walking);
    std::vector<Account> accounts;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    ::setpwent();
    while (::getpwent_r(&entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        if (found->pw_uid == ::geteuid() || found->pw_dir == nullptr) continue;
        if (limited && only.count(found->pw_name) == 0) continue;
        const std::string home = found->pw_dir;
        // Accounts without a home of their own ("/", "/nonexistent", a
        // folder of root's) have no job folder.
        if (home == "/" || !FolderOf(home, found->pw_uid)) continue;
        accounts.push_back({found->pw_uid, home});
    }
    ::endpwent();
    return accounts;
}

}  // namespace

UserFolders FoldersOfUser(uid_t uid, const std::string& home, const std::string& cairnstowFolder) {
    UserFolders folders;
    folders.dataFolder = home + kDataFolderTail;
    std::string defaults;
    Core::Platform::ReadRegularFile(Core::Platform::ExecutableFolder() + Core::kSettingsFileName, kLongestSettingsFile,
                                    defaults);
    ApplyFolderLines(defaults, cairnstowFolder, folders);
    const std::string settingsFile = folders.dataFolder + "/" + Core::kSettingsFileName;
    struct stat info {};
    std::string own;
    if (::lstat(settingsFile.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == uid &&
        Core::Platform::ReadRegularFile(settingsFile, kLongestSettingsFile, own) == 0)
        ApplyFolderLines(own, cairnstowFolder, folders);
    if (folders.logFolder.empty()) folders.logFolder = folders.dataFolder;
    return folders;
}

std::vector<WatchedFolder> ServedJobFolders(const SchedulerSettings& settings, const std::string& cairnstowFolder) {
    std::vector<WatchedFolder> served;
    if (!settings.jobDir.empty()) served.push_back({settings.jobDir, ::geteuid(), settings.logDir});
    if (::geteuid() != 0) return served;
    for (const Account& account : Accounts()) {
        const UserFolders folders = FoldersOfUser(account.uid, account.home, cairnstowFolder);
        // A job folder that is not his is no job folder of his: his
        // settings cannot make the service read another's files as jobs.
        if (FolderOf(folders.jobFolder, account.uid)) served.push_back({folders.jobFolder, account.uid, folders.logFolder});
    }
    return served;
}
