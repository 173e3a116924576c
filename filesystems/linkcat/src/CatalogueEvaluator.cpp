/*
 * Turns the text written in a catalogue entry into its final value. Evaluate replaces the groups
 * in braces from left to right: "*" groups are registry lookups, "@" groups call a function from
 * the table, and "constant." and "env." groups read the constants of the node and its ancestors or
 * a few fixed names. Registry values for groups come through ReadRegistryValue, which asks
 * LinuxLocations when the store has no value. The user passed along is the name of a key below
 * HKEY_USERS, which ResolveUser finds for a logon name.
 */
#include "CatalogueEvaluator.h"

#include "CatalogueErrorLog.h"
#include "LinuxLocations.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "Platform/RegistryRoots.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using Core::Platform::RegistryRoot;

// Written with backslashes because Evaluate turns "//" into two backslashes before it looks at any
// group, so both spellings of the prefix match.
constexpr std::string_view kRegistryPrefix = "registry:\\\\";
// The two keys that begin with a backslash are appended to a user's key below HKEY_USERS; the
// other two are used directly below HKEY_LOCAL_MACHINE.
constexpr char kExplorerKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr char kShellFoldersKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kComputerNameKey[] = "SYSTEM\\CurrentControlSet\\Control\\ComputerName";
constexpr char kAppPathsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
// This number is answered with the home folder and has no value name in SpecialFolderValueName.
constexpr int kProfileFolder = 40;

// Changes ASCII letters only and does not depend on the locale.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text of a value's data up to its first zero byte.
std::string TextOf(const std::string& data) { return data.substr(0, data.find('\0')); }

// The names are values of the user's "Shell Folders" key: 5 reads "Personal". A number without a
// name is left for the caller to deal with.
std::optional<std::string> SpecialFolderValueName(int number) {
    switch (number) {
        case 0: return "Desktop";
        case 2: return "Programs";
        case 5: return "Personal";
        case 6: return "Favorites";
        case 7: return "Startup";
        case 8: return "Recent";
        case 9: return "SendTo";
        case 11: return "Start Menu";
        case 13: return "My Music";
        case 14: return "My Videos";
        case 19: return "NetHood";
        case 20: return "Fonts";
        case 26: return "AppData";
        case 27: return "PrintHood";
        case 28: return "Local AppData";
        case 32: return "Cache";
        case 33: return "Cookies";
        case 34: return "History";
        case 39: return "My Pictures";
        case 48: return "Administrative Tools";
        default: return std::nullopt;
    }
}

// The search goes from the node up through its parents, so a constant of an inner folder hides one
// of the same name further out. The line number serves the log message alone.
bool LookupConstant(const CatalogueNode* node, const std::string& name, std::string& output, int line) {
    for (const CatalogueNode* at = node; at != nullptr; at = at->parent) {
        if (const DataConstant* constant = at->item.Constant(name)) {
            output = std::string(constant->data.view());
            return true;
        }
    }
    LogCatalogueError("Line %d | Unable to find Constant [%s]\n", line, name.c_str());
    return false;
}

// The names of the folder that prefix (the text before a group) names as a
// URL; nothing when it names none.
std::optional<std::vector<std::string>> ListingBefore(const std::string& prefix) {
    // Backslashes are tried first because Evaluate has already converted the "//" of the written
    // text. A "//" can still come in with the result of an earlier group.
    size_t separator = prefix.find("\\\\");
    if (separator == std::string::npos) separator = prefix.find("//");
    if (separator == std::string::npos) return std::nullopt;
    // Skips what stands before the scheme, such as the "*" of a final lookup: in "*file:\\/opt/"
    // the URL starts at the "f".
    size_t schemeStart = 0;
    while (schemeStart < separator && !std::isalpha(static_cast<unsigned char>(prefix[schemeStart]))) ++schemeStart;
    // The URL's normal form reads the two backslashes after "file:" as "//".
    const std::string url = prefix.substr(schemeStart);
    // A failure in the middle of the listing also ends here, and the names read so far are
    // dropped. The calling function then answers 0, which makes Evaluate give up on the text.
    try {
        Core::MReference<Core::IFileSystem> folder = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(url.c_str()));
        std::vector<std::string> names;
        for (bool more = folder->First(); more; more = folder->Next()) names.emplace_back(folder->GetName().view());
        return names;
    } catch (...) {
        return std::nullopt;
    }
}

