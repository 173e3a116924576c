// The model memory of the PPM coder (variant G): one block carved into 12-byte
// units and handed out in runs of 1 to 128 units by 38 size classes. Encoder and
// decoder must account memory identically, because both restart the model at
// the symbol where an allocation first fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Units are named by 32-bit offsets from the start of the block; offset 0 is
// never a unit and serves as the null offset.
class PpmSubAllocator {
public:
    static constexpr uint32_t kUnitSize = 12;

    // Obtains a block of `bytes` bytes of model memory; false when it cannot be had.
    bool Obtain(size_t bytes);

    // Forgets every allocation: the whole block is free again.
    void Reset();

    // One unit for a context, taken from the top of the block while it lasts.
    uint32_t AllocContext();
    // A run of `count` units (1..128); 0 when memory has run out.
    uint32_t AllocUnits(int count);
    // Room for one more unit after a run of `oldCount` units, moving the run
    // when its size class changes; 0 when memory has run out (the run stays).
    uint32_t ExpandUnits(uint32_t offset, int oldCount);
    // The run cut down from `oldCount` to `newCount` units, possibly moved.
    uint32_t ShrinkUnits(uint32_t offset, int oldCount, int newCount);
    void FreeUnits(uint32_t offset, int count);

    template <class T>
    T* At(uint32_t offset) {
        return offset == 0 ? nullptr : reinterpret_cast<T*>(block_.get() + offset);
    }
    uint32_t OffsetOf(const void* p) const {
        return p == nullptr ? 0 : uint32_t(static_cast<const uint8_t*>(p) - block_.get());
    }

private:
    static constexpr int kIndexCount = 38;

    uint32_t UnitBytes(int index) const { return kUnitSize * indexToUnits_[index]; }
    void InsertNode(uint32_t offset, int index);
    uint32_t RemoveNode(int index);
    void SplitBlock(uint32_t offset, int oldIndex, int newIndex);

    // An anonymous mapping: zero-filled when obtained, so that coding never
    // depends on what the memory held before (encoder and decoder see the same
    // bytes), and only the pages the model reaches are ever touched.
    struct Unmap {
        size_t length;
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, Unmap> block_{nullptr, Unmap{0}};
    uint32_t size_ = 0;
    uint32_t lowUnit_ = 0;
    uint32_t highUnit_ = 0;
    uint32_t lastBreath_ = 0;  // a reserve of 128 runs of 128 units, released once
    uint32_t freeList_[kIndexCount] = {};
    uint8_t indexToUnits_[kIndexCount] = {};
    uint8_t unitsToIndex_[128] = {};
};
