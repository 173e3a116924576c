// The caption a drive node gets when it is made: the kind of the mounted
// file system that its name names, as the "Type" column shows it.
#pragma once

#include "Platform/MountTable.h"
#include "String/MString.h"

#include <string>
#include <vector>

// For a name that is a drive's mount point ("/home") or a URL of one
// ("file:///home"): "Local Disk", "Removable Disk", "CD Drive" or "Network
// Drive" by the drive's kind; "" for any other name, and for a mount that is
// no drive (proc, tmpfs, a bind mount of a sub-folder).
Core::MString DriveCaption(const Core::MString& name, const std::vector<Core::Platform::MountEntry>& mounts,
                           const std::string& sysfsRoot = "/sys");
