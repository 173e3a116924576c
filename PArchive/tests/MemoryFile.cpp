/*
 * Reads, writes and seeks over a shared byte vector through a single position, which both reading
 * and writing advance. Since the vector is shared, changes made through the stream are seen by
 * whoever else holds it.
 */
#include "MemoryFile.h"

#include "Object/Exception.h"

#include <algorithm>
#include <cstring>

namespace ArchiveTest {

MemoryFile::MemoryFile(std::shared_ptr<Bytes> bytes, int64_t maxWrite) : bytes_(std::move(bytes)), maxWrite_(maxWrite) {}

int64_t MemoryFile::Read(char* buffer, int64_t count) {
    ++reads;
    // A position past the end leaves nothing to read, not a negative count.
    const int64_t available = std::max<int64_t>(0, int64_t(bytes_->size()) - position_);
    const int64_t n = std::min(count, available);
    if (n > 0) std::memcpy(buffer, bytes_->data() + position_, size_t(n));
    position_ += n;
    return n;
}

int64_t MemoryFile::Write(const char* buffer, int64_t count) {
    const int64_t n = maxWrite_ > 0 ? std::min(count, maxWrite_) : count;
    if (size_t(position_) == bytes_->size()) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
        bytes_->insert(bytes_->end(), bytes, bytes + n);
    } else {
        // An overwrite may run past the end: at position 8 of 10 bytes, writing 5 grows the vector
        // to 13. A gap left by a seek is filled with zeros.
        if (size_t(position_ + n) > bytes_->size()) bytes_->resize(size_t(position_ + n));
        std::memcpy(bytes_->data() + position_, buffer, size_t(n));
    }
    position_ += n;
    return n;
}

int64_t MemoryFile::Seek(int64_t offset, char origin) {
    // An origin other than 'b' or 'e' counts from the current position.
    const int64_t base = origin == 'b' ? 0 : origin == 'e' ? int64_t(bytes_->size()) : position_;
    if (base + offset < 0) Core::Raise(11111111, "seek before start");
    position_ = base + offset;
    return position_;
}

Core::MReference<Core::IByteStream> MemoryStream(std::shared_ptr<Bytes> bytes, int64_t maxWrite) {
    return Core::MReference<Core::IByteStream>(new MemoryFile(std::move(bytes), maxWrite));
}

}  // namespace ArchiveTest