// strtof reads the leading number, so "12.5beta" counts as 12.5 and "beta" as 0. A name such as
// "nan" is taken as 0, since comparisons with NaN are false and would upset the choice.
float NumberOf(const std::string& name) {
    const float number = std::strtof(name.c_str(), nullptr);
    return std::isnan(number) ? 0.0f : number;
}

// The listing functions: the name that better (candidate, best) prefers, the
// later one on ties.
template <bool (*Better)(const std::string& candidate, const std::string& best)>
int ChooseFromListing(const CatalogueNode*, const std::string& prefix, const std::string&, const std::string&,
                      const std::string&, std::string& result) {
    const std::optional<std::vector<std::string>> names = ListingBefore(prefix);
    if (!names) return 0;
    // The first name is taken without asking Better, because result may still hold the text of an
    // earlier group.
    for (size_t i = 0; i < names->size(); ++i)
        if (i == 0 || Better((*names)[i], result)) result = (*names)[i];
    return 1;
}

// For "9", "10" and "10.0" the choice moves to "10" and then to "10.0", as an equal number also
// counts as better.
bool HigherNumber(const std::string& a, const std::string& b) { return NumberOf(a) >= NumberOf(b); }
bool LowerNumber(const std::string& a, const std::string& b) { return NumberOf(a) <= NumberOf(b); }
// Negating the opposite comparison makes equal names count as better, which keeps the rule for
// ties while using MString's own order.
bool SortsLater(const std::string& a, const std::string& b) { return !(Core::MString(a) < Core::MString(b)); }
bool SortsEarlier(const std::string& a, const std::string& b) { return !(Core::MString(a) > Core::MString(b)); }
// Accepting each candidate leaves the last name of the listing; Never, by refusing them, leaves
// the first.
bool Always(const std::string&, const std::string&) { return true; }
bool Never(const std::string&, const std::string&) { return false; }

int GetAppPath(const CatalogueNode*, const std::string&, const std::string&, const std::string& arguments,
               const std::string&, std::string& result) {
    std::string folder;
    if (ReadRegistryValue("HKEY_LOCAL_MACHINE", kAppPathsKey + arguments, "Path", folder)) {
        // The value may end in separators or a semicolon, which are removed in any mixture:
        // "C:\App\;" becomes "C:\App".
        while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/' || folder.back() == ';'))
            folder.pop_back();
        result = folder;
    }
    return 1;
}

int GetCSIDL(const CatalogueNode*, const std::string&, const std::string&, const std::string& arguments,
             const std::string& user, std::string& result) {
    if (arguments.empty()) return 0;
    const bool hex = arguments.starts_with("0x") || arguments.starts_with("0X");
    // "0x1c" is read in base 16 and gives 28, the number of "Local AppData"; "28" without the
    // prefix gives the same.
    const long number = std::strtol(arguments.c_str() + (hex ? 2 : 0), nullptr, hex ? 16 : 10);
    return LookupSpecialFolder(static_cast<int>(number), user, result) ? 1 : 0;
}

// A function group's name and arguments: "Name(arguments)".
void SplitCall(const std::string& inner, std::string& name, std::string& arguments) {
    // "GetCSIDL(0x1c)" splits into "GetCSIDL" and "0x1c". Without "(" the whole text is the name,
    // and without ")" the arguments stay empty. The first ")" ends them, so they cannot contain
    // one.
    const size_t open = inner.find('(');
    name = inner.substr(0, open);
    arguments.clear();
    if (open == std::string::npos) return;
    const size_t close = inner.find(')', open);
    if (close != std::string::npos) arguments = inner.substr(open + 1, close - open - 1);
}

}  // namespace

// An unknown name gives a null function, which Evaluate checks before calling.
EvaluationFunction EvaluationFunctions::Find(const std::string& name) const {
    const auto found = table_.find(name);
    return found == table_.end() ? nullptr : found->second;
}

