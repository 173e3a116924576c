// Where the tray finds things: its program folder, the data folder and the
// job folder of the settings there. The tray only reads: it finds the data
// folder as the rest of the system does but makes and records nothing.
#pragma once

#include "ObjectRegistry/SettingsFile.h"

#include <string>
#include <vector>

namespace Tray {

struct Folders {
    std::string program;  // ends with "/"
    std::string data;     // the data folder, without a trailing "/"; empty when unknown
};

// The running program's folders: the executable's folder, and the data
// folder recorded in the machine registry when it is this user's, else the
// user's default one (Core::LocateDataFolder).
Folders FindFolders();

// The settings of "cairnstow.ini" in the data folder; none when it cannot be
// read.
std::vector<Core::SettingsLine> ReadSettings(const Folders& folders);

// The value of a setting (key compared ignoring case); empty when missing.
std::string SettingValue(const std::vector<Core::SettingsLine>& settings, const char* key);

// The job folder of the setting "job_dir" with "/" appended, "%CAIRNSTOW%"
// standing for the program folder and "%APPDATA%" for the data folder, and
// doubled "/" made single. Empty when the setting is empty, so that the tray
// then watches no folder at all (not the root).
std::string JobFolder(const std::vector<Core::SettingsLine>& settings, const Folders& folders);

}  // namespace Tray
