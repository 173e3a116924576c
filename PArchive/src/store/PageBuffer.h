// A zero-filled buffer of whole pages mapped for it alone rather than taken
// from the heap: the pages take memory only once they are written. The block
// store maps its 4 MiB block and payload buffers once and reuses them for
// every block, so that each page faults in once per store, not once per
// block.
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
    void Swap(PageBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
