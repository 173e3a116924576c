#include "store/PageBuffer.h"

#include <sys/mman.h>

#include <cstring>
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

void PageBuffer::Discard() {
    if (data_ == nullptr) return;
    // Private anonymous pages read as zero once the system took them back;
    // should it refuse, the bytes are made zero here.
    if (::madvise(data_, size_, MADV_DONTNEED) != 0) std::memset(data_, 0, size_);
}
