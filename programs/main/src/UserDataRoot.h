// The folders an uninstall takes away with the user data.
#pragma once

#include <string>

namespace MainProgram {

struct UserDataRoot {
    // Deleted with everything in it: the product's own folder that holds the
    // data folder (X/Morvane/Cairnstow for X/Morvane/Cairnstow/2), or the data
    // folder alone. Empty when the data folder does not exist.
    std::string product;
    // The maker's folder above it (X/Morvane), removed only when nothing else
    // is left in it: it may hold the data of the maker's other products.
    // Empty when the data folder does not lie in one.
    std::string maker;
};

// Where the user data of the data folder lies. The maker's folder is the
// data folder's path followed by "../../../Morvane", taken only when its last
// component is "Morvane" and the data folder lies inside it; both are
// resolved as they really are (links followed, "." and ".." gone).
UserDataRoot FindUserDataRoot(const std::string& dataFolder);

}  // namespace MainProgram
