/*
 * Gives a stream over one of two sources: an open descriptor, or the bytes and times of a file
 * that was already read to its end. OpenHandle turns the mode letters into open flags and runs
 * Attempt until one try yields a descriptor or the remedies run out; two constructors skip it and
 * adopt what they are given. From then on read_ decides the source: while it is set, Read, Seek,
 * GetSize and GetTimes answer from memory. hasHandle_ says that the stream was opened and not
 * closed, valid_ that the open succeeded, and position_ doubles as a marker once the stream is
 * closed. The state GetAttrib finds is kept for the next SetAttrib, and dropped by whatever
 * changes the file through this stream.
 */
#include "MFileNative.h"

#include "BypassSecurityClass.h"
#include "ConfinedPath.h"
#include "FileReplacement.h"
#include "FileTimes.h"
#include "IO/FileAttributes.h"
#include "IO/OpenMode.h"
#include "Object/Exception.h"
#include "Object/Trace.h"
#include "Platform/FileIO.h"
#include "Platform/System.h"
#include "WinFileAPIWrapper.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Function codes.
constexpr int kOpenCode = 73979943;
constexpr int kReadCode = 63941366;
constexpr int kWriteCode = 46228652;
constexpr int kCloseCode = 79574167;
constexpr int kSeekCode = 44522947;
constexpr int kGetSizeCode = 39218437;
constexpr int kGetTimesCode = 39180215;
constexpr int kSetTimesCode = 66027693;
constexpr int kGetAttribCode = 24014827;
constexpr int kSetAttribCode = 73574079;
// The id of the open-failure line.
constexpr int kOpenFailureCode = 55910013;

// The most one system call moves; larger counts take several calls.
constexpr int64_t kLargestCall = int64_t{1} << 30;

// Gates the one retry that asks for backup privileges: they can lift a refused permission, but not
// an error such as ENOENT.
bool IsAccessDenied(int error) { return error == EACCES || error == EPERM; }

// Letters that ask for neither reading nor writing open for reading. Creating, truncating and
// syncing are added by OpenHandle.
int AccessFlags(const Core::OpenMode& mode) {
    if (mode.read && mode.write) return O_RDWR;
    return mode.write ? O_WRONLY : O_RDONLY;
}

}  // namespace

MFileNative::MFileNative(const Core::MPathString& path, const Core::MString& mode) : path_(path) {
    OpenHandle(path, mode);
}

// The root has to be in place before OpenHandle runs, because Attempt reads it on its first try.
// An empty root opens as the plain constructor does.
MFileNative::MFileNative(const Core::MPathString& path, const Core::MString& mode, std::string confinedRoot)
    : path_(path), confinedRoot_(std::move(confinedRoot)) {
    OpenHandle(path, mode);
}

// The folder's descriptor and the name are borrowed for this open alone and not closed here. The
// path must still name the same entry, since the attribute calls, the deletion on close and the
// messages go by it.
MFileNative::MFileNative(const Core::MPathString& path, const Core::MString& mode, int folderDescriptor,
                         const char* name)
    : path_(path) {
    openFolder_ = folderDescriptor;
    openName_ = name;
    OpenHandle(path, mode);
    // Forgotten once the open is done, so that a later OpenHandle on this object goes by its path
    // and not by a descriptor the caller may have closed.
    openFolder_ = -1;
    openName_ = nullptr;
}

// Takes the descriptor over: Close closes it. The mode is only stored, so none of its letters
// (append, delete on close, scan hints) act here. A negative descriptor gives a stream that is
// open but not valid.
MFileNative::MFileNative(const Core::MPathString& path, const Core::MString& mode, Opened opened)
    : mode_(mode), path_(path) {
    SetName(path_);
    descriptor_ = opened.descriptor;
    hasHandle_ = true;
    valid_ = descriptor_ >= 0;
}

