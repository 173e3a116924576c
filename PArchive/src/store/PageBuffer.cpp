/*
 * Ties an anonymous mapping to the object's lifetime; a size of zero throws too, since mmap
 * refuses an empty mapping.
 */
#include "store/PageBuffer.h"

#include <sys/mman.h>

#include <new>

PageBuffer::PageBuffer(size_t size) {
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(pages);
    size_ = size;
}

PageBuffer::~PageBuffer() {
    if (data_ != nullptr) ::munmap(data_, size_);
}
