#include "FolderSearch.h"

#include "BypassSecurityClass.h"
#include "FileTimes.h"
#include "IO/FileAttributes.h"
#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "WinFileAPIWrapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// The check code of the log line about a name that cannot be addressed.
constexpr int kSkippedNameCode = 61370925;

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// How far the look at an entry is.
enum LookStage : uint8_t {
    kUnlooked,
    kLooking,  // by the thread that took it
    kLooked,   // by the looker: its look is to be used
    kLeft,     // by the looker, which left it to the listing's thread
};

// A folder of fewer names is looked at on the listing's thread alone: the
// waking of the lookers would cost more than it takes off that thread.
constexpr size_t kFewestLookedAhead = 8;

constexpr int kLookers = 4;

}  // namespace

struct FolderSearch::LookAhead : Core::WorkerThreads::Job {
    FolderSearch* search = nullptr;
};

std::unique_ptr<Core::WorkerThreads> FolderSearch::MakeLookers() {
    return std::make_unique<Core::WorkerThreads>(kLookers, [] {
        return [](Core::WorkerThreads::Job& job) {
            // The looker reads what the listing's thread would read, with
            // the backup capabilities once they were granted.
            BypassSecurityClass& privileges = BypassSecurityClass::GetInstance();
            if (privileges.IsGranted()) privileges.ApplyToThisThread();
            static_cast<LookAhead&>(job).search->LookAtEntriesAhead();
        };
    });
}

FolderSearch::FolderSearch(const Core::MString& folder, std::vector<std::string>* leftOut,
                           Core::WorkerThreads* lookers, Core::IReadsAhead::Files readAhead)
    : folderPath_(folder.view()), leftOut_(leftOut), lookers_(lookers), readAhead_(readAhead) {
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
    if (!lookAheads_.empty()) {
        stopLooking_.store(true, std::memory_order_relaxed);
        // A looker that waits for room wakes and sees the stop.
        SignalRoom();
        for (const std::unique_ptr<LookAhead>& job : lookAheads_) lookers_->Withdraw(*job);
    }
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
    if (lookers_ == nullptr || names_.size() < kFewestLookedAhead) return;
    looks_.resize(names_.size());
    stages_ = std::make_unique<std::atomic<uint8_t>[]>(names_.size());
    for (int looker = 0; looker < kLookers; ++looker) {
        lookAheads_.push_back(std::make_unique<LookAhead>());
        lookAheads_.back()->search = this;
        lookers_->Submit(*lookAheads_.back());
    }
}

FolderSearch::Look FolderSearch::LookAt(int descriptor, const std::string& name) {
    Look look;
    struct stat state {};
    look.found = WinFileAPIWrapper::EntryState(descriptor, name.c_str(), state, look.followed);
    look.mode = state.st_mode;
    if (!look.found || (!S_ISREG(state.st_mode) && !S_ISDIR(state.st_mode))) return look;
    look.size = static_cast<int64_t>(state.st_size);
    look.attributes = WinFileAPIWrapper::AttributesOf(descriptor, name.c_str(), name, state, look.followed);
    return look;
}

void FolderSearch::LookAtEntriesAhead() {
    // The listing's thread looks at the first entry while this one wakes.
    const int descriptor = ::dirfd(folder_);
    for (size_t index = 1; index < names_.size() && !stopLooking_.load(std::memory_order_relaxed); ++index) {
        uint8_t stage = kUnlooked;
        if (!stages_[index].compare_exchange_strong(stage, kLooking, std::memory_order_relaxed)) continue;
        Look& look = looks_[index];
        look = LookAt(descriptor, names_[index]);
        const bool listed = look.found && (S_ISREG(look.mode) || S_ISDIR(look.mode));
        if (listed && readAhead_ != Core::IReadsAhead::Files::None) ReadFileAhead(descriptor, index, look);
        stages_[index].store(listed ? kLooked : kLeft, std::memory_order_release);
        stages_[index].notify_one();
    }
}

