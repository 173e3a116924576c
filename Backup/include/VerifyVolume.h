// The check of one written volume of a backup: the volume file is read from
// start to end, straight from the disk (not through its file system), in
// blocks of 64 KiB, so that a medium that cannot give its bytes back shows.
// The bytes themselves are not examined.
#pragma once

#include <string>

// Reads the local file at path to its end. False, with the reason in failure
// (the failing call and the system's text), when it cannot be opened or read.
bool ReadVolumeBack(const std::string& path, std::string& failure);