MFileNative::MFileNative(const Core::MPathString& path, const Core::MString& mode, ReadWhole read)
    : read_(std::move(read)), mode_(mode), path_(path) {
    SetName(path_);
    hasHandle_ = true;
    valid_ = true;
}

// The bits are what the open asks for, and the umask still narrows them when the file is made:
// 0666 under a umask of 022 becomes 0644.
mode_t MFileNative::CreateModeOf(const Core::OpenMode& letters) {
    // An encrypted file is its owner's only: here no other user reads it.
    const bool ownerOnly = (letters.attributes & Core::Attrib::Encrypted) != 0;
    return (letters.attributes & Core::Attrib::ReadOnly) ? 0444 : ownerOnly ? 0600 : 0666;
}

MFileNative::~MFileNative() {
    Core::GuardedNoThrow(kCloseCode, [&] {
        // Set before Close, which turns only a position of 0 or more into -1: the -2 stays, and a
        // Read that comes too late is worded as one after the destructor.
        position_ = -2;
        Close();
    });
}

// One try at the open, by the first road that applies: below the confined root, by name in the
// caller's folder, or by path. It returns a negative descriptor on failure, and the caller must
// take errno at once.
int MFileNative::Attempt() {
    if (!confinedRoot_.empty()) {
        ConfinedPath at(confinedRoot_, path_.view());
        if (at.Below()) {
            // OpenFolder gets false because OpenHandle has already made the folders before its
            // first attempt.
            const int descriptor = (flags_ & O_DIRECTORY) != 0 ? at.OpenFolder(false) : at.OpenFile(flags_, createMode_);
            linkInWay_ = at.LinkInWay();
            return descriptor;
        }
    }
    if (openFolder_ >= 0) {
        int descriptor;
        do {
            descriptor = ::openat(openFolder_, openName_, flags_ | O_CLOEXEC, createMode_);
        } while (descriptor < 0 && errno == EINTR);
        return descriptor;
    }
    return WinFileAPIWrapper::CreateFile(path_, flags_, createMode_);
}

