/*
 * Keeps settings in one process-wide map behind a mutex. It is made on first use, and both
 * functions reach it through Settings.
 */
#include "FileSystemSettings.h"

#include <map>
#include <mutex>
#include <string>

namespace Core {

namespace {

// Never destroyed, like every process-wide table of baselib.
struct StandInSettings {
    std::mutex mutex;
    std::map<std::string, MString> values;
};

StandInSettings& Settings() {
    static auto* const settings = new StandInSettings;
    return *settings;
}

}  // namespace

MString ReadSetting(const char* name) {
    StandInSettings& settings = Settings();
    std::lock_guard lock(settings.mutex);
    const auto found = settings.values.find(name);
    // The returned text is built before the lock is released, so a concurrent store cannot change
    // the entry during the copy.
    return found == settings.values.end() ? MString("") : found->second;
}

void StoreSettingForTests(const char* name, const MString& value) {
    StandInSettings& settings = Settings();
    std::lock_guard lock(settings.mutex);
    settings.values[name] = value;
}

}  // namespace Core
