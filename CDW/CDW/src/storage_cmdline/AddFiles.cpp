#include "AddFiles.h"

#include "DiscError.h"
#include "MStorageFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kCopyChunk = 65535;

CommandAnswer Failure(const std::string& text) { return {-1, text, {}}; }

CommandAnswer SystemFailure(int errnoValue) {
    const uint32_t code = Disc::CodeFromErrno(errnoValue);
    return {static_cast<int32_t>(code), Disc::ErrorText(code), {}};
}

// The names of regular files in the folder of prefix ("" or a path ending in
// "/") that pattern matches (a device or a pipe would never end, or block),
// and with folders of folders too (a driver burns a folder it is given with
// its tree); the errno of the listing when it fails.
std::vector<std::string> Matches(const std::string& prefix, const std::string& pattern, bool folders, int& error) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (listing == nullptr) {
        error = errno;
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (::fnmatch(pattern.c_str(), entry->d_name, 0) != 0) continue;
        struct stat status {};
        if (::stat((prefix + entry->d_name).c_str(), &status) != 0 || !(S_ISREG(status.st_mode) || (folders && S_ISDIR(status.st_mode)))) continue;
        names.push_back(entry->d_name);
    }
    ::closedir(listing);
    error = names.empty() ? ENOENT : 0;
    return names;
}

// Copies the local file into a new session file named name.
CommandAnswer CopyIntoSession(MStorageFileSystem& storage, const std::string& fullName, const std::string& name) {
    const int fd = ::open(fullName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failure("Unable to open [" + fullName + "] for reading!");
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const std::unique_ptr<MStorageFile> stream(storage.OpenStream(name.c_str(), "cwo"));
    if (stream == nullptr || !stream->IsOpen()) {
        ::close(fd);
        return Failure("Error creating storage file for [" + name + "]");
    }
    std::vector<char> buffer(kCopyChunk);
    CommandAnswer answer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            answer = SystemFailure(errno);
            break;
        }
        if (n == 0) break;
        // A short write would leave a shorter file on the disc than on the
        // disk: that file failed.
        if (stream->Write(buffer.data(), n) != n) {
            answer = Failure("Error adding storage file [" + fullName + "]");
            break;
        }
    }
    ::close(fd);
    stream->Close();
    return answer;
}

}  // namespace

CommandAnswer AddFiles(MStorageFileSystem& storage, const std::string& pattern, bool original) {
    const auto slash = pattern.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    const std::string namePattern = pattern.substr(prefix.size());
    int error = 0;
    const std::vector<std::string> names = Matches(prefix, namePattern, original, error);
    if (names.empty()) return SystemFailure(error);

    CommandAnswer answer;
    for (const auto& name : names) {
        const std::string fullName = prefix + name;
        CommandAnswer one;
        if (original) {
            if (std::string(storage.Command("addfile", fullName.c_str()).c_str()) == "0")
                one = Failure("Error adding storage file [" + fullName + "]");
        } else {
            one = CopyIntoSession(storage, fullName, name);
        }
        if (one.error_code != 0) answer = one;
    }
    return answer;
}