// Makes at most four attempts: at once, after a pause, with backup privileges, and after making
// the file writable. It can be called again on the same object, as it first closes and resets what
// an earlier open left.
void MFileNative::OpenHandle(const Core::MPathString& path, const Core::MString& mode) {
    Core::Guarded(kOpenCode, [&] {
        // Must come before the resets: once descriptor_ is overwritten, the old descriptor could
        // no longer be closed. Close also leaves position_ at -1, which the reset to 0 below
        // undoes.
        if (hasHandle_) Close();
        hasHandle_ = false;
        valid_ = false;
        descriptor_ = -1;
        attribState_.reset();
        position_ = 0;
        path_ = path;
        mode_ = mode;
        SetName(path_);
        if (path_.Length() == 0) Core::RaiseWithSystemText(72130378, "open file path empty", 0);
        if (mode_.Length() == 0) Core::RaiseWithSystemText(78807802, "open file flags empty", 0);

        const Core::OpenMode letters(mode_);
        flags_ = AccessFlags(letters);
        // With both flags the system checks and creates in one step, so two processes cannot both
        // make the file.
        if (letters.FailsIfExists()) flags_ |= O_CREAT | O_EXCL;
        if (letters.replace) flags_ |= O_CREAT | O_TRUNC;
        if (letters.writeThrough) flags_ |= O_DSYNC;
        const bool ownerOnly = (letters.attributes & Core::Attrib::Encrypted) != 0;
        createMode_ = CreateModeOf(letters);
        if (letters.CreatesFolder()) {
            // This only makes the folders; the descriptor is closed again at once. A failure is
            // not checked here but shows when Attempt opens the folder.
            if (ConfinedPath at(confinedRoot_, path_.view()); at.Below())
                Core::Platform::FileDescriptor made(at.OpenFolder(true));
            else
                WinFileAPIWrapper::ForceDirectories(path_);
            // Replaces the flags gathered so far, because a folder cannot be opened for writing.
            // O_DIRECTORY makes the open fail when the path turns out to be a file.
            flags_ = O_RDONLY | O_DIRECTORY;
        }

        BypassSecurityClass& privileges = BypassSecurityClass::GetInstance();
        bool backup = letters.backupSemantics || privileges.IsGranted();
        if (backup) privileges.ApplyToThisThread();

        // error keeps the reason of the latest attempt, whatever ran since.
        int error = 0;
        const auto attempt = [&] {
            const int descriptor = Attempt();
            error = errno;
            return descriptor;
        };
        int descriptor = attempt();
        if (descriptor < 0) {
            // Any first failure is tried again, a missing file included, so an open that fails
            // takes at least half a second.
            Core::Platform::SleepMs(500);
            descriptor = attempt();
        }
        if (descriptor < 0 && IsAccessDenied(error) && !backup) {
            privileges.Enable();
            if (privileges.IsGranted() && privileges.ApplyToThisThread()) {
                backup = true;
                descriptor = attempt();
            }
        }
        // A link in the way is refused, never made writable through.
        if (descriptor < 0 && (letters.write || letters.replace) && linkInWay_.empty()) {
            // Last resort for a writing open: make the file writable. When even
            // that does not help, the file keeps the attributes it had.
            const uint32_t before = WinFileAPIWrapper::GetFileAttributes(path_);
            WinFileAPIWrapper::SetFileAttributes(path_, Core::Attrib::Normal);
            descriptor = attempt();
            // Puts the old attributes back only when they could be read. After a successful open
            // the file keeps Normal.
            if (descriptor < 0 && before != WinFileAPIWrapper::kInvalidAttributes)
                WinFileAPIWrapper::SetFileAttributes(path_, before);
        }

        const std::string line = std::to_string(kOpenFailureCode) + ",Unable to open file (" +
                                 std::string(mode_.view()) + "): '" + std::string(path_.view()) + "'";
        if (descriptor < 0)
            Core::LogException((line + ", " + Core::Platform::SystemErrorText(error)).c_str());
        else if (Core::SimErr(kOpenFailureCode))
            Core::LogException((line + " (Simulated Error)").c_str());

        // True after a failed open as well: Read then gets as far as the system call on descriptor
        // -1 and raises its error, instead of reporting a closed file. Callers tell the two apart
        // by valid_ and openError_.
        hasHandle_ = true;
        descriptor_ = descriptor;
        valid_ = descriptor >= 0;
        openError_ = valid_ ? 0 : error;
        if (valid_) {
            if (letters.sequentialScan) ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
            if (letters.randomAccess) ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_RANDOM);
            // Removes the name right away; the data stays reachable through the descriptor until
            // it is closed.
            if (letters.deleteOnClose) WinFileAPIWrapper::DeleteFile(path_);
            // The lock first: a marked file that no one holds is a leftover.
            if (letters.FailsIfExists() && !ArchiveOfTemporary(path_.File().view()).empty() &&
                ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0)
                MarkUntilClosed(kReplacementMark, ThisMachine());
            // A file replaced in place keeps its mode unless made private.
            if (ownerOnly && letters.replace) ::fchmod(descriptor_, createMode_ & 0600);
            // Append is a single seek at the open, not O_APPEND: a later Seek moves where the next
            // bytes land.
            if (letters.append) Seek(0, 'e');
        }
        position_ = 0;
    });
}

// Gives this file the owner, group and permission bits of another. When the owner cannot be
// changed, as for an ordinary user, the group alone is tried, with -1 leaving the owner as it is.
// The mask drops the type bits: 0100644 becomes 0644.
void MFileNative::TakeAccessOf(const struct stat& state) {
    if (descriptor_ < 0) return;
    // The owner first: a change of owner clears the set-id bits of the mode.
    if (::fchown(descriptor_, state.st_uid, state.st_gid) != 0) (void)::fchown(descriptor_, static_cast<uid_t>(-1), state.st_gid);
    ::fchmod(descriptor_, state.st_mode & 07777);
}

