// The folder an uninstall takes away with the user data.
#pragma once

#include <string>

namespace MainProgram {

// The maker's folder that holds the data folder (the data folder's path
// followed by "../../../Morvane": X/Morvane for X/Morvane/Cairnstow/2), both
// resolved as they really are (links followed, "." and ".." gone). It is the
// answer only when its last component is "Morvane" and the data folder lies
// inside it; otherwise the data folder alone is. Empty when the data folder
// does not exist.
std::string UserDataRoot(const std::string& dataFolder);

}  // namespace MainProgram