// These names are what catalogue texts write after "@", so renaming one breaks the texts that use
// it.
void RegisterEvaluationFunctions(EvaluationFunctions& functions) {
    functions.Register("GetHighestValueName", ChooseFromListing<HigherNumber>);
    functions.Register("GetLowestValueName", ChooseFromListing<LowerNumber>);
    functions.Register("GetHighestName", ChooseFromListing<SortsLater>);
    functions.Register("GetLowestName", ChooseFromListing<SortsEarlier>);
    functions.Register("GetFirstEntry", ChooseFromListing<Never>);
    functions.Register("GetLastEntry", ChooseFromListing<Always>);
    functions.Register("GetAppPath", GetAppPath);
    functions.Register("GetCSIDL", GetCSIDL);
}

// A stored value takes precedence over the answer from LinuxLocations. The output is assigned just
// before returning true, so a failed read leaves the caller's text alone.
bool ReadRegistryValue(const std::string& root, const std::string& key, const std::string& valueName,
                       std::string& output) {
    std::optional<Core::Platform::RegistryValue> value;
    bool keyFound = false;
    // This stays the reason when the root, the key or the value is missing; an exception replaces
    // it.
    int error = ENOENT;
    try {
        if (const std::optional<RegistryRoot> hive = RegistryRoot::Named(root)) {
            keyFound = hive->KeyExists(key);
            if (keyFound) value = hive->GetValue(key, valueName);
        }
    } catch (...) {
        error = EIO;  // a hive that cannot be read
    }
    if (!value) {
        if (const std::optional<std::string> answer = LinuxLocations::RegistryAnswer(root, key, valueName)) {
            // An empty answer means the location is known but has nothing to offer, so the read
            // fails without a log line. No answer at all goes on to the messages below.
            if (answer->empty()) return false;
            output = *answer;
            return true;
        }
        if (!keyFound)
            LogCatalogueError("Error %d trying to access registry [%s]\n", error, key.c_str());
        else
            LogCatalogueError("Registry lookup for [%s%s] failed with reason %d\n", key.c_str(), valueName.c_str(),
                              error);
        return false;
    }
    const std::string text = TextOf(value->data);
    // Data that is empty or a single zero byte counts as no value. Longer data beginning with a
    // zero byte still succeeds, with an empty text.
    if (text.empty() && value->data.size() <= 1) return false;  // an empty value, silently
    output = text;
    return true;
}

// For user "ann", "HKEY_CURRENT_USER\Software\App\Dir" reads the value "Dir" of the key
// "ann\Software\App" below HKEY_USERS. Root names must match in case and be followed by a
// backslash, so a root on its own is logged as invalid.
bool LookupRegistryPath(const std::string& path, std::string& output, const std::string& user) {
    static const char* const kRoots[] = {"HKEY_LOCAL_MACHINE\\",    "HKEY_CURRENT_USER\\",     "HKEY_CLASSES_ROOT\\",
                                         "HKEY_USERS\\",            "HKEY_CURRENT_CONFIG\\",   "HKEY_DYN_DATA\\",
                                         "HKEY_PERFORMANCE_DATA\\", "HKEY_PERFORMANCE_TEXT\\", "HKEY_PERFORMANCE_NLSTEXT\\"};
    std::string root;
    for (const char* candidate : kRoots)
        if (path.starts_with(candidate)) root = candidate;
    if (root.empty()) {
        LogCatalogueError("Registry lookup for invalid key [%s]\n", path.c_str());
        return false;
    }
    std::string rest = path.substr(root.size());
    // Drops the backslash that was part of the match, since ReadRegistryValue expects the bare
    // root name.
    root.pop_back();
    if (root == "HKEY_CURRENT_USER") {
        root = "HKEY_USERS";
        rest = user + "\\" + rest;
    }
    // Without a backslash the whole rest is the name of a value of the root key itself.
    const size_t last = rest.rfind('\\');
    const std::string key = last == std::string::npos ? "" : rest.substr(0, last);
    const std::string valueName = last == std::string::npos ? rest : rest.substr(last + 1);
    return ReadRegistryValue(root, key, valueName, output);
}