// May return fewer bytes than asked for, so callers loop until 0, which means the end (or a count
// of 0 or less). One call moves at most 1 GiB, even when 3 GiB are asked for.
int64_t MFileNative::Read(char* buffer, int64_t count) {
    return Core::Guarded(kReadCode, [&]() -> int64_t {
        if (!hasHandle_) {
            const std::string path(path_.view());
            if (position_ == -2) Core::RaiseWithSystemText(62097169, "Destructor called before Read on " + path, 0);
            if (position_ == -1) Core::RaiseWithSystemText(33667276, "Read file closed " + path, 0);
            Core::RaiseWithSystemText(56006984, "Read file invalid " + path, 0);
        }
        if (count <= 0) return 0;
        if (read_) {
            const std::string& bytes = read_->bytes;
            // Clamped because Seek may go past the end. With 10 bytes, position 7 and count 5 give
            // 3 bytes; position 12 gives none.
            const size_t at = std::min(static_cast<size_t>(position_), bytes.size());
            const size_t n = std::min(static_cast<size_t>(count), bytes.size() - at);
            std::memcpy(buffer, bytes.data() + at, n);
            position_ += static_cast<int64_t>(n);
            return static_cast<int64_t>(n);
        }
        ssize_t got;
        do {
            got = ::read(descriptor_, buffer, static_cast<size_t>(std::min(count, kLargestCall)));
        } while (got < 0 && errno == EINTR);
        if (got < 0) Core::RaiseWithSystemText(63815495, "Read failed " + std::string(path_.view()), errno);
        position_ += got;
        return got;
    });
}

int64_t MFileNative::Write(const char* buffer, int64_t count) {
    return Core::Guarded(kWriteCode, [&]() -> int64_t {
        if (!hasHandle_) Core::RaiseWithSystemText(56006984, "Write file closed", 0);
        attribState_.reset();
        int64_t done = 0;
        while (done < count) {
            const ssize_t put =
                ::write(descriptor_, buffer + done, static_cast<size_t>(std::min(count - done, kLargestCall)));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                // A call that writes nothing without failing sets no errno, so it is reported as a
                // full disk instead of looping forever.
                const int error = put < 0 ? errno : ENOSPC;
                // Counts the bytes that did get written before the failure, as the descriptor's
                // own offset has moved past them.
                position_ += done;
                Core::RaiseWithSystemText(55122799, "Write failed: " + std::string(path_.view()), error);
            }
            done += put;
        }
        position_ += done;
        return done;
    });
}

// mark_ is set only when the attribute was written, so Close removes nothing it did not add. Only
// the pointer is kept: name must outlive the stream, as a constant does.
void MFileNative::MarkUntilClosed(const char* name, std::string_view value) {
    if (descriptor_ >= 0 && ::fsetxattr(descriptor_, name, value.data(), value.size(), 0) == 0) mark_ = name;
}

void MFileNative::Close() {
    Core::Guarded(kCloseCode, [&] {
        read_.reset();
        if (!hasHandle_) return;
        // The mark goes while the descriptor is still open, since closing releases the lock, and a
        // marked file without a lock counts as a leftover.
        if (descriptor_ >= 0 && mark_ != nullptr) ::fremovexattr(descriptor_, std::exchange(mark_, nullptr));
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
        hasHandle_ = false;
        if (position_ >= 0) position_ = -1;
    });
}

