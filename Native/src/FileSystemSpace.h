// The room and limits of the file system that holds a path, asked of the
// kernel (statfs, statvfs) at any path length.
#pragma once

#include <cstdint>
#include <string>

// The largest file one piece may hold on the file system that holds path;
// 0 when it cannot be told.
int64_t LargestFileAt(const std::string& path);
// Whether the file system that holds path is a CD file system.
bool IsOnCd(const std::string& path);
// The bytes that the caller may still write on the file system of path;
// -1 when it cannot be told.
int64_t FreeSpaceAt(const std::string& path);
