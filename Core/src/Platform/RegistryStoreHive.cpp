/*
 * Finds and makes keys in a tree of HiveKey nodes. SplitKeyPath cuts a path into levels, and
 * FindKey and MakeKey walk down one level at a time, taking the first subkey whose name matches by
 * SameName. The pointers and references given out point into the vectors of the tree, so adding a
 * key or value to such a vector can invalidate them.
 */
#include "RegistryStoreHive.h"

namespace Core::Platform {

namespace {

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path) {
    if (path.starts_with('\\')) path.remove_prefix(1);
    // One backslash goes at each end, so "\A\" gives A, while "A\\B" and "A\\" leave an empty
    // level and give nothing.
    if (path.ends_with('\\')) path.remove_suffix(1);
    std::vector<std::string> levels;
    if (path.empty()) return levels;
    for (;;) {
        const size_t slash = path.find('\\');
        const std::string_view level = path.substr(0, slash);
        if (level.empty()) return std::nullopt;
        levels.emplace_back(level);
        if (slash == std::string_view::npos) return levels;
        path.remove_prefix(slash + 1);
    }
}

const HiveKey* FindKey(const HiveKey& root, const std::vector<std::string>& path) {
    const HiveKey* key = &root;
    for (const std::string& level : path) {
        const HiveKey* next = nullptr;
        for (const HiveKey& sub : key->subKeys)
            if (SameName(sub.name, level)) {
                next = &sub;
                break;
            }
        if (next == nullptr) return nullptr;
        key = next;
    }
    return key;
}

HiveKey* FindKey(HiveKey& root, const std::vector<std::string>& path) {
    // Casting const away is allowed here because root came in as non-const.
    return const_cast<HiveKey*>(FindKey(static_cast<const HiveKey&>(root), path));
}

HiveKey& MakeKey(HiveKey& root, const std::vector<std::string>& path) {
    HiveKey* key = &root;
    for (const std::string& level : path) {
        HiveKey* next = nullptr;
        for (HiveKey& sub : key->subKeys)
            if (SameName(sub.name, level)) {
                next = &sub;
                break;
            }
        if (next == nullptr) {
            key->subKeys.push_back(HiveKey{level, {}, {}});
            // Taken after push_back, which may move the sibling keys to new memory.
            next = &key->subKeys.back();
        }
        key = next;
    }
    return *key;
}

const RegistryValue* FindValue(const HiveKey& key, std::string_view name) {
    for (const auto& [valueName, value] : key.values)
        if (SameName(valueName, name)) return &value;
    return nullptr;
}

}  // namespace Core::Platform
