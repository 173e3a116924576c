// The default jobs and action templates that ship in the program folder and
// that an install puts into the user's folders.
#pragma once

#include <string>

namespace MainProgram {

// Copies every file of source into target under the same name, replacing a
// file of that name (whole or not at all, never through a link planted
// there); the copies are the user's alone (0600), since jobs can hold
// passwords. Sub-folders and whatever is no file are passed over, as are
// files that cannot be read or written: nothing is reported.
void CopyFolderFiles(const std::string& source, const std::string& target);

}  // namespace MainProgram