// Origin 'b' counts from the start, 'e' from the end, and any other letter from the current
// position. Returns the new offset from the start.
int64_t MFileNative::Seek(int64_t offset, char origin) {
    return Core::Guarded(kSeekCode, [&]() -> int64_t {
        if (read_) {
            // As a seek in the file: anywhere from its start on, past its end too.
            const int64_t to = origin == 'b' ? offset : origin == 'e' ? GetSize() + offset : position_ + offset;
            // With 10 bytes, 'e' and -4 lead to 6, while 'e' and -12 lead to -2 and raise, leaving
            // position_ as it was.
            if (to < 0)
                Core::RaiseWithSystemText(
                    26227981, "seek " + std::to_string(to) + " from " + std::string(1, origin) + " failed", EINVAL);
            position_ = to;
            return to;
        }
        off_t moved;
        if (origin == 'b') {
            position_ = offset;
            moved = ::lseek(descriptor_, offset, SEEK_SET);
        } else if (origin == 'e') {
            // Worked out here and sought from the start, so that position_ and the descriptor get
            // the same number: size 100 and offset -10 give 90.
            position_ = GetSize() + offset;
            moved = ::lseek(descriptor_, position_, SEEK_SET);
        } else {
            position_ += offset;
            moved = ::lseek(descriptor_, offset, SEEK_CUR);
        }
        if (moved < 0)
            Core::RaiseWithSystemText(26227981,
                                      "seek " + std::to_string(position_) + " from " + std::string(1, origin) + " failed",
                                      errno);
        return moved;
    });
}

// Asked anew on each call, so bytes written meanwhile count. A 0 can mean an empty file, no
// descriptor or a failed fstat.
int64_t MFileNative::GetSize() {
    return Core::Guarded(kGetSizeCode, [&]() -> int64_t {
        if (read_) return static_cast<int64_t>(read_->bytes.size());
        struct stat state {};
        if (descriptor_ < 0 || ::fstat(descriptor_, &state) != 0) return 0;
        return state.st_size;
    });
}

void MFileNative::GetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) {
    Core::Guarded(kGetTimesCode, [&] {
        if (read_) {
            if (creation) *creation = read_->creation;
            if (lastAccess) *lastAccess = read_->lastAccess;
            if (lastWrite) *lastWrite = read_->lastWrite;
        } else if (descriptor_ >= 0) {
            ReadFileTimes(descriptor_, "", true, creation, lastAccess, lastWrite);
        }
    });
}

// The creation time is ignored, as futimens sets only access and modification times. A failure is
// logged and not raised.
void MFileNative::SetTimes(Core::FILETIME* /*creation*/, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) {
    attribState_.reset();
    Core::Guarded(kSetTimesCode, [&] {
        timespec times[2];
        ToUnixTimes(lastAccess, lastWrite, times);
        if (::futimens(descriptor_, times) != 0)
            Core::LogError(59106473, "set times failed: " + std::string(path_.view()), errno);
    });
}

// Looks the file up by path, not by descriptor, and returns an empty string when that fails. The
// state found is kept to spare the next SetAttrib a lookup.
Core::MString MFileNative::GetAttrib() {
    return Core::Guarded(kGetAttribCode, [&] {
        struct stat state {};
        const uint32_t attributes = WinFileAPIWrapper::GetFileAttributes(path_, &state);
        attribState_.reset();
        if (attributes != WinFileAPIWrapper::kInvalidAttributes) attribState_ = state;
        return attributes == WinFileAPIWrapper::kInvalidAttributes ? Core::MString("")
                                                                   : Core::AttribLetters(attributes);
    });
}

void MFileNative::SetAttrib(const Core::MString& letters) {
    Core::Guarded(kSetAttribCode, [&] {
        // Copied before the reset, as the pointer passed below must not point into the emptied
        // member. The state serves one call: a second SetAttrib in a row passes null.
        const std::optional<struct stat> known = attribState_;
        attribState_.reset();
        if (!WinFileAPIWrapper::SetFileAttributes(path_, Core::AttribBits(letters), known ? &*known : nullptr))
            Core::RaiseWithSystemText(27548740,
                                      "set attributes failed: " + std::string(path_.view()) + "(" +
                                          std::string(letters.view()) + ")",
                                      errno);
    });
}
