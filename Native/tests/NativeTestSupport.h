// What the tests of the local file system share: a scratch folder that can
// hold trees deeper than PATH_MAX, and the capability switch.
#pragma once

#include "ErrorLog.h"
#include "FailureText.h"
#include "TempFolder.h"

#include "IO/MPathString.h"

#include <fcntl.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <string>

namespace NativeTest {

// The file system's path of a test's path text.
inline Core::MPathString P(const std::string& path) { return Core::MPathString(path.c_str()); }

// Removes the entry name below the folder of folderDescriptor with all it
// holds, at any depth (every step is relative to an open folder).
inline void RemoveEntry(int folderDescriptor, const char* name) {
    if (::unlinkat(folderDescriptor, name, 0) == 0) return;
    ::fchmodat(folderDescriptor, name, 0700, 0);  // a folder that its test closed
    const int descriptor = ::openat(folderDescriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return;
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

// Takes the capabilities that override file permissions from the calling
// thread: from its effective set only (the backup helper can raise them
// again), or from its permitted set too (nothing can). True when done.
inline bool DropFileCapabilities(bool alsoPermitted) {
    cap_t state = ::cap_get_proc();
    if (state == nullptr) return false;
    const cap_value_t values[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    bool done = ::cap_set_flag(state, CAP_EFFECTIVE, 3, values, CAP_CLEAR) == 0;
    if (alsoPermitted) done = done && ::cap_set_flag(state, CAP_PERMITTED, 3, values, CAP_CLEAR) == 0;
    done = done && ::cap_set_proc(state) == 0;
    ::cap_free(state);
    return done;
}

using CoreTest::FailureText;
using CoreTest::WriteFile;

}  // namespace NativeTest
