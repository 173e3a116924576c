// Whole-file reads and writes on descriptors, and the one way the system
// replaces a file it rewrites: every save goes through ReplaceFile, so that a
// reader sees the old file or the new one, never half of either, and a save
// that fails leaves the old file as it was.
//
//     Platform::FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
//     if (!file.IsOpen()) ...errno...
//     std::string text;
//     if (const int error = Platform::ReadAll(file.Get(), text); error != 0) ...
//
//     if (const int error = Platform::ReplaceFile(path, text, 0600); error != 0) ...
//
// Failures are answered as the errno of the call that failed, taken right at
// it, so that the caller can build its own message with the system's text.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace Core::Platform {

// Owns one open descriptor and closes it when it goes; -1 holds nothing.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return descriptor_; }
    bool IsOpen() const { return descriptor_ >= 0; }

    // Closes now, so that a failing close (a write the kernel could not
    // complete) is seen: 0, or its errno. Nothing to close answers 0.
    int Close() noexcept;

private:
    int descriptor_ = -1;
};

// Appends everything up to the end of the file to data: 0, or the errno of
// the read that failed (data then holds what came before it).
int ReadAll(int descriptor, std::string& data);

// Opens path for reading a file that someone else may have put there: never
// through a symbolic link (ELOOP), never waiting for a pipe's writer
// (O_NONBLOCK), and again a few times over about two seconds while its writer
// holds it busy. 0 with file open and info its state, or the errno.
int OpenForReading(const std::string& path, FileDescriptor& file, struct stat& info) noexcept;

// Reads the file at path whole into text, opened as OpenForReading opens it,
// when it is a regular file (else EINVAL) of at most maxSize bytes (else
// EFBIG, also for one that grows past it while it is read): 0, or the errno.
// Nothing is read of a file that is refused.
int ReadRegularFile(const std::string& path, size_t maxSize, std::string& text) noexcept;

// Writes all of data, going on after short writes and interruptions: 0, or
// the errno of the write that failed (EIO for a write that wrote nothing).
int WriteAll(int descriptor, std::string_view data) noexcept;

// Which mode the new file of a ReplaceFile gets.
enum class ModeOnReplace {
    // The mode of the file it replaces, or the given mode when there is none:
    // the owner's choice (say 0640 for a shared settings file) survives a save.
    KeepExisting,
    // Always the given mode, for files whose readers insist on it.
    Given,
};

// Replaces the file at path by data: written to a temporary file with a
// hidden name in the same folder (opened O_CLOEXEC, so that no child process
// inherits it), flushed to the disk, renamed over path, and the folder
// flushed. 0, or the errno of the step that failed; the temporary file is
// gone then and the old file untouched. A folder that cannot be flushed after
// the rename counts as done (the new file is in place).
int ReplaceFile(const std::string& path, std::string_view data, mode_t mode,
                ModeOnReplace rule = ModeOnReplace::KeepExisting) noexcept;

// Creates the file at path with data and mode, complete or not at all, and
// never over a file that is there (also not one that appears meanwhile):
// 0 when it was made or something is already at path, else the errno.
int CreateFileOnce(const std::string& path, std::string_view data, mode_t mode) noexcept;

}  // namespace Core::Platform
