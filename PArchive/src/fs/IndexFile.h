// The byte formats of the archive's own two files, both little-endian.
//
// Index file: the root's child count (u32), then for each child in order its
// name length (i32, 0 to 4096), name bytes, size (u64), position (u64) and
// its own children in the same form. The root itself is not written.
//
// Values file: the pair count (u32), then each name and value with a
// terminating zero byte, in the map's order; the pairs take at most 1,048,575
// bytes.
//
// The readers trust nothing they read: a record that ends early, a name
// length out of range or a tree deeper than 1,024 levels is "bad index data";
// a values file is parsed only as far as its bytes go.
#pragma once

#include "IO/IByteStream.h"
#include "String/MString.h"
#include "fs/IndexNode.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

inline constexpr int kMaxIndexNameLength = 4096;
inline constexpr int kMaxIndexDepth = 1024;
inline constexpr size_t kMaxValuesBytes = 1048575;

using ValuesMap = std::map<Core::MString, Core::MString>;

// Hands the index file of root's tree to write, piece by piece. Raises "bad
// index data" for a name longer than a reader accepts.
void WriteIndexFile(const IndexNode& root, const std::function<void(std::string_view)>& write);
// Reads an index file from in into root's children. A name that a parent
// already holds keeps the first child; the later one is dropped with its subtree.
void ReadIndexFile(Core::IByteStream& in, IndexNode& root);

// The values file of values. Raises "bad values data" for a name or value
// holding a zero byte and "Values file too large" beyond the limit.
std::string ValuesFileBytes(const ValuesMap& values);
// Reads a values file from in into values, replacing names already there.
void ReadValuesFile(Core::IByteStream& in, ValuesMap& values);
