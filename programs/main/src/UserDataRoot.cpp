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

std::string UserDataRoot(const std::string& dataFolder) {
    if (dataFolder.empty()) return {};
    const std::string data = RealPath(dataFolder);
    if (data.empty()) return {};
    const std::string withSlash = dataFolder.back() == '/' ? dataFolder : dataFolder + "/";
    const std::string maker = RealPath(withSlash + "../../../" + kMakerFolder);
    const std::string lastComponent = maker.substr(maker.find_last_of('/') + 1);
    const bool holdsData = !maker.empty() && maker != "/" && data.size() > maker.size() &&
                           data.compare(0, maker.size(), maker) == 0 && data[maker.size()] == '/';
    return lastComponent == kMakerFolder && holdsData ? maker : data;
}

}  // namespace MainProgram
