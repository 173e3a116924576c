// Path variables: EvalEnv and the table of AddInternalEnv.
//
// Three rules keep an expansion bounded and useful where a literal reading
// would not be: a variable that no source knows stays as written and the scan
// goes on after it (so later variables still expand); a name that failed is
// not looked up again in the same call; and a setting that refers back to
// itself, directly or through other settings, stays unexpanded instead of
// recursing without end.
//
// The local file-system plug-in also defines variables (drives whose
// "cwmedia.ini" names them) from the probes that its list of drives starts;
// the last lookup therefore walks that list until the name is defined.
#include "IO/MPathString.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MSystemTime.h"
#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/MObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/EnvironmentFolders.h"
#include "Platform/WinTime.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Core {

namespace {

// At most this many lookups per call.
constexpr int kMaxLookups = 100;

// The code under which a failed walk of the drive list is logged.
constexpr int kDriveWalkCode = 58214637;

constexpr char kVariableList[] =
    "Date=T_yyyy-mm-dd\r\nTime=T_hh_nn_ss\r\nCurrent User=USER\r\nComputer Name=COMPUTER\r\n";

struct InternalVariables {
    std::mutex mutex;
    std::map<MString, MString> values;
};

InternalVariables& Internal() {
    static auto* table = new InternalVariables;  // never destroyed: probes may run during exit
    return *table;
}

// A setting being expanded on this thread, and whether a lookup met it again
// further down (it is then part of a cycle).
struct SettingInExpansion {
    MString name;
    bool cyclic = false;
};
thread_local std::vector<SettingInExpansion> settingsInExpansion;

// Takes a setting off the chain on every way out of its expansion.
class ExpansionScope {
public:
    explicit ExpansionScope(const MString& name) { settingsInExpansion.push_back({name, false}); }
    ~ExpansionScope() { settingsInExpansion.pop_back(); }
    ExpansionScope(const ExpansionScope&) = delete;
    ExpansionScope& operator=(const ExpansionScope&) = delete;
    bool Cyclic() const { return settingsInExpansion.back().cyclic; }
};

std::string TwoDigits(int value) {
    std::string text = std::to_string(value % 100);
    return text.size() < 2 ? "0" + text : text;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The local time formatted with a lower-case pattern: runs of y (up to two:
// two digits, more: four), m, d, h, n, s (one letter: no leading zero, more:
// two digits); m is the minutes when it follows an hour with no other letter
// in between. Other characters are copied. ":" then becomes "_" and "/" "-",
// so the text can stand in a file name.
MString FormatLocalTime(const std::string& pattern) {
    SYSTEMTIME now{};
    Platform::GetLocalTime(now);
    std::string out;
    bool afterHour = false;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        auto number = [&](int value) { out += run == 1 ? std::to_string(value) : TwoDigits(value); };
        switch (c) {
            case 'y':
                out += run <= 2 ? TwoDigits(now.wYear) : std::to_string(now.wYear);
                break;
            case 'm':
                number(afterHour ? now.wMinute : now.wMonth);
                break;
            case 'd':
                number(now.wDay);
                break;
            case 'h':
                number(now.wHour);
                break;
            case 'n':
                number(now.wMinute);
                break;
            case 's':
                number(now.wSecond);
                break;
            default:
                out.append(run, c);
                break;
        }
        if (c == 'h')
            afterHour = true;
        else if (IsLetter(c))
            afterHour = false;
        i += run;
    }
    for (char& ch : out) {
        if (ch == ':') ch = '_';
        if (ch == '/') ch = '-';
    }
    return MString(std::string_view(out));
}

MString UserName() { return MString(Platform::LoginName()); }

MString ComputerName() {
    char name[1024] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return MString(name);
}

// The data folder this process found: the one the machine records when it
// is this user's, else the user's own.
MString DataFolder() { return FindDataFolder().folder; }

// The setting "config/" + name, expanded; nothing when it is empty or refers
// back to itself.
std::optional<MString> Setting(const MString& name) {
    for (auto it = settingsInExpansion.begin(); it != settingsInExpansion.end(); ++it) {
        if (it->name != name) continue;
        for (; it != settingsInExpansion.end(); ++it) it->cyclic = true;
        return std::nullopt;
    }
    const MPathString value(IObjectRegistry::GetInstance()->GetString(MString(ConfigKeys::kConfigPrefix) + name));
    if (value.Length() == 0) return std::nullopt;
    const ExpansionScope scope(name);
    const MPathString expanded = value.EvalEnv();
    if (scope.Cyclic()) return std::nullopt;
    return MString(expanded);
}

std::optional<MString> InternalVariable(const MString& name) {
    InternalVariables& table = Internal();
    std::lock_guard lock(table.mutex);
    const auto found = table.values.find(name);
    if (found == table.values.end()) return std::nullopt;
    return found->second;
}

// A variable of the table, else one that a drive defines: the drive list
// ("file://") is walked until the name is in the table, since the probes of
// that list are what define such names. The walk never holds the table's lock
// (the probes take it), and a walk that fails is logged and finds nothing, so
// an unreadable drive list cannot turn every unknown name into a failure.
//
// While the object registry is being built on this thread (it expands its log
// folder), the list is not walked: the probes read settings on threads of
// their own, which would wait for the registry while it waits for them.
std::optional<MString> DriveVariable(const MString& name) {
    if (std::optional<MString> value = InternalVariable(name)) return value;
    if (MObjectRegistry::UnderConstructionOnThisThread() != nullptr) return std::nullopt;
    GuardedNoThrow(kDriveWalkCode, [&] {
        const MReference<IFileSystem> drives = IFileSystemHandler::GetInstance()->GetFileSystem(MURLString("file://"));
        for (bool listed = drives->First(); listed && !InternalVariable(name); listed = drives->Next()) {
        }
    });
    return InternalVariable(name);
}

// The value of a normalised name from the first source that knows it.
std::optional<MString> Lookup(const MString& name) {
    if (name == MString("CAIRNSTOW")) return MString(GetAppPath());
    if (name == MString("APPDATA")) return DataFolder();
    if (name.Pos(MString("T_")) == 1) return FormatLocalTime(std::string(name.Right(2).LowerCase().view()));
    if (name == MString("USER")) return UserName();
    if (name == MString("COMPUTER")) return ComputerName();
    if (std::optional<MString> setting = Setting(name)) return setting;
    if (const char* value = std::getenv(name.c_str()); value != nullptr && value[0] != '\0') return MString(value);
    if (name == MString("CW_VAR_LIST")) return MString(kVariableList);
    return DriveVariable(name);
}

}  // namespace

MPathString MPathString::EvalEnv() const {
    std::string text(view());
    std::set<MString> failed;
    size_t scanFrom = 0;
    for (int lookups = 0; lookups < kMaxLookups;) {
        const size_t open = text.find('%', scanFrom);
        if (open == std::string::npos) break;
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        const MString name =
            MString(std::string_view(text).substr(open + 1, close - open - 1)).UpperCase().Trim();
        if (failed.count(name) != 0) {
            scanFrom = close + 1;
            continue;
        }
        ++lookups;
        const std::optional<MString> value = Lookup(name);
        if (!value) {
            failed.insert(name);
            scanFrom = close + 1;
            continue;
        }
        const MString replacement = value->Length() > 0 ? *value : name;
        const MString left(std::string_view(text).substr(0, open));
        const MString right(std::string_view(text).substr(close + 1));
        if (replacement.Pos('/') > 0 || right.Pos('/') > 0)
            text = std::string((MPathString(left) + MPathString(replacement) + MPathString(right)).view());
        else
            text = std::string(left.view()) + std::string(replacement.view()) + std::string(right.view());
        // A value may hold variables of its own: scan the whole text again
        // (the names that failed are passed over without a lookup).
        scanFrom = 0;
    }
    return MPathString(MString(std::string_view(text)));
}

void MPathString::AddInternalEnv(const MString& name, const MString& value) {
    InternalVariables& table = Internal();
    std::lock_guard lock(table.mutex);
    table.values[name.UpperCase()] = value;
}

}  // namespace Core
