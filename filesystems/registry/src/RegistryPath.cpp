/*
 * Splits registry paths by comparing their first level with a fixed list of root names, and maps
 * type codes to attribute letters and letters to descriptions through one table. DissectPath
 * yields the root and the subkey; ValueParts then cuts that subkey once more where its last level
 * names a value. No function here keeps state between calls.
 */
#include "RegistryPath.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 6> kRootNames{
    "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT",
    "HKEY_USERS",         "HKEY_PERFORMANCE_DATA", "HKEY_DYN_DATA",
};

struct Letter {
    char letter;
    const char* description;
};

// Index: the registry type code.
constexpr std::array<Letter, 12> kTypeLetters{{
    {'n', "None"},
    {'s', "Unicode nul terminated string"},
    {'x', "Unicode nul terminated string with environment variable references"},
    {'b', "Freeform Binary"},
    {'w', "32 Bit Number"},
    {'e', "32 Bit Number"},
    {'l', "Symbolic link (unicode)"},
    {'m', "Multiple Unicode Strings"},
    {'r', "Resource list in the resource map"},
    {'f', "Resource list in the hardware description"},
    {'o', "Resource requirement list"},
    {'q', "64 Bit Number"},
}};

}  // namespace

std::optional<std::pair<std::string, std::string>> RegistryPath::ValueParts() const {
    const size_t last = subkey.rfind('\\');
    // A\B\v gives the key A\B and the value v, while v alone has no key to give.
    if (last == std::string::npos) return std::nullopt;
    return std::make_pair(subkey.substr(0, last), subkey.substr(last + 1));
}

RegistryPath DissectPath(const Core::MPathString& path) {
    Core::MPathString inner(path);
    inner.SetPathSeparator('\\');
    const std::string_view text = inner.view();
    for (const std::string_view name : kRootNames) {
        if (!text.starts_with(name)) continue;
        // The size test comes first, so a path that is a root name alone is not indexed past its
        // end.
        if (text.size() > name.size() && text[name.size()] != '\\') continue;
        const std::string subkey(text.size() > name.size() ? text.substr(name.size() + 1) : std::string_view());
        return RegistryPath{Core::Platform::RegistryRoot::Named(name), subkey};
    }
    return RegistryPath{};
}

char AttribLetter(uint32_t type) {
    // kKeyType lies far outside the table and would come out as 'n' below.
    if (type == kKeyType) return 'd';
    return type < kTypeLetters.size() ? kTypeLetters[type].letter : 'n';
}

const char* GetAttribName(char letter) {
    if (letter == 'd') return "Directory";
    for (const Letter& known : kTypeLetters)
        if (known.letter == letter) return known.description;
    return "None";
}
