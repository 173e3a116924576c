/*
 * Builds the file names of a split backup's volumes by putting "-part" and the number before the
 * extension. Volume 1 keeps the plain name, so a backup that needs no second volume has no suffix.
 */
#include "VolumeName.h"

#include <cstdio>
#include <string>

namespace {

// Where the extension of the file-name component of path begins: its last
// ".", or the end when it has none.
size_t ExtensionAt(const std::string& path) {
    const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    const size_t dot = path.rfind('.');
    // A dot in a folder name does not count: for "/jobs.d/daily" the extension begins at the end
    // of the path.
    return dot == std::string::npos || dot < nameStart ? path.size() : dot;
}

std::string PartText(int volume) {
    char part[24];
    // Three digits at least: 2 gives "-part002", 1000 gives "-part1000".
    std::snprintf(part, sizeof part, "-part%03d", volume);
    return part;
}

}  // namespace

Core::MPathString VolumeFileName(const Core::MPathString& file, int volume) {
    if (volume <= 1) return file;
    const std::string path(file.view());
    const size_t dot = ExtensionAt(path);
    return Core::MPathString(Core::MString(path.substr(0, dot) + PartText(volume) + path.substr(dot)));
}

// The old suffix comes off before the new one goes on: "daily-part002.zip" with volume 2 and later
// 3 gives "daily-part003.zip". A name without the expected suffix is kept whole and gets the later
// one added.
Core::MPathString LaterVolumeFileName(const Core::MPathString& volumeFile, int volume, int later) {
    std::string path(volumeFile.view());
    const size_t dot = ExtensionAt(path);
    const std::string part = PartText(volume);
    if (volume > 1 && dot >= part.size() && path.compare(dot - part.size(), part.size(), part) == 0)
        path.erase(dot - part.size(), part.size());
    return VolumeFileName(Core::MPathString(Core::MString(path)), later);
}
