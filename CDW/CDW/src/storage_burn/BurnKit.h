// The burning kit under the driver: libisoburn over libburn and libisofs,
// which also grows image files and other overwritable media by emulated
// sessions. The kit is set up when the library loads and shut down when it
// unloads; every device of the library shares it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace BurnKit {

// A drive the driver offers: a writer libburn found, or an image drive of the
// setting "cdw/image_drives".
struct KitDrive {
    std::string name;         // "sr0:", "img0:"
    std::string description;  // vendor, product, revision; the file's path for an image
    std::string address;      // what libisoburn acquires: "/dev/sr0", "stdio:/srv/a.iso"
    std::string path;         // the device node or the image file
    bool image = false;
};

// The writers (found once per library load), then the image drives as the
// settings hold them now.
std::vector<KitDrive> Drives();

// The medium type code of a libburn profile number, 0 for an unknown one.
int MediaTypeOfProfile(int profile);

// Called when a write that failed has reported its drive idle: the kit's
// writer thread still ends its run for a moment after that, and the kit is
// not shut down under it (the shutdown at process exit waits for it).
void NoteFailedWrite();

// The number of speed bits a top speed factor spans (SupportedWritingSpeeds).
int SpeedBitCount(int topFactor);

}  // namespace BurnKit
