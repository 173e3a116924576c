// What cwfs does with one file-system instance, for the one-shot commands
// and the session alike. Each raises the error text of the failing operation.
#pragma once

#include "IO/IFileSystem.h"
#include "IO/MPathString.h"

#include <optional>
#include <ostream>
#include <string>

namespace Cwfs {

// The bytes of the local file, or of standard input for "-".
std::string ReadInput(const std::string& file);

// One line per entry of the listing: attribute letters, size and name,
// tab-separated.
void LongList(Core::IFileSystem& fs, std::ostream& out);

// Writes bytes through OpenStream(path, mode) and closes the stream.
void Put(Core::IFileSystem& fs, const Core::MPathString& path, const std::string& bytes, const std::string& mode);

// The bytes that OpenStream(path, "r") reads.
void Cat(Core::IFileSystem& fs, const Core::MPathString& path, std::ostream& out);

// GetValue(key) of the instance, or, with entry, after stepping to the entry
// of that name (raises when the listing has none).
std::string Value(Core::IFileSystem& fs, const std::string& key, const std::optional<std::string>& entry);

// Command(command, "") repeated every 50 ms, at most tries times, until its
// answer begins with prefix; that answer. Raises when no answer did.
std::string Poll(Core::IFileSystem& fs, const std::string& command, const std::string& prefix, int tries);

}  // namespace Cwfs
