#include "FolderSearch.h"

#include "FileTimes.h"
#include "Object/Exception.h"
#include "WinFileAPIWrapper.h"

#include <unistd.h>

#include <cerrno>

namespace {

// The check code of the log line about a name that cannot be addressed.
constexpr int kSkippedNameCode = 61370925;

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

FolderSearch::FolderSearch(const Core::MString& folder) : folderPath_(folder.view()) {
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

bool FolderSearch::Next() {
    name_.clear();
    if (folder_ == nullptr) return false;
    const int descriptor = ::dirfd(folder_);
    while (const dirent* entry = ::readdir(folder_)) {
        if (IsDotEntry(entry->d_name)) continue;
        if (std::string_view(entry->d_name).find('\\') != std::string_view::npos) {
            Core::LogError(kSkippedNameCode, "Skipped a name with a backslash: " + folderPath_ + "/" + entry->d_name);
            continue;
        }
        if (!WinFileAPIWrapper::EntryState(descriptor, entry->d_name, state_, followed_)) continue;  // gone meanwhile
        if (!S_ISREG(state_.st_mode) && !S_ISDIR(state_.st_mode)) continue;
        name_ = entry->d_name;
        attributes_ = WinFileAPIWrapper::AttributesOf(descriptor, entry->d_name, name_, state_, followed_);
        return true;
    }
    return false;
}

void FolderSearch::Times(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) const {
    if (folder_ == nullptr || name_.empty()) return;
    ReadFileTimes(::dirfd(folder_), name_.c_str(), followed_, creation, lastAccess, lastWrite);
}
