/*
 * Carries the bytes of one archive entry between a caller and the block store, in a direction the
 * constructor fixes from the mode. Both directions share one buffer: fill_ counts the bytes
 * fetched into it when reading, or gathered and not yet sent when writing. Close must follow the
 * last Write, since it sends what is still gathered and hands the entry's size and position to the
 * file system's index.
 */
#include "fs/MFileCWA.h"

#include "Object/Exception.h"
#include "fs/ArchiveCodes.h"
#include "fs/MFileSystemCWA.h"

#include <algorithm>
#include <cstring>
#include <string>

MFileCWA::MFileCWA(const Core::MPathString& path, const Core::MString& mode, Core::MReference<FileStore> store,
                   MFileSystemCWA* fileSystem, Core::MReference<Core::IObject> keepAlive, uint64_t readPosition,
                   std::optional<uint64_t> expectedSize)
    : storeHandle_(std::move(store)), store_(nullptr), path_(path), fileSystem_(fileSystem),
      keepAlive_(std::move(keepAlive)), expectedSize_(expectedSize) {
    Core::Guarded(88543797, [&] {
        if (!storeHandle_.IsValid()) Core::Raise(ArchiveCodes::kStoreNull, "store null");
        store_ = storeHandle_.operator->();
        buffer_.reset(new uint8_t[kBufferSize]);
        entryPosition_ = readPosition;
        // Pos answers 0 for a missing letter. AddFile's answer replaces readPosition and is turned
        // into the place on the stream when the archive closes.
        if (mode.Pos('w') > 0) {
            entryPosition_ = store_->AddFile(path_.view());
            writing_ = true;
            indexPending_ = true;
        }
    });
}

MFileCWA::~MFileCWA() {
    Core::GuardedNoThrow(56244253, [&] { Close(); });
}

int64_t MFileCWA::Read(char* buffer, int64_t count) {
    return Core::Guarded(65141122, [&] {
        try {
            int64_t delivered = 0;
            while (delivered < count) {
                const uint32_t available = fill_ - readOffset_;
                if (available > 0) {
                    const uint32_t n = uint32_t(std::min<int64_t>(available, count - delivered));
                    std::memcpy(buffer + delivered, buffer_.get() + readOffset_, n);
                    readOffset_ += n;
                    delivered += n;
                    continue;
                }
                readOffset_ = 0;
                fill_ = 0;
                // Room for a whole chunk: it goes straight to the caller.
                const bool direct = count - delivered >= int64_t(kBufferSize);
                // With an empty buffer, a Read of 100,000 bytes takes a first chunk of up to
                // 65,536 bytes directly; if that chunk is full, the other 34,464 come through
                // buffer_.
                uint8_t* into = direct ? reinterpret_cast<uint8_t*>(buffer + delivered) : buffer_.get();
                const int n = store_->ReadData(into, int(kBufferSize));
                delivered_ += uint64_t(n);
                if (n == 0) {
                    // The length is checked only when the store answers 0, so a caller asking for
                    // exactly the remaining bytes meets the check on its next Read.
                    if (expectedSize_ && delivered_ != *expectedSize_)
                        Core::Raise(ArchiveCodes::kEntryDamaged, std::string("Entry damaged: ") + path_.c_str());
                    break;
                }
                if (direct)
                    delivered += n;
                else
                    fill_ = uint32_t(n);
            }
            return delivered;
        } catch (const Core::Exception& failure) {
            throw Core::Exception(failure.Message() + "[FILE:" + path_.c_str() + "][FID:" +
                                      std::to_string(entryPosition_) + "][SIZE:" + std::to_string(written_) + "]",
                                  failure.File(), failure.Line());
        }
    });
}

int64_t MFileCWA::Write(const char* buffer, int64_t count) {
    return Core::Guarded(75570728, [&]() -> int64_t {
        if (!writing_) Core::Raise(32535680, "Entry not open for writing");
        int64_t taken = 0;
        // fill_ stays below kGatherLimit, so the unsigned difference cannot wrap. With 32,000
        // bytes gathered, 757 more still fit; 758 more send the 32,000 first and start a new
        // piece.
        if (count < int64_t(kGatherLimit - fill_)) {
            std::memcpy(buffer_.get() + fill_, buffer, size_t(count));
            fill_ += uint32_t(count);
            taken = count;
        } else {
            if (fill_ > 0) {
                store_->AddData(buffer_.get(), fill_);
                fill_ = 0;
            }
            if (count < int64_t(kGatherLimit)) {
                std::memcpy(buffer_.get(), buffer, size_t(count));
                fill_ = uint32_t(count);
                taken = count;
            } else {
                taken = store_->AddData(reinterpret_cast<const uint8_t*>(buffer), count);
            }
        }
        written_ += uint64_t(taken);
        return taken;
    });
}

void MFileCWA::Close() {
    Core::Guarded(97132865, [&] {
        if (writing_) {
            // Cleared before the store is called, so the destructor's Close does not send the same
            // bytes again after a failed one.
            writing_ = false;
            if (fill_ > 0) {
                const uint32_t pending = fill_;
                fill_ = 0;
                store_->AddData(buffer_.get(), pending);
            }
            store_->CloseFile();
        }
        if (indexPending_) {
            indexPending_ = false;
            // The rollback value is read here, not at the opening, so a copy that fails midway can
            // still be kept out.
            if (store_->GetRollback() != 1) fileSystem_->AddFileToIndex(path_, written_, entryPosition_);
        }
    });
}
