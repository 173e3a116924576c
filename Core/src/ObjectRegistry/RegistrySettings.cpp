// Loading "cairnstow.ini" into the registry and saving it from there.
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "ObjectRegistry/MObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/System.h"

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace Core {

namespace {

constexpr int kNoDataFolderCode = 69651053;
constexpr int kNotFoundCode = 57379388;
constexpr int kSaveFailedCode = 24970360;
constexpr int kSaveLockCode = 87866635;

// A failed save is tried again once after this pause.
constexpr uint32_t kSaveRetryMs = 1000;

// The text before the key's first "/"; empty for a key without one.
MString FirstLevel(const MString& key) { return key.Left(MString("/")); }

// Clears a flag on every way out of a scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

void MObjectRegistry::LoadSettings() {
    const MPathString& path = settings_.Path();
    if (path.Length() == 0) Raise(kNoDataFolderCode, "Unabled to find the data folder for cairnstow.ini");
    const int copyError = settings_.CopyDefaultIfMissing();
    if (!settings_.Exists())
        RaiseWithSystemText(kNotFoundCode, std::string("Unabled to find ") + std::string(path.view()), copyError);
    const std::vector<SettingsLine> lines = settings_.Read();
    const MString prefix(ConfigKeys::kConfigPrefix);
    {
        FlagScope loading(loading_);
        for (const SettingsLine& line : lines) {
            const int first = FindSetting(lines, line.key);
            SetString(prefix + line.key, first >= 0 ? lines[static_cast<size_t>(first)].value : MString(""));
        }
    }
    const MPathString logFolder = MPathString(GetString(prefix + ConfigKeys::kLogDir)).EvalEnv();
    SetLogDir(logFolder.c_str());
    // Saves the file, now complete and in its saved form.
    SetString(prefix + ConfigKeys::kAppData, path.Parent());
}

std::vector<SettingsLine> MObjectRegistry::SavedForm(const std::optional<std::vector<SettingsLine>>& now) {
    const MString prefix(ConfigKeys::kConfigPrefix);
    // Every "config/" name, set (true) or only asked for (false), and every
    // key of the file that no set name has in any case: a line added there.
    std::map<MString, bool> names;
    std::set<MString> setKeys;  // lower-cased
    for (const auto& [name, flag] : names_) {
        if (name.Pos(prefix) != 1) continue;
        names.emplace(name, flag != 0);
        if (flag != 0) setKeys.insert(name.Right(prefix.Length()).LowerCase());
    }
    // This process's own changes win over a line of the file in any case.
    std::set<MString> ownKeys;  // lower-cased
    for (const MString& name : changed_) ownKeys.insert(name.Right(prefix.Length()).LowerCase());
    if (now)
        for (const SettingsLine& line : *now)
            if (line.hasValue && setKeys.insert(line.key.LowerCase()).second) names[prefix + line.key] = true;

    std::vector<SettingsLine> lines;
    MString previousLevel("");
    for (const auto& [name, wasSet] : names) {
        const MString key = name.Right(prefix.Length());
        const MString level = FirstLevel(key);
        if (level != previousLevel) {
            previousLevel = level;
            lines.push_back(SettingsLine{MString(""), MString(""), false});
        }
        // A name that was only asked for has no value of its own: it must not
        // remove the line that a name of another case wrote ("Job_Dir" asked
        // for as "job_dir").
        if (!wasSet) continue;
        const bool own = changed_.count(name) > 0;
        if (!own && now && ownKeys.count(key.LowerCase()) > 0) continue;
        MString value("");
        if (own || !now) {
            value = GetString(name);
        } else if (const int inFile = FindSetting(*now, key); inFile >= 0) {
            value = (*now)[static_cast<size_t>(inFile)].value;
        }
        const int existing = FindSetting(lines, key);
        if (value.Length() > 0) {
            const SettingsLine line{key, value, true};
            if (existing >= 0)
                lines[static_cast<size_t>(existing)] = line;
            else
                lines.push_back(line);
        } else if (existing >= 0) {
            lines.erase(lines.begin() + existing);
        }
    }
    return lines;
}

void MObjectRegistry::SaveSettings() {
    ObjScopeLock lock(GetId32(), kSaveLockCode);
    // Without the lock (a folder this process may not write) the save goes
    // on, and fails as the write fails.
    Platform::FileDescriptor held;
    settings_.Lock(held);
    const auto write = [&] { return settings_.Write(SavedForm(settings_.ReadIfThere())); };
    int error = write();
    if (error != 0) {
        Platform::SleepMs(kSaveRetryMs);
        error = write();
    }
    if (error != 0) {
        LogError(kSaveFailedCode, std::string("unable to save configuration to ") + std::string(settings_.Path().view()),
                 error);
        return;
    }
    changed_.clear();
}

}  // namespace Core
