#include "IncludeStrategy.h"

#include "IO/MPathString.h"

Core::MString ExtensionKey(const Core::MString& name) {
    const std::string_view text = name.view();
    const size_t dot = text.rfind('.');
    const Core::MString extension(dot == std::string_view::npos ? text : text.substr(dot + 1));
    return Core::MString(",") + extension.LowerCase() + Core::MString(",");
}

bool MIncludeAll::IsIncluded(Core::MReference<Core::IFileSystem> source) {
    const Core::MString name = source->GetName();
    if (!exclusions_.paths.empty() && LiesInExcludedPlace(std::string(source->GetPath().Folder().view()) + std::string(name.view())))
        return false;
    const Core::MString attrib = source->GetAttrib();
    if (attrib.Pos('d') > 0) return true;
    if (exclusions_.extensions.Length() > 0 && exclusions_.extensions.Pos(ExtensionKey(name)) > 0) return false;
    return TakesFile(attrib);
}

bool MIncludeAll::LiesInExcludedPlace(const std::string& path) const {
    for (const std::string& place : exclusions_.paths) {
        if (path == place) return true;
        const std::string folder(Core::MPathString(place.c_str()).Folder().view());
        if (path.compare(0, folder.size(), folder) == 0) return true;
    }
    return false;
}

bool MIncludeChanged::TakesFile(const Core::MString& attrib) const { return attrib.Pos('a') > 0; }
