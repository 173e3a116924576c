// The start-up entries of the desktop session: XDG autostart files
// "<name>.desktop", which the session starts at each logon. "All Users" has
// its entries in the first folder of $XDG_CONFIG_DIRS (default /etc/xdg) +
// "/autostart", the current user in $XDG_CONFIG_HOME (default ~/.config) +
// "/autostart". An entry names its program by "Exec=" and its working folder
// by "Path=".
#pragma once

#include <string>
#include <vector>

namespace Tray {

inline constexpr char kAllUsers[] = "All Users";
inline constexpr char kTrayEntry[] = "cwtray.desktop";
// Left in the program folder by the uninstall while it runs: the tray's
// start-up entry goes, and the tray ends.
inline constexpr char kStopMarker[] = "stop.action";

struct ShortCut {
    std::string fileName;      // "cwtray.desktop"
    std::string targetFile;    // the program's file name
    std::string targetFolder;  // its folder, ending with "/"
    std::string user;          // "All Users" or a login name
    std::string arguments;
};

class StartupLoader {
public:
    // The start-up folder of user ("All Users" or the current user's login
    // name); empty for anyone else.
    static std::string StartupFolder(const std::string& user);
    // The current user's login name.
    static std::string CurrentUser();

    // Lists the entries of "All Users", then those of the current user
    // (unless that user is listed already).
    void Load();
    const std::vector<ShortCut>& List() const { return list_; }

    // Deletes the first listed entry named fileName (exactly) from its
    // folder; false when none is listed or it cannot be deleted.
    bool Remove(const std::string& fileName);
    // Writes an entry in user's folder (made when missing) that starts
    // targetFolder + targetFile with arguments in targetFolder; false when it
    // cannot be written.
    bool Create(const std::string& fileName, const std::string& targetFile, std::string targetFolder,
                const std::string& user, const std::string& arguments);

private:
    void ListFolder(const std::string& user);

    std::vector<ShortCut> list_;
};

// Whether the tray's "--install" writes for "All Users": when that folder
// (or, while it is missing, the nearest folder above it) may be written.
bool AllUsersWritable();

// Whether argument is one of the install switches, "--install" and
// "--installcurrentuser".
bool IsInstallSwitch(const std::string& argument);
// Writes the tray's start-up entry, which starts programFile of
// programFolder, as the install switch asks: for "All Users" with
// "--install" where that folder may be written, else for the current user.
bool InstallStartupEntry(const std::string& installSwitch, const std::string& programFile,
                         const std::string& programFolder);

}  // namespace Tray
