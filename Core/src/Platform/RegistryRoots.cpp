/*
 * Maps the classic registry root names onto places in the machine's or the user's hive and
 * forwards operations there. Named picks a root from a fixed table, and Resolve turns a key below
 * it into a hive plus a key inside that hive. The other methods then build a RegistryStore for
 * that hive on the spot. Apart from the bare roots, a key without a place reads as missing and
 * deletes as false, while creating it or setting a value in it raises.
 */
#include "Platform/RegistryRoots.h"

#include "EnvironmentFolders.h"
#include "Object/Exception.h"

#include <array>

namespace Core::Platform {

namespace {

constexpr int kReadOnlyRootCode = 72150964;
constexpr int kRootKeyCode = 36180427;

// The key without the "\" that the store ignores at either end.
std::string_view Trimmed(std::string_view key) {
    // At most one backslash goes from either end: "\A\B\" becomes "A\B", and a lone "\" becomes
    // empty, which the callers take as the root itself.
    if (key.starts_with('\\')) key.remove_prefix(1);
    if (key.ends_with('\\')) key.remove_suffix(1);
    return key;
}

// Folds only A to Z, by adding 32 ('A' 65 to 'a' 97), so the locale plays no part and other bytes
// must match exactly.
bool SameAsciiName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

RegistryRoot::RegistryRoot(std::string name, Kind kind, RegistryHive hive, std::string prefix)
    : name_(std::move(name)), kind_(kind), hive_(hive), prefix_(std::move(prefix)) {}

// The name must match exactly, case included; the caller gets a copy of the table entry, or
// nothing for an unknown name.
std::optional<RegistryRoot> RegistryRoot::Named(std::string_view name) {
    using enum RegistryHive;
    static const std::array<RegistryRoot, 7> roots{
        RegistryRoot("HKEY_LOCAL_MACHINE", Kind::Hive, LocalMachine, ""),
        RegistryRoot("HKEY_CURRENT_USER", Kind::Hive, CurrentUser, ""),
        RegistryRoot("HKEY_CLASSES_ROOT", Kind::Hive, LocalMachine, "SOFTWARE\\Classes"),
        RegistryRoot("HKEY_USERS", Kind::Users, CurrentUser, ""),
        RegistryRoot("HKEY_PERFORMANCE_DATA", Kind::Empty, LocalMachine, ""),
        RegistryRoot("HKEY_DYN_DATA", Kind::Empty, LocalMachine, ""),
        RegistryRoot("HKEY_CURRENT_CONFIG", Kind::Empty, LocalMachine, ""),
    };
    for (const RegistryRoot& root : roots)
        if (root.name_ == name) return root;
    return std::nullopt;
}

std::optional<RegistryRoot::Place> RegistryRoot::Resolve(std::string_view key) const {
    key = Trimmed(key);
    switch (kind_) {
    case Kind::Empty:
        return std::nullopt;
    case Kind::Users: {
        // The first level must be the login name and the rest is the key in the user's hive: for
        // login "u1", "U1\Software" gives "Software" and "U1" alone gives the empty key.
        const size_t end = key.find('\\');
        if (key.empty() || !SameAsciiName(key.substr(0, end), LoginName())) return std::nullopt;
        return Place{hive_, std::string(end == std::string_view::npos ? "" : key.substr(end + 1))};
    }
    case Kind::Hive:
        break;
    }
    if (prefix_.empty()) return Place{hive_, std::string(key)};
    // Below HKEY_CLASSES_ROOT, ".txt" becomes "SOFTWARE\Classes\.txt".
    return Place{hive_, key.empty() ? prefix_ : prefix_ + "\\" + std::string(key)};
}

RegistryRoot::Place RegistryRoot::WritablePlace(std::string_view key) const {
    std::optional<Place> place = Resolve(key);
    if (!place) Raise(kReadOnlyRootCode, "Registry key cannot be written: " + name_ + "\\" + std::string(Trimmed(key)));
    return std::move(*place);
}

bool RegistryRoot::KeyExists(std::string_view key) const {
    // The lists of the empty roots and of HKEY_USERS exist without the store.
    if (Trimmed(key).empty() && kind_ != Kind::Hive) return true;
    const std::optional<Place> place = Resolve(key);
    return place && RegistryStore(place->hive).KeyExists(place->key);
}

std::optional<RegistryKeyContent> RegistryRoot::ReadKey(std::string_view key) const {
    if (Trimmed(key).empty() && kind_ == Kind::Empty) return RegistryKeyContent{};
    // A single sub key is listed, since Resolve accepts no other login name.
    if (Trimmed(key).empty() && kind_ == Kind::Users) return RegistryKeyContent{{LoginName()}, {}};
    const std::optional<Place> place = Resolve(key);
    if (!place) return std::nullopt;
    return RegistryStore(place->hive).ReadKey(place->key);
}

std::optional<RegistryValue> RegistryRoot::GetValue(std::string_view key, std::string_view name) const {
    const std::optional<Place> place = Resolve(key);
    if (!place) return std::nullopt;
    return RegistryStore(place->hive).GetValue(place->key, name);
}

void RegistryRoot::CreateKey(std::string_view key) {
    const Place place = WritablePlace(key);
    RegistryStore(place.hive).CreateKey(place.key);
}

void RegistryRoot::SetValue(std::string_view key, std::string_view name, const RegistryValue& value) {
    const Place place = WritablePlace(key);
    RegistryStore(place.hive).SetValue(place.key, name, value);
}

bool RegistryRoot::DeleteValue(std::string_view key, std::string_view name) {
    const std::optional<Place> place = Resolve(key);
    return place && RegistryStore(place->hive).DeleteValue(place->key, name);
}

bool RegistryRoot::DeleteKey(std::string_view key) {
    const std::optional<Place> place = Resolve(key);
    // The second test catches a hive's root reached through HKEY_USERS: the login name alone
    // resolves to an empty key, equal to that root's empty prefix.
    if (Trimmed(key).empty() || (place && place->key == prefix_))
        Raise(kRootKeyCode, "A root key cannot be removed: " + name_ + "\\" + std::string(Trimmed(key)));
    return place && RegistryStore(place->hive).DeleteKey(place->key);
}

}  // namespace Core::Platform
