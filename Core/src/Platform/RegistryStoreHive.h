// The registry store's hive in memory and its text form (private to the store).
//
// The text form, one line per key or value. Lines end with LF; on reading, a
// CR before it, blanks and tabs at the end of a line, blank lines and lines
// that begin with "#" are ignored.
//
//   cairnstow-registry 1                 the first line: the format and its version
//   [SOFTWARE\Quillmere\Cairnstow2]      a key: its path below the root key ("[]" is the root)
//   "ApplicationData" = sz "/data"       a value of the key above it: name, kind and data
//
// Kinds and their data:
//   sz "<text>"            String: the text and one zero byte
//   expand_sz "<text>"     ExpandString: the same
//   multi_sz "<a>" "<b>"   MultiString: the items, each and the list closed by a
//                          zero byte (no items: one zero byte)
//   dword <decimal>        Dword: four bytes, little-endian
//   qword <decimal>        Qword: eight bytes, little-endian
//   binary <hex>           Binary: two hex digits per byte, possibly none
//   hex(<type>) <hex>      any type code with any data; written for every value
//                          that the forms above cannot give byte for byte
//
// In key paths and quoted texts every byte below 0x20, 0x7F, '"', '%' and
// every byte that is not part of a well-formed UTF-8 sequence is written as
// "%" and two upper-case hex digits, so that no name or text can break a line
// or a quote. A key line holds everything between its "[" and its last "]".
// The writer lists every key but a root key without values, in depth-first
// order (a key, then each of its subkeys in turn), which keeps the order of
// subkeys and values on reading. A key line for a key met before adds to it;
// a value named twice in one key is a fault.
#pragma once

#include "Platform/RegistryStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Core::Platform {

// One key with its values and subkeys, each in the order they were made.
struct HiveKey {
    std::string name;
    std::vector<std::pair<std::string, RegistryValue>> values;
    std::vector<HiveKey> subKeys;
};

// Equal names: ASCII letters compared ignoring case, other bytes exactly.
bool SameName(std::string_view a, std::string_view b);

// The levels of a key path ("A\B" gives A and B; one leading and one trailing
// "\" are ignored; the empty path gives none). Nothing when a level is empty.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path);

// The key at path below root, or null.
const HiveKey* FindKey(const HiveKey& root, const std::vector<std::string>& path);
HiveKey* FindKey(HiveKey& root, const std::vector<std::string>& path);
// The key at path below root, made (with the keys above it) where missing.
HiveKey& MakeKey(HiveKey& root, const std::vector<std::string>& path);
// The value named name of key, or null.
const RegistryValue* FindValue(const HiveKey& key, std::string_view name);

// A place in a hive text that cannot be read.
struct HiveTextFault {
    int line = 0;
    std::string reason;
};

std::string HiveToText(const HiveKey& root);
// Reads text into root (which must be empty). An empty text is an empty hive.
std::optional<HiveTextFault> HiveFromText(std::string_view text, HiveKey& root);

}  // namespace Core::Platform
