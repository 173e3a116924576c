#include "VolumeName.h"

#include <cstdio>
#include <string>

Core::MPathString VolumeFileName(const Core::MPathString& file, int volume) {
    if (volume <= 1) return file;
    const std::string path(file.view());
    const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) dot = path.size();
    char part[24];
    std::snprintf(part, sizeof part, "-part%03d", volume);
    return Core::MPathString(Core::MString(path.substr(0, dot) + part + path.substr(dot)));
}
