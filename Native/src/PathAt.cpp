#include "PathAt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

// The longest piece of folder text opened in one call; well below PATH_MAX.
constexpr size_t kPieceLength = PATH_MAX / 2;

// Opens folder (relative to base) for use as an *at base; -1 on failure.
int OpenFolder(int base, const std::string& folder) {
    return ::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

PathAt::PathAt(std::string_view path) : folder_(AT_FDCWD) {
    if (path.size() <= kLongPathLength) {
        name_ = std::string(path);
        return;
    }
    const size_t lastSeparator = path.rfind('/');
    name_ = std::string(path.substr(lastSeparator + 1));
    if (lastSeparator == std::string_view::npos) return;  // one long name: the system refuses it itself

    std::string_view rest = path.substr(0, lastSeparator);
    if (rest.empty() || path.front() == '/') {
        folder_ = OpenFolder(AT_FDCWD, "/");
        if (folder_ < 0) {
            valid_ = false;
            return;
        }
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    }
    while (!rest.empty()) {
        size_t cut = rest.size();
        if (cut > kPieceLength) {
            cut = rest.rfind('/', kPieceLength);
            if (cut == std::string_view::npos || cut == 0) cut = rest.find('/');  // a component longer than a piece
            if (cut == std::string_view::npos) cut = rest.size();
        }
        const int next = OpenFolder(folder_, std::string(rest.substr(0, cut)));
        const int error = errno;
        if (folder_ != AT_FDCWD) ::close(folder_);
        folder_ = next;
        if (folder_ < 0) {
            folder_ = AT_FDCWD;
            valid_ = false;
            errno = error;
            return;
        }
        rest.remove_prefix(cut);
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    }
}

PathAt::~PathAt() {
    if (folder_ != AT_FDCWD) ::close(folder_);
}

std::string PathAt::PlainPath() const { return PlainPathAt(folder_, name_); }

std::string PlainPathAt(int folderDescriptor, std::string_view name) {
    if (folderDescriptor == AT_FDCWD) return std::string(name);
    return "/proc/self/fd/" + std::to_string(folderDescriptor) + "/" + std::string(name);
}
