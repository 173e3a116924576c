// The product's name and version, in the one place they live: the editor's
// caption, splash and about box and every program's "--version" take them
// from here.
#pragma once

#include <string>

namespace Core::Product {

inline constexpr char kName[] = "Cairnstow 2.0";
inline constexpr char kVersion[] = "2.3";
// The edition the about box names.
inline constexpr char kDesignation[] = "Desktop";

// The suite's icon in the desktop's icon theme, as the install puts it there
// (cmake/DesktopFiles.cmake): the editor's menu entry, the job launchers and
// the tray's start-up entry name it.
inline constexpr char kIconName[] = "cairnstow";

// The about box's version line: "Cairnstow 2.0 Desktop Version (2.3)".
inline std::string VersionLine() {
    return std::string(kName) + " " + kDesignation + " Version (" + kVersion + ")";
}

}  // namespace Core::Product
