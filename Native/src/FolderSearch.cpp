#include "FolderSearch.h"

#include "FileTimes.h"
#include "Object/Exception.h"
#include "WinFileAPIWrapper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The check code of the log line about a name that cannot be addressed.
constexpr int kSkippedNameCode = 61370925;

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

FolderSearch::FolderSearch(const Core::MString& folder, std::vector<std::string>* leftOut)
    : folderPath_(folder.view()), leftOut_(leftOut) {
    const int descriptor = WinFileAPIWrapper::OpenFolder(folder);
    if (descriptor < 0) return;
    folder_ = ::fdopendir(descriptor);
    if (folder_ == nullptr) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
}

FolderSearch::~FolderSearch() {
    if (folder_ != nullptr) ::closedir(folder_);
}

void FolderSearch::ReadNames() {
    namesRead_ = true;
    while (const dirent* entry = ::readdir(folder_)) {
        if (IsDotEntry(entry->d_name)) continue;
        if (std::string_view(entry->d_name).find('\\') != std::string_view::npos) {
            Core::LogError(kSkippedNameCode, "Skipped a name with a backslash: " + folderPath_ + "/" + entry->d_name);
            LeaveOut("a name with a backslash", entry->d_name);
            continue;
        }
        names_.emplace_back(entry->d_name);
    }
    // std::string compares its bytes unsigned, as the archive's index does.
    std::sort(names_.begin(), names_.end());
}

bool FolderSearch::Next() {
    name_.clear();
    if (folder_ == nullptr) return false;
    if (!namesRead_) ReadNames();
    const int descriptor = ::dirfd(folder_);
    while (nextName_ < names_.size()) {
        const std::string& name = names_[nextName_++];
        if (!WinFileAPIWrapper::EntryState(descriptor, name.c_str(), state_, followed_)) continue;  // gone meanwhile
        if (!S_ISREG(state_.st_mode) && !S_ISDIR(state_.st_mode)) {
            struct stat target {};
            if (!S_ISLNK(state_.st_mode))
                LeaveOut("not a file or folder", name);
            else if (::fstatat(descriptor, name.c_str(), &target, 0) != 0)
                LeaveOut("a dangling link", name);
            else
                LeaveOut(S_ISDIR(target.st_mode) ? "a link to a folder" : "a link to no file or folder", name);
            continue;
        }
        name_ = name;
        attributes_ = WinFileAPIWrapper::AttributesOf(descriptor, name_.c_str(), name_, state_, followed_);
        return true;
    }
    return false;
}

void FolderSearch::LeaveOut(const char* why, const std::string& name) {
    if (leftOut_ == nullptr) return;
    const bool root = !folderPath_.empty() && folderPath_.back() == '/';
    leftOut_->push_back(std::string(why) + ": " + folderPath_ + (root ? "" : "/") + name);
}

void FolderSearch::Times(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) const {
    if (folder_ == nullptr || name_.empty()) return;
    ReadFileTimes(::dirfd(folder_), name_.c_str(), followed_, creation, lastAccess, lastWrite);
}
