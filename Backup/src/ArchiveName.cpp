/*
 * Makes the names an archive stores for folders and entries; both kinds pass the same NUL check in
 * Inside before their own rule applies.
 */
#include "ArchiveName.h"

#include "Object/Exception.h"

#include <cctype>
#include <string>

namespace ArchiveName {

Core::MString Inside(const Core::MPathString& path) {
    const Core::MString inside = path.InsideTarget();
    if (inside.view().find('\0') != std::string_view::npos)
        Core::Raise(40617726, "Name holds a NUL byte: " + std::string(path.c_str()));
    return inside;
}

Core::MPathString Folder(const Core::MPathString& source) {
    std::string inside(Inside(source).view());
    // The colon must end the first component: "C:/Users" becomes "C/Users" and "C:" becomes "C",
    // while "a:b" keeps its colon.
    const bool driveComponent = inside.size() >= 2 && std::isalpha(static_cast<unsigned char>(inside[0])) &&
                                inside[1] == ':' && (inside.size() == 2 || inside[2] == '/');
    if (driveComponent) inside.erase(1, 1);
    return Core::MPathString(Core::MString(std::string_view(inside)));
}

Core::MString Entry(const Core::MString& name) {
    const Core::MString inside = Inside(Core::MPathString(name));
    // Unlike Folder, which lets an empty result through, an entry must name something below the
    // root.
    if (inside.Length() == 0 || inside == ".")
        Core::Raise(57301764, "Entry without a name: " + std::string(name.view()));
    return inside;
}

}  // namespace ArchiveName
