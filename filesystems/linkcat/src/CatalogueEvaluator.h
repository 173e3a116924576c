// The template language of catalogue values: texts whose groups in braces
// resolve, on the machine that reads the catalogue, to registry values,
// special folders, environment values, constants of the catalogue and the
// answers of evaluation functions.
//
//     {*registry:\\HKEY_CURRENT_USER\Software\Mail\Store}   a registry value
//     {@GetCSIDL(0x1a)}                                      a function's answer
//     {constant.base}   {env.userfiles}                      a constant, an environment value
//     *registry:\\HKEY_LOCAL_MACHINE\SOFTWARE\App\Folder     the whole text is looked up
//
// "//" in a text stands for "\\". A group's value is evaluated again after
// it is put in place, at most kMaxSubstitutions times per text. Every
// failure writes its reason to the catalogue error log.
#pragma once

#include "CatalogueTree.h"

#include <map>
#include <string>

// The codes of Evaluate.
namespace EvaluationCode {
inline constexpr int kEvaluated = 0;
inline constexpr int kNoValue = 1;      // empty text, bad registry group, function missing or failed
inline constexpr int kNotFound = 2;     // no node, registry lookup failed, constant missing
inline constexpr int kUnfinished = 3;   // brace left open, environment lookup failed, too many substitutions
inline constexpr int kBadPrefix = 4;    // a group prefix other than "constant" or "env"
inline constexpr int kFinalLookup = 8;  // the lookup of a text that begins with "*registry:\\" failed
}  // namespace EvaluationCode

inline constexpr int kMaxSubstitutions = 64;

// A function of a "{@Name(arguments)}" group: prefix and suffix are the text
// before and after the group, user the user text of the evaluation. It writes
// its answer into result (or leaves it as it was) and answers nonzero for
// success.
using EvaluationFunction = int (*)(const CatalogueNode* node, const std::string& prefix, const std::string& suffix,
                                   const std::string& arguments, const std::string& user, std::string& result);

// Functions by name (exact); the first function registered under a name stays.
class EvaluationFunctions {
public:
    void Register(const std::string& name, EvaluationFunction function) { table_.try_emplace(name, function); }
    EvaluationFunction Find(const std::string& name) const;

private:
    std::map<std::string, EvaluationFunction> table_;
};

// Adds the eight functions of the catalogue: GetHighestValueName,
// GetLowestValueName, GetHighestName, GetLowestName, GetFirstEntry,
// GetLastEntry (over the folder that the text before the group names as a
// URL), GetAppPath (a program's folder) and GetCSIDL (a special folder).
void RegisterEvaluationFunctions(EvaluationFunctions& functions);

// What an evaluation runs in.
struct EvaluationContext {
    const CatalogueNode* node = nullptr;  // constants are found from here upwards
    std::string user;                     // selects the user's hive under HKEY_USERS
    const EvaluationFunctions* functions = nullptr;
    int line = 0;                         // of the catalogue file, for messages
};

// Evaluates input; output is set only when the answer is kEvaluated.
int Evaluate(const EvaluationContext& context, const std::string& input, std::string& output);

// The lookups the language is made of; each answers whether output was set.
bool ReadRegistryValue(const std::string& root, const std::string& key, const std::string& valueName,
                       std::string& output);
// path: a root name, key names and a value name, joined by "\".
bool LookupRegistryPath(const std::string& path, std::string& output, const std::string& user);
bool LookupSpecialFolder(int number, const std::string& user, std::string& output);
bool LookupEnvironment(const std::string& name, std::string& output, const std::string& user);

// The name of the HKEY_USERS key whose logon user name is user (ignoring
// case); user itself when none is.
std::string ResolveUser(const std::string& user);
