/*
 * Turns a drive's name into its caption by looking up the mount point in the mount table and
 * asking the platform for the kind of that mount.
 */
#include "UIFileDriveCaption.h"

namespace {

const char* CaptionOf(Core::Platform::DriveKind kind) {
    switch (kind) {
        case Core::Platform::DriveKind::Removable: return "Removable Disk";
        case Core::Platform::DriveKind::CD: return "CD Drive";
        case Core::Platform::DriveKind::Network: return "Network Drive";
        case Core::Platform::DriveKind::Fixed: break;
    }
    return "Local Disk";
}

}  // namespace

Core::MString DriveCaption(const Core::MString& name, const std::vector<Core::Platform::MountEntry>& mounts,
                           const std::string& sysfsRoot) {
    const Core::MString place = name.Pos("://") > 0 ? name.Right(Core::MString("://")) : name;
    if (place.Length() == 0 || place[1] != '/') return Core::MString("");
    // A later mount on the same point hides the earlier one.
    for (auto mount = mounts.rbegin(); mount != mounts.rend(); ++mount) {
        if (mount->mountPoint != place.view()) continue;
        // The topmost mount decides: when it is no drive, the search ends with "" and does not
        // reach a drive hidden below it.
        if (!Core::Platform::IsDrive(*mount)) break;
        return Core::MString(CaptionOf(Core::Platform::KindOf(*mount, sysfsRoot)));
    }
    return Core::MString("");
}
