// The drives of the disc chain and the device or file behind each.
//
// A writer is named by its device and a colon ("sr0:" for /dev/sr0). An image
// drive is a file that stands in for a rewritable disc, declared in the
// setting "cdw/image_drives" as "<name>=<path>;…" ("img0:=/srv/a.iso").
// Drive names compare ignoring ASCII case; a drive text names the drive by
// its part up to and including the first ":" ("img0:/backup.cwa" is img0:).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace DiscMedia {

inline constexpr char kImageDrivesSetting[] = "cdw/image_drives";

struct ImageDrive {
    std::string name;  // "img0:"
    std::string path;  // the image file
};

// The image drives of a setting value, in its order; items without "=" or
// with an empty name or path are left out, and a later item of a name already
// listed too.
std::vector<ImageDrive> ParseImageDrives(std::string_view setting);

// The part of a drive text that names the drive.
std::string DriveKey(std::string_view drive);

// Whether a and b name the same drive.
bool SameDrive(std::string_view a, std::string_view b);

// The image drive that drive names, or null.
const ImageDrive* FindImageDrive(std::string_view drive, const std::vector<ImageDrive>& images);

// The file behind drive: the image's path, "/dev/<device>" for a writer's
// name, empty for a text that names no drive.
std::string DrivePath(std::string_view drive, const std::vector<ImageDrive>& images);

}  // namespace DiscMedia