// Numbers with a value name are read from the user's "Shell Folders" key, and that result is
// final. The profile number takes the home folder; if that is empty, it is logged like an unknown
// number.
bool LookupSpecialFolder(int number, const std::string& user, std::string& output) {
    if (const std::optional<std::string> valueName = SpecialFolderValueName(number))
        return ReadRegistryValue("HKEY_USERS", user + kShellFoldersKey, *valueName, output);
    if (number == kProfileFolder) {
        const std::string home = LinuxLocations::HomeFolder();
        if (!home.empty()) {
            output = home;
            return true;
        }
    }
    LogCatalogueError("Unable to lookup CS_IDL [%d] using SID [%s]\n", number, user.c_str());
    return false;
}

// Names are compared ignoring ASCII case. The output is cleared first because an unknown name is
// logged but still answers true: its group becomes empty and the evaluation goes on. False is left
// for known names whose lookup fails.
bool LookupEnvironment(const std::string& name, std::string& output, const std::string& user) {
    const std::string lower = Lower(name);
    output.clear();
    if (lower == "logonusername") return ReadRegistryValue("HKEY_USERS", user + kExplorerKey, "Logon User Name", output);
    if (lower == "activecomputername")
        return ReadRegistryValue("HKEY_LOCAL_MACHINE", kComputerNameKey, "ActiveComputerName", output);
    if (lower == "userfiles") return LookupSpecialFolder(kProfileFolder, user, output);
    if (lower == "docsettings") {
        // The folder that holds the users' profiles: the one above the home folder.
        std::string profile;
        if (!LookupSpecialFolder(kProfileFolder, user, profile)) return false;
        while (profile.size() > 1 && profile.back() == '/') profile.pop_back();
        // "/home/ann/" has lost its last slash by now and gives "/home". A home directly below the
        // root, such as "/root", has its last slash at 0 and is refused.
        const size_t last = profile.rfind('/');
        if (last == std::string::npos || last == 0) return false;
        output = profile.substr(0, last);
        return true;
    }
    LogCatalogueError("Invalid Reference to Unknown LinkCatalog Environment Variable [%s]\n", name.c_str());
    return true;
}

