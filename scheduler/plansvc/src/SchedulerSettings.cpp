/*
 * Turns two machine registry values and the lines of a settings file into one SchedulerSettings.
 * Both values must be found before the file is opened: the data folder locates it, and the install
 * path gives the text for "%cairnstow%". Each line that has a value then passes through
 * ApplySettingsLine, which the per-user folder lookup and the fuzzer also call with raw text. The
 * only state is the caller's struct, which is filled line by line.
 */
#include "SchedulerSettings.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/RegistryNames.h"
#include "ObjectRegistry/SettingsFile.h"
#include "Platform/RegistryStore.h"
#include "ScheduleOutput.h"

#include <strings.h>

#include <optional>

using ScheduleOutput::WriteLine;

namespace {

constexpr char kPathValue[] = "path";
// The status file's name is recognised by its first 18 characters, as long
// as the log file's.
constexpr size_t kStatusFileNameLength = 18;

// The length test has to come first: a string_view need not end in a zero byte, so comparing a
// shorter text could read past its end.
bool StartsIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && ::strncasecmp(text.data(), start.data(), start.size()) == 0;
}

// Replaces the first occurrence of token (ignoring case) in text.
void ReplaceFirst(std::string& text, std::string_view token, std::string_view by) {
    // Adding on the left avoids the unsigned wrap that text.size() - token.size() would give for a
    // text shorter than the token; such a text is left alone.
    for (size_t at = 0; at + token.size() <= text.size(); ++at) {
        if (::strncasecmp(text.data() + at, token.data(), token.size()) == 0) {
            text.replace(at, token.size(), by);
            return;
        }
    }
}

std::optional<std::string> MachineValue(const char* name) {
    try {
        const auto value = Core::Platform::RegistryStore(Core::Platform::RegistryHive::LocalMachine)
                               .GetValue(Core::kDataFolderKey, name);
        // A value of another type counts as missing, so callers have a single failure case to
        // handle.
        if (value && (value->type == Core::Platform::RegistryType::String ||
                      value->type == Core::Platform::RegistryType::ExpandString))
            return value->AsString();
    } catch (const Core::Exception&) {
        // An unreadable store reads as a missing value.
    }
    return std::nullopt;
}

}  // namespace

void ApplySettingsLine(std::string_view line, std::string_view cairnstowFolder, std::string_view appData,
                       SchedulerSettings& settings) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    std::string value(line.substr(equals + 1));
    ReplaceFirst(value, "%cairnstow%", cairnstowFolder);
    // This pass also sees what the first one inserted. With appData "/var/lib/cw",
    // "job_dir=%appdata%/jobs" gives "/var/lib/cw/jobs".
    ReplaceFirst(value, "%appdata%", appData);
    using namespace Core::ConfigKeys;
    const std::string_view statusFile(kSchedulerStatusFile);
    if (StartsIgnoringCase(line, kJobDir)) settings.jobDir = value;
    if (StartsIgnoringCase(line, kSchedulerDefaultProcess)) settings.defaultProcess = value;
    if (StartsIgnoringCase(line, kSchedulerLogFile)) settings.logFile = value;
    // The shortened name is "scheduler/status_f", so whatever follows the "f" and precedes the "="
    // does not matter.
    if (StartsIgnoringCase(line, statusFile.substr(0, kStatusFileNameLength))) settings.statusFile = value;
    if (StartsIgnoringCase(line, kLogDir)) settings.logDir = value;
}

// "/opt/cairnstow/cwplansvc" gives "/opt/cairnstow/". The kept slash means that "%cairnstow%cwjob"
// needs none of its own.
std::string CairnstowFolder(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(0, slash + 1));
}

bool ReadSchedulerSettings(SchedulerSettings& settings) {
    settings = {};
    const std::optional<std::string> appData = MachineValue(Core::kDataFolderValue);
    if (!appData) {
        WriteLine("Error: Unable to find [ApplicationData] registry entry!\n");
        return false;
    }
    const std::string settingsFile = *appData + "/" + Core::kSettingsFileName;
    const std::optional<std::string> path = MachineValue(kPathValue);
    if (!path) {
        WriteLine("Error: Unable to find [path] registry entry!\n");
        return false;
    }
    const std::string cairnstowFolder = CairnstowFolder(*path);
    try {
        const Core::SettingsFile file(Core::MPathString(settingsFile.c_str()), Core::MPathString(""));
        for (const Core::SettingsLine& line : file.Read()) {
            if (!line.hasValue) continue;
            // Key and value are joined again so that the file goes through the same matching and
            // replacing as raw lines.
            const std::string text = std::string(line.key.view()) + "=" + std::string(line.value.view());
            ApplySettingsLine(text, cairnstowFolder, *appData, settings);
        }
    } catch (const Core::Exception&) {
        // Lines read before the failure may already have been applied; clearing them keeps a
        // caller from running on half a configuration.
        settings = {};
        return false;
    }
    settings.cairnstowFolder = cairnstowFolder;
    WriteLine("Job Directory  : %s\n", settings.jobDir.c_str());
    WriteLine("Default Process: %s\n", settings.defaultProcess.c_str());
    WriteLine("Log File       : %s\n", settings.logFile.c_str());
    WriteLine("Status File    : %s\n", settings.statusFile.c_str());
    return true;
}
