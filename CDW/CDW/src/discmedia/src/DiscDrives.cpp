/*
 * Turns the image drive setting into a list and a drive text into the path behind it. Names are
 * cut to their key by DriveKey and compared by SameDrive, so parsing and lookup agree on what
 * counts as the same drive.
 */
#include "DiscDrives.h"

namespace DiscMedia {
namespace {

// Changes A to Z only, whatever the locale; bytes of UTF-8 characters stay as they are.
std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

std::vector<ImageDrive> ParseImageDrives(std::string_view setting) {
    std::vector<ImageDrive> drives;
    size_t start = 0;
    while (start < setting.size()) {
        size_t end = setting.find(';', start);
        if (end == std::string_view::npos) end = setting.size();
        const std::string_view item = setting.substr(start, end - start);
        // Moved on before the checks, so that a skipped item cannot hold up the loop. After the
        // last item start is size + 1, which ends it.
        start = end + 1;
        const size_t equals = item.find('=');
        // Only the first "=" splits, so a path may hold more of them: "img0:=/a=b.iso" gives the
        // path "/a=b.iso".
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == item.size()) continue;
        ImageDrive drive{DriveKey(item.substr(0, equals)), std::string(item.substr(equals + 1))};
        if (FindImageDrive(drive.name, drives) == nullptr) drives.push_back(std::move(drive));
    }
    return drives;
}

std::string DriveKey(std::string_view drive) {
    const size_t colon = drive.find(':');
    // Without a colon the whole text is the key, so "sr0" and "sr0:" are different drives.
    return std::string(colon == std::string_view::npos ? drive : drive.substr(0, colon + 1));
}

bool SameDrive(std::string_view a, std::string_view b) { return AsciiLower(DriveKey(a)) == AsciiLower(DriveKey(b)); }

// The result points into images and is valid only as long as that list is unchanged.
const ImageDrive* FindImageDrive(std::string_view drive, const std::vector<ImageDrive>& images) {
    for (const ImageDrive& image : images)
        if (SameDrive(image.name, drive)) return &image;
    return nullptr;
}

std::string DrivePath(std::string_view drive, const std::vector<ImageDrive>& images) {
    // Images come first, so one declared as "sr0:" takes the place of the device of that name.
    if (const ImageDrive* image = FindImageDrive(drive, images)) return image->path;
    const std::string key = DriveKey(drive);
    // Refuses a lone ":", a key without its colon, and one with "/" or "..", so that a text such
    // as "../x:" does not lead out of /dev.
    if (key.size() < 2 || key.back() != ':' || key.find('/') != std::string::npos || key.find("..") != std::string::npos) return {};
    return "/dev/" + key.substr(0, key.size() - 1);
}

}  // namespace DiscMedia
