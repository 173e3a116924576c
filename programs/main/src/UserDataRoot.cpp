/*
 * Works out from resolved paths which folders go with the user data, and deletes nothing itself.
 * Both paths are resolved before they are compared, because a link or a ".." left in either would
 * make the prefix test meaningless.
 */
#include "UserDataRoot.h"

#include <climits>
#include <cstdlib>

namespace MainProgram {

namespace {

constexpr char kMakerFolder[] = "Morvane";

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

}  // namespace

UserDataRoot FindUserDataRoot(const std::string& dataFolder) {
    if (dataFolder.empty()) return {};
    const std::string data = RealPath(dataFolder);
    if (data.empty()) return {};
    const std::string withSlash = dataFolder.back() == '/' ? dataFolder : dataFolder + "/";
    const std::string maker = RealPath(withSlash + "../../../" + kMakerFolder);
    // For an unresolved maker npos + 1 is 0, so this is empty too and the data folder alone is
    // answered.
    const std::string lastComponent = maker.substr(maker.find_last_of('/') + 1);
    // The slash after the prefix keeps X/Morvane2/a/2 from counting as inside X/Morvane.
    const bool holdsData = !maker.empty() && maker != "/" && data.size() > maker.size() &&
                           data.compare(0, maker.size(), maker) == 0 && data[maker.size()] == '/';
    if (lastComponent != kMakerFolder || !holdsData) return {data, {}};
    // The maker's folder's entry on the way down to the data folder.
    const size_t productEnd = data.find('/', maker.size() + 1);
    // For X/Morvane/Cairnstow/2 this cuts before "/2"; without a further slash npos keeps the
    // whole path.
    return {data.substr(0, productEnd), maker};
}

}  // namespace MainProgram
