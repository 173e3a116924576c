// The commands of cwfs. Each takes URLs (a text without a scheme is a local
// path) and raises the error text of the failing operation.
#pragma once

#include "IO/MURLString.h"

#include <ostream>
#include <string>

namespace Cwfs {

// The URL of a command-line argument: a local path without a scheme is made
// absolute against the current folder first.
Core::MURLString UrlOf(const std::string& argument);

// Copies the file, or with recursive the folder tree, at source into the
// folder target, byte for byte; folders are made as needed, empty ones too.
void Copy(const Core::MURLString& source, const Core::MURLString& target, bool recursive);

// One line per entry below url, its path relative to url and "/" after a
// folder; with recursive the whole tree, folders before their contents.
// The empty "file://" path lists the drives by their mount points.
void List(const Core::MURLString& url, bool recursive, std::ostream& out);

// The bytes of the file at url.
void Print(const Core::MURLString& url, std::ostream& out);

// Removes the file or empty folder at url.
void Remove(const Core::MURLString& url);

}  // namespace Cwfs
