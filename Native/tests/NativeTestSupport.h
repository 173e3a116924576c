// What the tests of the local file system share: a scratch folder that can
// hold trees deeper than PATH_MAX, and small file helpers.
#pragma once

#include "TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <string>

namespace NativeTest {

// Removes the entry name below the folder of folderDescriptor with all it
// holds, at any depth (every step is relative to an open folder).
inline void RemoveEntry(int folderDescriptor, const char* name) {
    if (::unlinkat(folderDescriptor, name, 0) == 0) return;
    const int descriptor = ::openat(folderDescriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fchmod(descriptor, 0700);
    if (DIR* folder = ::fdopendir(descriptor)) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string child = entry->d_name;
            if (child != "." && child != "..") RemoveEntry(descriptor, child.c_str());
        }
        ::closedir(folder);
    } else {
        ::close(descriptor);
    }
    ::unlinkat(folderDescriptor, name, AT_REMOVEDIR);
}

// A TempFolder whose contents are removed at any depth.
class Scratch : public CoreTest::TempFolder {
public:
    ~Scratch() {
        const int root = ::open(Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return;
        if (DIR* folder = ::fdopendir(root)) {
            while (const dirent* entry = ::readdir(folder)) {
                const std::string child = entry->d_name;
                if (child != "." && child != "..") RemoveEntry(root, child.c_str());
            }
            ::closedir(folder);
        }
    }
};

// A path below base longer than PATH_MAX: levels components of 200 letters.
inline std::string DeepPath(const std::string& base, int levels = 24) {
    std::string path = base;
    for (int level = 0; level < levels; ++level) path += "/" + std::string(199, static_cast<char>('a' + level % 26)) + "d";
    return path;
}

// Writes text into a new file at a path of ordinary length.
inline void WriteFile(const std::string& path, const std::string& text) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(descriptor, text.data(), text.size());
    ::close(descriptor);
}

}  // namespace NativeTest