int Evaluate(const EvaluationContext& context, const std::string& input, std::string& output) {
    using namespace EvaluationCode;
    std::string text = ReplaceAll(input, "//", "\\\\");
    text = ReplaceAll(text, "registry:\\\\HKEY_CURRENT_USER", "registry:\\\\HKEY_USERS\\" + context.user);
    // Tested before the node, so an empty input gives kNoValue even when there is no node.
    if (text.empty()) return kNoValue;
    if (context.node == nullptr) return kNotFound;
    std::string result;
    int substitutions = 0;
    for (size_t open = text.find('{'); open != std::string::npos;) {
        // The first "}" closes the group, so groups cannot be nested inside one another.
        const size_t close = text.find('}', open);
        if (close == std::string::npos) return kUnfinished;
        const std::string inner = text.substr(open + 1, close - open - 1);
        // An empty group "{}" gets a zero character as its kind, falls through to the last branch
        // and, having no dot, stays as written.
        const char kind = inner.empty() ? '\0' : inner.front();
        if (kind == '*') {
            const std::string lookup = inner.substr(1);
            const int code = !lookup.starts_with(kRegistryPrefix) ? kNoValue
                             : LookupRegistryPath(lookup.substr(kRegistryPrefix.size()), result, context.user)
                                 ? kEvaluated
                                 : kNotFound;
            if (code != kEvaluated) {
                LogCatalogueError("Line %d | Lookup Failed with reason %d [%s]\n", context.line, code, text.c_str());
                return code;
            }
        } else if (kind == '@') {
            std::string name;
            std::string arguments;
            SplitCall(inner.substr(1), name, arguments);
            const EvaluationFunction function =
                context.functions != nullptr ? context.functions->Find(name) : nullptr;
            if (function == nullptr) {
                LogCatalogueError("Line %d | Unable to find Evaluation Function [%s]\n", context.line, name.c_str());
                return kNoValue;
            }
            if (function(context.node, text.substr(0, open), text.substr(close + 1), arguments, context.user, result) ==
                0) {
                LogCatalogueError("Line %d | Evaluation Function [%s(%s)] failed\n", context.line, name.c_str(),
                                  arguments.c_str());
                return kNoValue;
            }
        } else {
            // The first dot splits the group, so "constant.a.b" names the constant "a.b". The
            // prefix ignores case; the constant's name is passed on as written.
            const size_t dot = inner.find('.');
            if (dot == std::string::npos) {  // no group: it stays as written
                open = text.find('{', open + 1);
                continue;
            }
            const std::string prefix = Lower(inner.substr(0, dot));
            const std::string name = inner.substr(dot + 1);
            if (prefix == "constant") {
                if (!LookupConstant(context.node, name, result, context.line)) return kNotFound;
            } else if (prefix == "env") {
                if (!LookupEnvironment(name, result, context.user)) return kUnfinished;
            } else {
                return kBadPrefix;
            }
        }
        // Inserted text may bring new groups, so a constant that refers to itself would go on for
        // ever without this limit. Exactly kMaxSubstitutions replacements are allowed; the next
        // one ends the evaluation.
        if (++substitutions > kMaxSubstitutions) {
            LogCatalogueError("Line %d | Substitution stopped after %d groups [%s]\n", context.line, kMaxSubstitutions,
                              input.c_str());
            return kUnfinished;
        }
        text.replace(open, close - open + 1, result);
        // Searching again from the same place finds groups inside the text just inserted.
        open = text.find('{', open);
    }
    // A leading "*" is looked at after the groups are done, so they can build the registry path.
    // The value read replaces the whole text. Any other text after "*" is logged and kept without
    // the star.
    if (!text.empty() && text.front() == '*') {
        text.erase(0, 1);
        if (text.starts_with(kRegistryPrefix)) {
            std::string value;
            if (!LookupRegistryPath(text.substr(kRegistryPrefix.size()), value, context.user)) return kFinalLookup;
            text = value;
        } else {
            LogCatalogueError("Line %d | Invalid Lookup [%s]\n", context.line, text.c_str());
        }
    }
    // The output is set here alone, so the error codes above leave the caller's text unchanged.
    output = text;
    return kEvaluated;
}

// Answers the key below HKEY_USERS that belongs to a logon name. The given name comes back
// unchanged when the hive cannot be read or no key has a known logon name.
std::string ResolveUser(const std::string& user) {
    std::optional<Core::Platform::RegistryKeyContent> users;
    try {
        users = RegistryRoot::Named("HKEY_USERS")->ReadKey("");
    } catch (...) {
        LogCatalogueError("Error [%d] trying to open registry key [HKEY_USERS]!\n", EIO);
        return user;
    }
    if (!users) return user;
    for (const std::string& key : users->subKeys) {
        // The default profile belongs to no account, so it must not be taken for the user's key.
        if (Lower(key) == ".default") continue;
        std::string logon;
        const std::string path = key + kExplorerKey;
        std::optional<Core::Platform::RegistryValue> value;
        try {
            value = RegistryRoot::Named("HKEY_USERS")->GetValue(path, "Logon User Name");
        } catch (...) {
            LogCatalogueError("Warning [%d] trying to open registry key [HKEY_USERS] and path [%s]!\n", EIO,
                              path.c_str());
            continue;
        }
        // A stored logon name goes before the one from LinuxLocations. A key that has neither is
        // passed over.
        if (value) {
            logon = TextOf(value->data);
        } else if (const std::optional<std::string> answer = LinuxLocations::RegistryAnswer("HKEY_USERS", path,
                                                                                            "Logon User Name")) {
            logon = *answer;
        } else {
            continue;
        }
        // The comparison ignores ASCII case, so "Ann" in the registry matches "ann", and the key
        // is returned as the registry spells it.
        return Lower(logon) == Lower(user) ? key : user;
    }
    return user;
}
