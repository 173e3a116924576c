// The data folder: where "cairnstow.ini", the logs and the jobs live.
//
// It is the string value "ApplicationData" of the machine registry key
// "SOFTWARE\Quillmere\Cairnstow2" (Platform/RegistryStore.h) when that folder
// is the running user's own; otherwise the user's default data folder. So a
// user's data stay the user's whatever a root run recorded, and root's runs
// keep root's. When the value is missing, a run as root records its default
// folder there. On the first run (no settings file in the folder yet) the
// folder is made. It is never opened to every user: a shared folder (made by
// root) gets mode 02770 and the group "cairnstow" where that group exists; a
// user's own folder gets 0700. Folders made above it get 0755.
#pragma once

#include "IO/MPathString.h"

#include <string>

namespace Core {

// The registry key and value that record the data folder.
inline constexpr char kDataFolderKey[] = "SOFTWARE\\Quillmere\\Cairnstow2";
inline constexpr char kDataFolderValue[] = "ApplicationData";
// The settings file's name, in the data folder and in the program folder.
inline constexpr char kSettingsFileName[] = "cairnstow.ini";

// What the process found, once.
struct DataFolderLocation {
    MPathString folder{""};        // empty when it could not be found
    MPathString settingsFile{""};  // folder + "cairnstow.ini"; empty with the folder
};

// Finds the data folder on the first call (LocateDataFolder), makes it when
// the settings file is missing (PrepareDataFolder) and keeps the answer for
// the life of the process. Never raises: failures are logged.
const DataFolderLocation& FindDataFolder();

// The common application-data folder: $CAIRNSTOW_COMMON_APPDATA when set
// (absolute), else /var/lib for root, else $XDG_DATA_HOME (absolute), else
// the home folder + "/.local/share". Empty when none of them is known.
std::string CommonAppDataFolder();

// The common application-data folder + "/Morvane/Cairnstow/2"; raises when
// the common folder is unknown.
std::string DefaultDataFolder();

// Whether LocateDataFolder records the default folder where the value is
// missing (it does so for root only).
enum class MissingDataFolderValue { Record, LeaveMissing };

// The recorded data folder when it belongs to this process's user (it, or
// the nearest folder above it that exists, is the user's), else the default
// one. A recorded folder passed over is logged once per call as a WARNING;
// a missing value is recorded for root when missing says so. A failure is
// logged and the search goes on with what it found: a value that could not
// be recorded still gives the default folder, while a registry store that
// cannot be read (or a value that is no string) gives the empty text, since
// the folder it records is then unknown.
std::string LocateDataFolder(MissingDataFolderValue missing = MissingDataFolderValue::Record);

// Makes folder (and the folders above it) and gives it its mode and group.
// Failures are logged.
void PrepareDataFolder(const std::string& folder);

}  // namespace Core
