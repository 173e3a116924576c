// The commands of cwfs. Each takes URLs (a text without a scheme is a local
// path) and raises the error text of the failing operation.
#pragma once

#include "ArchiveUrl.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"

#include <iostream>
#include <ostream>
#include <string>

namespace Cwfs {

// The URL of a command-line argument: a local path without a scheme is made
// absolute against the current folder first.
Core::MURLString UrlOf(const std::string& argument);

// Copies the file, or with recursive the folder tree, at source into the
// folder target, byte for byte; folders are made as needed, empty ones too.
// A target inside an archive ("cwa://" + the archive's URL + an inner
// folder) creates or replaces the archive with the options' compression,
// encryption and password; an archive keeps no empty folders. The root of
// an archive copies its contents into target, and no name read from an
// archive may lead out of target.
void Copy(const Core::MURLString& source, const Core::MURLString& target, bool recursive,
          const ArchiveOptions& options = {});

// One line per entry below url, its path relative to url and "/" after a
// folder; with recursive the whole tree, folders before their contents.
// The empty "file://" path lists the drives by their mount points.
void List(const Core::MURLString& url, bool recursive, std::ostream& out);

// The bytes of the file at url.
void Print(const Core::MURLString& url, std::ostream& out);

// The path that url names on its file system: inside an archive, the entry's
// path from the archive's root ("/docs/a.txt"); elsewhere the URL's path.
Core::MPathString PathOn(const Core::MURLString& url);

// Removes the file or empty folder at url.
void Remove(const Core::MURLString& url);

// Runs a command's body: a failure is printed as "cwfs: <text>" on standard
// error and gives the exit status 1; otherwise the status is 0 unless writing
// to standard output failed.
template <class Body>
int ReportFailures(Body&& body) {
    try {
        if (const int status = body(); status != 0) return status;
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const Core::Exception& e) {
        std::cerr << "cwfs: " << e.Message() << "\n";
    } catch (...) {
        std::cerr << "cwfs: Unknown Error\n";
    }
    return 1;
}

}  // namespace Cwfs
