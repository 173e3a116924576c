// Archives as cwfs meets them: "cwa://", the archive file's URL and an
// optional folder inside the archive, as in "cwa://file:///tmp/a.cwa/docs".
#pragma once

#include "IO/MPathString.h"
#include "IO/MURLString.h"

#include <optional>
#include <string>

namespace Cwfs {

// How cwfs writes an archive, and the password it offers when it reads one.
struct ArchiveOptions {
    int compression = 5;
    int encryption = 0;
    std::optional<std::string> password;
};

struct ArchiveLocation {
    Core::MPathString archive;  // the archive file's path
    Core::MPathString inner;    // the folder inside it ("" for its root)
};

// Whether url is of the scheme "cwa".
bool IsArchiveUrl(const Core::MURLString& url);

// The archive file and the inner folder of a "cwa" URL: the archive is the
// first name with the extension ".cw" and one more character. Raises "No
// archive in: <url>" when no name has it.
ArchiveLocation LocateArchive(const Core::MURLString& url);

// Makes password the answer of the archive's password prompts: the one it
// holds ("restore_pwd2"), and none when asked for another ("restore_pwd").
void OfferPassword(const std::string& password);

}  // namespace Cwfs
