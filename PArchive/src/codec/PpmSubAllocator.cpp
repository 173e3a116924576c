/*
 * Hands out the model's memory in 12-byte units from one mapped block, addressed by 32-bit
 * offsets. Contexts are taken from the top of a gap and state arrays from its bottom, while
 * returned blocks go to a free list for each size class. Obtain must succeed before anything else
 * is called, and Reset empties the heap without unmapping it. The results depend only on the size
 * and the sequence of calls, which lets encoder and decoder run out at the same point.
 */
#include "codec/PpmSubAllocator.h"

#include <sys/mman.h>

#include <cstring>

namespace {

// Size classes: 4 of 1-unit steps, 4 of 2, 4 of 3, then 4-unit steps to 128.
constexpr int kN1 = 4, kN2 = 4, kN3 = 4, kN4 = (128 + 3 - 1 * kN1 - 2 * kN2 - 3 * kN3) / 4;
static_assert(kN1 + kN2 + kN3 + kN4 == 38);

// The first unit starts here, so that offset 0 stays the null offset.
constexpr uint32_t kHeapStart = PpmSubAllocator::kUnitSize;
// Together 196,608 bytes, held back until the gap is used up.
constexpr uint32_t kReserveRuns = 128;
constexpr uint32_t kReserveRunUnits = 128;

}  // namespace

void PpmSubAllocator::Unmap::operator()(uint8_t* p) const { ::munmap(p, length); }

bool PpmSubAllocator::Obtain(size_t bytes) {
    block_.reset();
    // One unit more than asked for, since the first is never handed out.
    const size_t length = kHeapStart + bytes;
    void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return false;
    block_ = std::unique_ptr<uint8_t, Unmap>(static_cast<uint8_t*>(mapped), Unmap{length});
    size_ = uint32_t(bytes);
    int i = 0;
    for (int k = 0; k < kN1; ++k) indexToUnits_[i++] = uint8_t(1 + k);
    for (int k = 0; k < kN2; ++k) indexToUnits_[i++] = uint8_t(2 + kN1 + 2 * k);
    for (int k = 0; k < kN3; ++k) indexToUnits_[i++] = uint8_t(3 + kN1 + 2 * kN2 + 3 * k);
    for (int k = 0; k < kN4; ++k) indexToUnits_[i++] = uint8_t(4 + kN1 + 2 * kN2 + 3 * kN3 + 4 * k);
    // Maps a unit count, less 1, to the smallest class that holds it: 5 units go to the class of
    // 6.
    for (int k = 0, index = 0; k < 128; ++k) {
        if (indexToUnits_[index] < k + 1) ++index;
        unitsToIndex_[k] = uint8_t(index);
    }
    Reset();
    return true;
}

void PpmSubAllocator::Reset() {
    std::memset(freeList_, 0, sizeof freeList_);
    highUnit_ = kHeapStart + kUnitSize * (size_ / kUnitSize);
    lastBreath_ = kHeapStart;
    // The block must be larger than the reserve, or the gap would start above its end.
    lowUnit_ = kHeapStart + kReserveRuns * kReserveRunUnits * kUnitSize;
}

// The link to the next free block is kept in the first four bytes of the block itself.
void PpmSubAllocator::InsertNode(uint32_t offset, int index) {
    std::memcpy(block_.get() + offset, &freeList_[index], sizeof(uint32_t));
    freeList_[index] = offset;
}

uint32_t PpmSubAllocator::RemoveNode(int index) {
    const uint32_t offset = freeList_[index];
    std::memcpy(&freeList_[index], block_.get() + offset, sizeof(uint32_t));
    return offset;
}

// Frees the tail as one or two blocks that fit classes exactly. Cutting 6 units from 128 leaves
// 122, which is no class, so it becomes 120 and 2.
void PpmSubAllocator::SplitBlock(uint32_t offset, int oldIndex, int newIndex) {
    uint32_t rest = offset + UnitBytes(newIndex);
    int diff = indexToUnits_[oldIndex] - indexToUnits_[newIndex];
    const int index = unitsToIndex_[diff - 1];
    if (indexToUnits_[index] != diff) {
        InsertNode(rest, index - 1);
        rest += UnitBytes(index - 1);
        diff -= indexToUnits_[index - 1];
    }
    InsertNode(rest, unitsToIndex_[diff - 1]);
}

uint32_t PpmSubAllocator::AllocContext() {
    // Both ends move in whole units, so they meet exactly.
    if (highUnit_ != lowUnit_) {
        highUnit_ -= kUnitSize;
        return highUnit_;
    }
    return AllocUnits(1);
}

uint32_t PpmSubAllocator::AllocUnits(int count) {
    const int index = unitsToIndex_[count - 1];
    if (freeList_[index] != 0) return RemoveNode(index);

    const uint32_t units = lowUnit_;
    if (uint64_t(lowUnit_) + UnitBytes(index) <= highUnit_) {
        lowUnit_ += UnitBytes(index);
        return units;
    }
    // The reserve goes to the largest class once after each Reset.
    if (lastBreath_ != 0) {
        uint32_t run = lastBreath_;
        for (uint32_t i = 0; i < kReserveRuns; ++i, run += kReserveRunUnits * kUnitSize)
            InsertNode(run, kIndexCount - 1);
        lastBreath_ = 0;
    }
    for (int i = index + 1; i < kIndexCount; ++i) {
        if (freeList_[i] != 0) {
            const uint32_t found = RemoveNode(i);
            SplitBlock(found, i, index);
            return found;
        }
    }
    return 0;
}

// Grows by one unit. On 0 the old block is untouched and still owned by the caller.
uint32_t PpmSubAllocator::ExpandUnits(uint32_t offset, int oldCount) {
    if (oldCount >= 128) return 0;
    const int oldIndex = unitsToIndex_[oldCount - 1];
    if (oldIndex == unitsToIndex_[oldCount]) return offset;
    const uint32_t moved = AllocUnits(oldCount + 1);
    if (moved != 0) {
        std::memcpy(block_.get() + moved, block_.get() + offset, UnitBytes(oldIndex));
        InsertNode(offset, oldIndex);
    }
    return moved;
}

uint32_t PpmSubAllocator::ShrinkUnits(uint32_t offset, int oldCount, int newCount) {
    const int oldIndex = unitsToIndex_[oldCount - 1];
    const int newIndex = unitsToIndex_[newCount - 1];
    if (oldIndex == newIndex) return offset;
    // Moving to a free block of the right size avoids splitting the larger one.
    if (freeList_[newIndex] != 0) {
        const uint32_t moved = RemoveNode(newIndex);
        std::memcpy(block_.get() + moved, block_.get() + offset, UnitBytes(newIndex));
        InsertNode(offset, oldIndex);
        return moved;
    }
    SplitBlock(offset, oldIndex, newIndex);
    return offset;
}

// The count must fall in the class the block was allocated with, or it lands in the wrong list.
void PpmSubAllocator::FreeUnits(uint32_t offset, int count) { InsertNode(offset, unitsToIndex_[count - 1]); }
