// A zero-filled buffer of whole pages mapped for it alone rather than taken
// from the heap, so that its memory can be handed back while the buffer is
// kept: after Discard every byte reads as zero again, and the pages take no
// memory until they are written once more. The block store keeps its 4 MiB
// block and payload buffers this way, so that a buffer waiting for its next
// use costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

class PageBuffer {
public:
    // No buffer.
    PageBuffer() = default;
    // size bytes, every one zero; raises std::bad_alloc when the system has
    // no room for them.
    explicit PageBuffer(size_t size);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept { Swap(other); }
    PageBuffer& operator=(PageBuffer&& other) noexcept {
        PageBuffer(std::move(other)).Swap(*this);
        return *this;
    }

    uint8_t* get() const { return data_; }
    size_t size() const { return size_; }
    // Every byte zero, and the memory handed back until it is written.
    void Discard();
    void Swap(PageBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
