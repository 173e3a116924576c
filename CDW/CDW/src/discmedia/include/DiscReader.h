// Reads the newest session of a disc, or of an image file, without mounting
// it: the session's tree and the bytes of its files, through libisofs.
//
// A blank medium (a missing or empty image file, or one without an ISO 9660
// volume descriptor) reads as an empty tree; a medium that holds a volume
// that cannot be read is a failure. On media that grow by emulated sessions
// (images and other overwritable media) block 0 carries the newest session's
// descriptors; on a multi-session disc the caller gives the newest session's
// start block.
//
// Calls keep no state and may run on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DiscMedia {

struct DiscEntry {
    std::string path;  // inside the session, "/"-separated, no leading "/"
    bool folder = false;
    int64_t size = 0;  // bytes of a file; 0 for a folder
};

struct DiscTree {
    bool blank = true;
    std::string volumeId;
    std::vector<DiscEntry> entries;  // folders before their contents
};

// Where the bytes of one file of the session lie on the medium, in order.
struct DiscExtent {
    int64_t offset = 0;  // bytes from the start of the device or image
    int64_t size = 0;
};
struct DiscFile {
    int64_t size = 0;
    std::vector<DiscExtent> extents;
};

// Reads the tree at devicePath; false with a text in error when the medium
// cannot be read.
bool ReadTree(const std::string& devicePath, uint32_t startBlock, DiscTree& tree, std::string& error);

// Finds the file at path (as DiscEntry names it) in the session. False with
// error empty when the session holds no file there (a blank medium, a
// missing name, a folder); false with a text in error when the medium cannot
// be read. The file's bytes are then read straight from the device.
bool FindFile(const std::string& devicePath, uint32_t startBlock, const std::string& path, DiscFile& file, std::string& error);

// Copies every file and folder of the session into targetFolder (made when
// missing; files are created 0600 and replace files of the same name). False
// with a text in error at the first failure; what was copied stays.
bool CopyTree(const std::string& devicePath, uint32_t startBlock, const std::string& targetFolder, std::string& error);

}  // namespace DiscMedia
