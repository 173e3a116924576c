#include "TrayFolders.h"

#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "Platform/System.h"

namespace Tray {

namespace {

constexpr int kFindFoldersCode = 47019361;
constexpr int kReadSettingsCode = 47019362;

// Replaces every from in text by to until from no longer occurs.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

Folders FindFolders() {
    Folders folders;
    folders.program = Core::Platform::ExecutableFolder();
    // The engine's data folder for this user: the one the machine records
    // when it is the user's, else the user's own. The tray records nothing.
    Core::GuardedNoThrow(kFindFoldersCode,
                         [&] { folders.data = Core::LocateDataFolder(Core::MissingDataFolderValue::LeaveMissing); });
    while (folders.data.size() > 1 && folders.data.back() == '/') folders.data.pop_back();
    return folders;
}

std::vector<Core::SettingsLine> ReadSettings(const Folders& folders) {
    std::vector<Core::SettingsLine> settings;
    if (folders.data.empty()) return settings;
    const std::string path = folders.data + "/" + Core::kSettingsFileName;
    Core::GuardedNoThrow(kReadSettingsCode, [&] {
        const Core::SettingsFile file(Core::MPathString(path.c_str()), Core::MPathString(""));
        if (file.Exists()) settings = file.Read();
    });
    return settings;
}

std::string SettingValue(const std::vector<Core::SettingsLine>& settings, const char* key) {
    const int at = Core::FindSetting(settings, Core::MString(key));
    return at < 0 ? std::string() : std::string(settings[static_cast<size_t>(at)].value.view());
}

std::string JobFolder(const std::vector<Core::SettingsLine>& settings, const Folders& folders) {
    std::string folder = SettingValue(settings, "job_dir");
    if (folder.empty()) return {};
    folder += "/";
    ReplaceAll(folder, "%CAIRNSTOW%", folders.program);
    ReplaceAll(folder, "%APPDATA%", folders.data);
    for (size_t at; (at = folder.find("//")) != std::string::npos;) folder.erase(at, 1);
    return folder;
}

}  // namespace Tray
