// A list whose elements lie in a doubly linked list, for elements that are
// added and removed often in the middle. Sort is stable.
//
// A linked list cannot jump to an index, so the list keeps a cursor (the last
// position reached, with its index) and a cache of 512 positions spread over
// the index range; an access by index walks from whichever of the two is
// nearer. Reads move the cursor too, which is why every read holds the list's
// lock. Elements that an operation removes or replaces are released after the
// storage is consistent again.
#pragma once

#include "Container/MListImplDefault.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <list>

namespace Core {

template <class T>
class MListImplList : public MListImplDefault<T> {
public:
    using MListImplDefault<T>::Get;

    MListImplList() : MListImplDefault<T>({39071901, 60278666, 33053559, 89728229, 67214311}) { ForgetPositions(); }

    int Count() override {
        return Guarded(27441346, [&] {
            ObjScopeLock lock(this->GetId32(), 27441346);
            return count_;
        });
    }

    // The cursor's element first; otherwise a walk from the first element,
    // which leaves the cursor on the match (or unset). The cache is not touched.
    int IndexOf(const T& item) override {
        return Guarded(28677133, [&] {
            ObjScopeLock lock(this->GetId32(), 28677133);
            if (cursorIndex_ >= 0 && cursorIndex_ < count_ && *cursor_ == item) return cursorIndex_;
            cursorIndex_ = 0;
            for (cursor_ = elements_.begin(); cursor_ != elements_.end(); ++cursor_, ++cursorIndex_)
                if (*cursor_ == item) return cursorIndex_;
            cursorIndex_ = -1;
            return -1;
        });
    }

    T Get(int index) override {
        return Guarded(29376737, [&] {
            ObjScopeLock lock(this->GetId32(), 29376737);
            if (index < 0 || index >= count_) RaiseWithSystemText(28454724, "Out of range", errno);
            MoveCursor(index);
            return *cursor_;
        });
    }

    void Set(int index, const T& item) override {
        Guarded(33390395, [&] {
            ObjScopeLock lock(this->GetId32(), 79378301);
            if (index < 0 || index >= count_) RaiseWithSystemText(18416105, "Out of range", errno);
            MoveCursor(index);
            const T replaced = *cursor_;
            *cursor_ = item;
        });
    }

    // Appending moves no index: the cursor and the cache stay valid.
    void Add(const T& item) override {
        Guarded(26596010, [&] {
            ObjScopeLock lock(this->GetId32(), 73534957);
            elements_.push_back(item);
            ++count_;
        });
    }

    void RemoveAt(int index) override {
        Guarded(27742000, [&] {
            ObjScopeLock lock(this->GetId32(), 15641382);
            if (index < 0 || index >= count_) RaiseWithSystemText(28519926, "Out of range", errno);
            MoveCursor(index);
            const T removed = *cursor_;
            elements_.erase(cursor_);
            cursorIndex_ = -1;
            --count_;
            for (int& cached : cacheIndex_) {
                if (cached > index)
                    --cached;
                else if (cached == index)
                    cached = -1;
            }
        });
    }

    // On an empty list a negative index appends as well: there is no element
    // to insert before.
    void Insert(int index, const T& item) override {
        Guarded(28267499, [&] {
            ObjScopeLock lock(this->GetId32(), 37816874);
            if (index < 0) index = 0;
            if (index >= count_) {
                this->Add(item);
                return;
            }
            MoveCursor(index);
            elements_.insert(cursor_, item);
            ++cursorIndex_;  // the cursor's element moved up one place
            for (int& cached : cacheIndex_)
                if (cached >= index) ++cached;
            ++count_;
        });
    }

    // A stable merge sort that relinks the nodes. The positions are
    // forgotten first, so they stay sound even when a comparison fails.
    void Sort() override {
        Guarded(37063150, [&] {
            ObjScopeLock lock(this->GetId32(), 31362322);
            ForgetPositions();
            elements_.sort([](const T& a, const T& b) { return a < b; });
        });
    }

    void Clear() override {
        Guarded(26825626, [&] {
            ObjScopeLock lock(this->GetId32(), 89408808);
            std::list<T> removed;  // released after the change
            removed.swap(elements_);
            count_ = 0;
            ForgetPositions();
        });
    }

private:
    static constexpr int kCacheSlots = 512;
    using Position = typename std::list<T>::iterator;

    // The cache slot of index i under the current count.
    int Slot(int index) const {
        return static_cast<int>(static_cast<int64_t>(index) * kCacheSlots / (static_cast<int64_t>(count_) + 1));
    }

    void ForgetPositions() {
        cursorIndex_ = -1;
        for (int& cached : cacheIndex_) cached = -1;
    }

    // Puts the cursor on index (0 <= index < count), starting from the cached
    // position of index's slot when that is nearer, and caches where it ends.
    void MoveCursor(int index) {
        Guarded(27358729, [&] {
            if (cursorIndex_ >= 0) {
                const int slot = Slot(index);
                const int cached = cacheIndex_[slot];
                if (cached != -1 && std::abs(cached - index) < std::abs(cursorIndex_ - index)) {
                    cursorIndex_ = cached;
                    cursor_ = cachePosition_[slot];
                }
            } else {
                cursorIndex_ = 0;
                cursor_ = elements_.begin();
            }
            for (; cursorIndex_ > index && cursorIndex_ > 0; --cursorIndex_) --cursor_;
            for (; cursorIndex_ < index && cursorIndex_ < count_ - 1; ++cursorIndex_) ++cursor_;
            const int slot = Slot(cursorIndex_);
            cacheIndex_[slot] = cursorIndex_;
            cachePosition_[slot] = cursor_;
        });
    }

    std::list<T> elements_;
    int count_ = 0;
    int cursorIndex_ = -1;  // -1: unset
    Position cursor_;
    int cacheIndex_[kCacheSlots];  // -1: empty slot
    Position cachePosition_[kCacheSlots];
};

}  // namespace Core