std::optional<FolderSearch::Look> FolderSearch::LookedAhead(size_t index) {
    if (!stages_) return std::nullopt;
    uint8_t stage = kUnlooked;
    if (stages_[index].compare_exchange_strong(stage, kLooking, std::memory_order_acquire)) return std::nullopt;
    if (stage == kLooking) {
        listingWaitsFor_.store(index, std::memory_order_release);
        SignalRoom();
    }
    while (stage == kLooking) {
        stages_[index].wait(kLooking, std::memory_order_acquire);
        stage = stages_[index].load(std::memory_order_acquire);
    }
    if (stage != kLooked) return std::nullopt;
    return std::move(looks_[index]);
}

void FolderSearch::ReadFileAhead(int descriptor, size_t index, Look& look) {
    const std::string& name = names_[index];
    if (!S_ISREG(look.mode) || look.size < 0 || static_cast<size_t>(look.size) > kLargestReadAhead) return;
    if (readAhead_ == Core::IReadsAhead::Files::Changed && (look.attributes & Core::Attrib::Archive) == 0) return;
    const size_t size = static_cast<size_t>(look.size);
    // The listing's thread releases what it passes. Once it waits for this
    // entry, what is held is the other lookers' later entries, which wait
    // for this one to be passed: the entry is read whatever is held.
    for (;;) {
        const uint32_t signal = roomSignal_.load(std::memory_order_acquire);
        if (stopLooking_.load(std::memory_order_relaxed)) return;
        if (heldBytes_.load() + size <= kMostReadAhead || listingWaitsFor_.load(std::memory_order_acquire) == index)
            break;
        roomSignal_.wait(signal, std::memory_order_acquire);
    }
    const Core::Platform::FileDescriptor file(::openat(descriptor, name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) return;
    ReadAhead read;
    // One byte more than the look found: a file that grew meanwhile is read
    // the ordinary way.
    read.bytes.resize(size + 1);
    size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(file.Get(), read.bytes.data() + got, read.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        if (n == 0) break;
        got += static_cast<size_t>(n);
        if (got == read.bytes.size()) return;
    }
    read.bytes.resize(got);
    // The times after the reading, as a stream of the file would read them.
    if (!ReadFileTimes(file.Get(), "", true, &read.creation, &read.lastAccess, &read.lastWrite)) return;
    heldBytes_.fetch_add(got);
    look.read = std::move(read);
}

void FolderSearch::Release(const std::optional<ReadAhead>& read) {
    if (!read) return;
    heldBytes_.fetch_sub(read->bytes.size());
    SignalRoom();
}

void FolderSearch::SignalRoom() {
    roomSignal_.fetch_add(1, std::memory_order_acq_rel);
    roomSignal_.notify_all();
}

std::optional<FolderSearch::ReadAhead> FolderSearch::TakeReadAhead() {
    std::optional<ReadAhead> read = std::exchange(read_, std::nullopt);
    Release(read);
    return read;
}

bool FolderSearch::Next() {
    name_.clear();
    Release(read_);
    read_.reset();
    if (folder_ == nullptr) return false;
    if (!namesRead_) ReadNames();
    const int descriptor = ::dirfd(folder_);
    while (nextName_ < names_.size()) {
        const size_t index = nextName_++;
        const std::string& name = names_[index];
        std::optional<Look> ahead = LookedAhead(index);
        Look look = ahead ? std::move(*ahead) : LookAt(descriptor, name);
        if (!look.found) continue;  // gone meanwhile
        if (!S_ISREG(look.mode) && !S_ISDIR(look.mode)) {
            LeaveOutOther(descriptor, name, look.mode);
            continue;
        }
        name_ = name;
        size_ = look.size;
        followed_ = look.followed;
        attributes_ = look.attributes;
        read_ = std::move(look.read);
        return true;
    }
    return false;
}

void FolderSearch::LeaveOutOther(int descriptor, const std::string& name, mode_t mode) {
    struct stat target {};
    if (!S_ISLNK(mode))
        LeaveOut("not a file or folder", name);
    else if (::fstatat(descriptor, name.c_str(), &target, 0) != 0)
        LeaveOut("a dangling link", name);
    else
        LeaveOut(S_ISDIR(target.st_mode) ? "a link to a folder" : "a link to no file or folder", name);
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
