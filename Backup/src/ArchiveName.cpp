#include "ArchiveName.h"

#include <cctype>
#include <string>

namespace ArchiveName {

Core::MPathString Folder(const Core::MPathString& source) {
    std::string inside(source.InsideTarget().view());
    const bool driveComponent = inside.size() >= 2 && std::isalpha(static_cast<unsigned char>(inside[0])) &&
                                inside[1] == ':' && (inside.size() == 2 || inside[2] == '/');
    if (driveComponent) inside.erase(1, 1);
    return Core::MPathString(Core::MString(inside));
}

Core::MString Entry(const Core::MString& name) { return Core::MPathString(name).InsideTarget(); }

}  // namespace ArchiveName
