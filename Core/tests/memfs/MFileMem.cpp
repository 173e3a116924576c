/*
 * Moves bytes between callers and a shared node, at a position each stream keeps for itself. The
 * store's mutex guards the node's data, times and attributes, but Seek changes position_ outside
 * it, so one stream must not be used from two threads at once. Closing marks the stream and, if
 * asked, drops the store entry; node_ stays held, so size, times and attributes can still be read
 * afterwards.
 */
#include "MFileMem.h"

#include "IO/FileAttributes.h"
#include "Object/Exception.h"

#include <algorithm>
#include <cstring>

namespace MemFS {

// OpenStream runs this with the store's mutex held, so nothing here may lock it.
MFileMem::MFileMem(std::string key, NodePtr node, bool canRead, bool canWrite, int64_t position, bool deleteOnClose)
    : key_(std::move(key)),
      node_(std::move(node)),
      canRead_(canRead),
      canWrite_(canWrite),
      deleteOnClose_(deleteOnClose),
      position_(position) {}

MFileMem::~MFileMem() {
    Core::GuardedNoThrow(83670820, [&] { Close(); });
}

int64_t MFileMem::Read(char* buffer, int64_t count) {
    return Core::Guarded(80406944, [&]() -> int64_t {
        if (closed_) Core::Raise(95375642, "Read file closed " + key_);
        if (!canRead_ || count < 0) Core::Raise(54227507, "Read failed " + key_);
        std::lock_guard lock(Store::Get().mutex);
        const int64_t size = static_cast<int64_t>(node_->data.size());
        // The bytes left, kept between 0 and count: size 10, position 8 and count 5 give 2, while
        // position 12 gives -2 and so 0. A negative count must be refused earlier, because clamp
        // needs its bounds in order.
        const int64_t n = std::clamp<int64_t>(size - position_, 0, count);
        if (n > 0) std::memcpy(buffer, node_->data.data() + position_, static_cast<size_t>(n));
        position_ += n;
        node_->lastAccess = Now();
        return n;
    });
}

int64_t MFileMem::Write(const char* buffer, int64_t count) {
    return Core::Guarded(81536494, [&] {
        if (closed_) Core::Raise(95219710, "Write file closed");
        if (!canWrite_ || node_->folder || count < 0) Core::Raise(27959553, "Write failed: " + key_);
        std::lock_guard lock(Store::Get().mutex);
        std::string& data = node_->data;
        const size_t end = static_cast<size_t>(position_ + count);
        // Size 3, position 5 and count 2 give end 7, with bytes 3 and 4 zero. Data beyond end is
        // kept.
        if (data.size() < end) data.resize(end, '\0');
        if (count > 0) std::memcpy(data.data() + position_, buffer, static_cast<size_t>(count));
        position_ += count;
        node_->lastWrite = Now();
        return count;
    });
}

void MFileMem::Close() {
    Core::Guarded(83670820, [&] {
        if (closed_) return;
        // Set before the removal, so that a second call, such as the destructor's, does nothing.
        closed_ = true;
        if (deleteOnClose_) {
            std::lock_guard lock(Store::Get().mutex);
            // Comparing nodes spares a newer file that took the same key after this one's entry
            // was deleted.
            Store::Get().RemoveIf(key_, node_);
        }
    });
}

int64_t MFileMem::Seek(int64_t offset, char origin) {
    return Core::Guarded(40997599, [&] {
        int64_t base = position_;
        if (origin == 'b') base = 0;
        // GetSize locks the mutex itself, so Seek must not hold it here.
        if (origin == 'e') base = GetSize();
        if (closed_ || base + offset < 0)
            Core::Raise(18876973, "seek " + std::to_string(offset) + " from " + std::string(1, origin) + " failed");
        // Reached only with a valid target, so a failed seek leaves the position alone. With size
        // 10, -3 from 'e' gives 7, while -11 gives -1 and raises.
        position_ = base + offset;
        return position_;
    });
}

int64_t MFileMem::GetSize() {
    std::lock_guard lock(Store::Get().mutex);
    return static_cast<int64_t>(node_->data.size());
}

void MFileMem::GetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) {
    std::lock_guard lock(Store::Get().mutex);
    if (creation != nullptr) *creation = node_->creation;
    if (lastAccess != nullptr) *lastAccess = node_->lastAccess;
    if (lastWrite != nullptr) *lastWrite = node_->lastWrite;
}

void MFileMem::SetTimes(Core::FILETIME* creation, Core::FILETIME* lastAccess, Core::FILETIME* lastWrite) {
    std::lock_guard lock(Store::Get().mutex);
    if (creation != nullptr) node_->creation = *creation;
    if (lastAccess != nullptr) node_->lastAccess = *lastAccess;
    if (lastWrite != nullptr) node_->lastWrite = *lastWrite;
}

Core::MString MFileMem::GetAttrib() {
    return Core::Guarded(44681941, [&] {
        std::lock_guard lock(Store::Get().mutex);
        return Core::AttribLetters(BitsOf(*node_));
    });
}

void MFileMem::SetAttrib(const Core::MString& letters) {
    Core::Guarded(44681941, [&] {
        std::lock_guard lock(Store::Get().mutex);
        // Replaces all the stored bits; the mask keeps the letters from marking a file as a
        // folder.
        node_->attributes = Core::AttribBits(letters) & ~Core::Attrib::Directory;
    });
}

}  // namespace MemFS
