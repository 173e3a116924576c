/*
 * Serves one disc file as a stream by mapping a logical position onto the file's extents and
 * reading the device at the matching offset. The position lives in this object, not in the
 * descriptor: Seek only changes it, and Read advances it by the bytes it got. After Close, Read
 * returns 0, as at the end of the file.
 */
#include "DiscFileStream.h"

#include "IO/IFileSystem.h"
#include "Object/Exception.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr int kOpenCode = 40276113;
constexpr int kReadCode = 40276114;

}  // namespace

// The open uses the member devicePath_, since the parameter is already moved from; devicePath_
// must stay declared before device_.
DiscFileStream::DiscFileStream(std::string devicePath, DiscMedia::DiscFile file)
    : devicePath_(std::move(devicePath)), file_(std::move(file)), device_(::open(devicePath_.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (!device_.IsOpen()) Core::RaiseWithSystemText(kOpenCode, "Unable to open " + devicePath_, errno);
}

DiscFileStream::~DiscFileStream() = default;

int64_t DiscFileStream::Read(char* buffer, int64_t count) {
    if (!device_.IsOpen() || count <= 0) return 0;
    // The extent that holds the position, and the offset into it.
    int64_t skipped = 0;
    for (const DiscMedia::DiscExtent& extent : file_.extents) {
        if (position_ >= skipped + extent.size) {
            skipped += extent.size;
            continue;
        }
        // A read stops at the end of its extent, so callers loop for more. With extents of 100 and
        // 50 bytes, position 120 gives offset 20 in the second and at most 30 bytes.
        const int64_t into = position_ - skipped;
        const size_t wanted = static_cast<size_t>(std::min(count, extent.size - into));
        ssize_t got;
        do {
            got = ::pread(device_.Get(), buffer, wanted, extent.offset + into);
        } while (got < 0 && errno == EINTR);
        if (got < 0) Core::RaiseWithSystemText(kReadCode, "Unable to read " + devicePath_, errno);
        // Returning 0 here would pass for a normal end of file and hide the truncation.
        if (got == 0) Core::Raise(kReadCode, "Unable to read " + devicePath_ + ": the medium ends inside a file");
        position_ += got;
        return got;
    }
    return 0;
}

int64_t DiscFileStream::Write(const char*, int64_t) {
    Core::RaiseWithSystemText(Core::kNotImplementedCode, "Not implemented", EROFS);
}

void DiscFileStream::Close() { device_.Close(); }

int64_t DiscFileStream::Seek(int64_t offset, char origin) {
    // Any origin other than 'b' or 'e' counts from the current position. Seeking past the end is
    // allowed; Read then returns 0.
    const int64_t base = origin == 'b' ? 0 : origin == 'e' ? file_.size : position_;
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

int64_t DiscFileStream::GetPosition() { return position_; }
