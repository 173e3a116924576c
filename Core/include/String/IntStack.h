// A growable stack of ints: the free row numbers of the string pool and of
// the reference table.
#pragma once

#include "Object/Exception.h"

#include <cstring>
#include <memory>

namespace Core {

// A stack of ints that starts with room for 15 and doubles when fewer than
// two free places remain. It has no lock: its owner guards it. Failures raise
// the core error text (no system call is involved, so no system text); the
// calling operation's guard adds its own code.
class IntStack {
public:
    IntStack() : items_(new int[kInitialCapacity]), capacity_(kInitialCapacity) {}
    ~IntStack() = default;
    IntStack(const IntStack&) = delete;
    IntStack& operator=(const IntStack&) = delete;

    // Pushes value and returns it.
    int Push(int value) {
        if (capacity_ < top_ + 2) Grow();
        if (top_ >= capacity_) Raise(17163907, "stack_size out of range");
        items_[top_++] = value;
        return value;
    }

    // Removes the top item; its place is cleared to 0.
    void Pop() {
        if (top_ <= 0) Raise(85969501, "stack_size out of range");
        items_[--top_] = 0;
    }

    // The top item.
    int& Top() {
        if (top_ <= 0) Raise(21510017, "stack_size out of range");
        return items_[top_ - 1];
    }

    bool IsEmpty() const { return top_ <= 0; }
    int Size() const { return top_; }
    int Capacity() const { return capacity_; }

private:
    static constexpr int kInitialCapacity = 15;
    // Past this the stack stops growing, so the largest capacity is 2^27.
    static constexpr int kLargestGrowable = 67108864;

    void Grow() {
        if (capacity_ <= 0 || capacity_ > kLargestGrowable)
            Raise(40443704, "data_size out of range");
        const int doubled = capacity_ * 2;
        std::unique_ptr<int[]> grown(new int[doubled]);
        std::memcpy(grown.get(), items_.get(), sizeof(int) * static_cast<size_t>(top_));
        items_ = std::move(grown);
        capacity_ = doubled;
    }

    std::unique_ptr<int[]> items_;
    int top_ = 0;
    int capacity_;
};

}  // namespace Core
