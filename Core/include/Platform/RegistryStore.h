// The system's registry: a tree of keys holding typed values, kept in files of
// its own and shared by every subsystem and every process of the system.
//
// Two hives: the machine's (HKEY_LOCAL_MACHINE) in /etc/cairnstow/registry and
// the user's (HKEY_CURRENT_USER) in $XDG_CONFIG_HOME/cairnstow/registry
// (default ~/.config/cairnstow/registry). CAIRNSTOW_REGISTRY_DIR=<dir> moves
// them to <dir>/machine and <dir>/user. Each hive is one text file, "hive.reg",
// with the lock file "hive.lock" beside it.
//
// Key paths use "\" between levels ("SOFTWARE\Quillmere\Cairnstow2"); one
// leading or trailing "\" is ignored and the empty path is the hive's root key.
// Key and value names keep the case they were made with, and are found
// ignoring the case of ASCII letters; other bytes compare exactly. A key lists
// its subkeys and values in the order they were made.
//
// Reading never locks: every write replaces the file whole (a temporary file
// in the same folder, flushed, renamed over the old one), so a reader sees the
// old or the new hive, never a mix. Each write takes an exclusive flock on the
// lock file, reads the current hive, changes it and writes it, so that writers
// in several processes never lose each other's changes. A hive file that
// cannot be read as a hive is reported (the text names the file, the line and
// the fault) by every read and every write, and it is never written over: the
// file stays as it is until someone repairs it.
//
// Every failure raises (Object/Exception.h) with the system's text where the
// system refused: a write that this user may not make (no write access to the
// hive's folder or lock file) raises with the text of EACCES.
#pragma once

#include "String/MString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Core::Platform {

enum class RegistryHive { LocalMachine, CurrentUser };

// The value type codes of the Windows registry, kept as numbers so that every
// code, known here or not, is stored and read back unchanged.
namespace RegistryType {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t String = 1;
inline constexpr uint32_t ExpandString = 2;
inline constexpr uint32_t Binary = 3;
inline constexpr uint32_t Dword = 4;
inline constexpr uint32_t DwordBigEndian = 5;
inline constexpr uint32_t Link = 6;
inline constexpr uint32_t MultiString = 7;
inline constexpr uint32_t ResourceList = 8;
inline constexpr uint32_t FullResourceDescriptor = 9;
inline constexpr uint32_t ResourceRequirementsList = 10;
inline constexpr uint32_t Qword = 11;
}  // namespace RegistryType

// One value: its type code and its data bytes in the layout the Windows
// registry gives them (strings with their closing zero byte, a multi-string
// as its strings each closed by a zero byte and one more zero byte, numbers
// little-endian), so that a value read as bytes keeps that byte form.
struct RegistryValue {
    uint32_t type = RegistryType::None;
    std::string data;

    static RegistryValue FromString(std::string_view text);
    static RegistryValue FromExpandString(std::string_view text);
    // Raises for an item that is empty or holds a zero byte: it would end the list.
    static RegistryValue FromMultiString(const std::vector<std::string>& items);
    static RegistryValue FromDword(uint32_t number);
    static RegistryValue FromQword(uint64_t number);
    static RegistryValue FromBinary(std::string_view bytes);

    // The text of a String or ExpandString value: its data up to the first
    // zero byte. Raises for any other type.
    std::string AsString() const;
    // The items of a MultiString value, up to the first empty one. Raises for
    // any other type.
    std::vector<std::string> AsMultiString() const;
    // The number of a Dword (little-endian) or DwordBigEndian value of four
    // bytes. Raises for any other type or size.
    uint32_t AsDword() const;
    // The number of a Qword value of eight bytes. Raises otherwise.
    uint64_t AsQword() const;

    bool operator==(const RegistryValue&) const = default;
};

// What one key holds, as read at one moment.
struct RegistryKeyContent {
    std::vector<std::string> subKeys;                           // names as made, in order
    std::vector<std::pair<std::string, RegistryValue>> values;  // names as made, in order
};

// A hive of the store. Cheap to make: it only fixes the hive's folder from the
// environment. Reads are served from a process-wide copy of the hive that is
// read again whenever the file has changed. Safe to use from several threads.
class RegistryStore {
public:
    explicit RegistryStore(RegistryHive hive);

    // The folder of the hive's file and lock file.
    const std::string& Folder() const { return folder_; }
    std::string FilePath() const;

    bool KeyExists(std::string_view key) const;
    // The subkeys and values of key; nothing when the key does not exist.
    std::optional<RegistryKeyContent> ReadKey(std::string_view key) const;
    // The value named name of key (the empty name is the key's default
    // value); nothing when the key or the value does not exist.
    std::optional<RegistryValue> GetValue(std::string_view key, std::string_view name) const;

    // Makes key and the keys above it where missing.
    void CreateKey(std::string_view key);
    // Sets a value, making the key where missing. An existing value keeps its
    // place in the order and the case of its name.
    void SetValue(std::string_view key, std::string_view name, const RegistryValue& value);
    // True when the value existed and was removed.
    bool DeleteValue(std::string_view key, std::string_view name);
    // Removes key with all its subkeys and values; true when it existed. The
    // root key cannot be removed (raises).
    bool DeleteKey(std::string_view key);

private:
    RegistryHive hive_;
    std::string folder_;
};

}  // namespace Core::Platform

namespace Core {

// The data folder that setup recorded: the string value "ApplicationData" of
// the machine key "SOFTWARE\Quillmere\Cairnstow2"; the empty text when the key
// or the value is missing. Reads only.
MString GetAppDataPath();

}  // namespace Core
