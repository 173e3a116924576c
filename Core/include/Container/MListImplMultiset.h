// A list of object handles kept in the order of the objects' names: the child
// list of every domain node.
//
// Names compare byte by byte as signed bytes (MString order); elements of
// equal name stay in the order they were added. Elements cannot be placed at
// a chosen index (Insert is refused). Search by name and by element is
// logarithmic. Access by index goes through a cursor (the last index reached)
// and 64 remembered positions spread over the index range, so walking the
// list by increasing index costs one step per call and a far jump starts
// near its target.
//
// While an object sits in the list its name is fixed (IObject::NameIsIndex),
// so that the order cannot break; the list never frees the name again:
// whoever takes an object out to rename it calls NameIsNotIndex.
//
// Reads move the cursor, so every operation, reads included, holds the list's
// lock by its object id. Elements that an operation removes are released
// after the storage is consistent again.
#pragma once

#include "Container/MListImplDefault.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>

// T is a handle, Core::MReference<X>, of an IObject type X.
template <class T>
class MListImplMultiset : public Core::MListImplDefault<T> {
public:
    // Take is the base's; Remove, by identity, is this list's own.
    MListImplMultiset() : Core::MListImplDefault<T>({50320578, 50320578, 43496226, 43496226, 56989960}) {
        ForgetPositions();
    }

    // Releases the elements; their names stay fixed.
    ~MListImplMultiset() override {
        count_ = 0;
        Elements released;
        released.swap(elements_);
    }

    int Count() override {
        return Core::Guarded(40407542, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 40407542);
            return count_;
        });
    }

    bool IsSorted() override { return true; }

    // The index of the element that is item's object, -1 when there is none.
    // A null item raises "Null reference" unless the list is empty.
    int IndexOf(const T& item) override {
        return Core::Guarded(94897119, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 94897119);
            cursor_ = FindIdentical(item);
            if (cursor_ == elements_.end()) {
                cursorIndex_ = -1;
                return -1;
            }
            cursorIndex_ = IndexOfCursor();
            return cursorIndex_;
        });
    }

    T Get(int index) override {
        return Core::Guarded(79666212, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 79666212);
            if (index < 0 || index >= count_) Core::Raise(87614189, "Out of range");
            MoveCursor(index);
            return *cursor_;
        });
    }

    // The list's own handle of item's object; raises "Item not found" when the
    // object is not in the list, even when a namesake is. The cursor stays.
    T Get(const T& item) override {
        return Core::Guarded(67310809, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 67310809);
            const auto found = FindIdentical(item);
            if (found == elements_.end()) Core::Raise(89479834, "Item not found");
            return *found;
        });
    }

    // The first element, in list order, whose object bears exactly name; the
    // empty handle when none does. The cursor stays.
    T Get(const Core::MString& name) override {
        return Core::Guarded(37887051, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 37887051);
            const auto found = elements_.lower_bound(name);
            if (found != elements_.end() && NameOf(*found) == name) return *found;
            return T();
        });
    }

    // Removes the element at index and adds item at its own place in name
    // order, which need not be index.
    void Set(int index, const T& item) override {
        Core::Guarded(23371009, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 23371009);
            if (index < 0 || index >= count_) Core::Raise(78640912, "Out of range");
            this->RemoveAt(index);
            this->Add(item);
        });
    }

    // Removes oldItem's object and adds newItem; "Item not found" adds nothing.
    void Replace(const T& oldItem, const T& newItem) override {
        Core::Guarded(32316361, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 32316361);
            this->Remove(oldItem);
            this->Add(newItem);
        });
    }

    // Fixes item's name and adds it after every element of the same name.
    // The same object added twice is in the list twice.
    void Add(const T& item) override {
        Core::Guarded(50680543, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 50680543);
            if (!item.IsValid()) Core::Raise(14824566, "Null object");
            item.GetObject()->NameIsIndex();
            elements_.insert(item);
            ++count_;
            ShiftPositionsForAdded(item);
        });
    }

    void RemoveAt(int index) override {
        Core::Guarded(91640771, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 91640771);
            if (index < 0 || index >= count_) Core::Raise(71941316, "Out of range");
            MoveCursor(index);
            const T removed = *cursor_;  // released after the change
            elements_.erase(cursor_);
            cursorIndex_ = -1;
            --count_;
            for (int slot = 0; slot < kSlots; ++slot) {
                if (cacheIndex_[slot] == index)
                    cacheIndex_[slot] = -1;
                else if (cacheIndex_[slot] > index)
                    --cacheIndex_[slot];
            }
        });
    }

    // The list keeps its own order: always refused.
    void Insert(int /*index*/, const T& /*item*/) override {
        Core::Guarded(41482289, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 41482289);
            Core::Raise(93093535, "Insert not allowed on sorted mutliset list");
        });
    }

    // Removes the element that is item's object; raises "Item not found".
    void Remove(const T& item) override {
        Core::Guarded(43496226, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 43496226);
            cursor_ = FindIdentical(item);
            cursorIndex_ = -1;
            if (cursor_ == elements_.end()) Core::Raise(56989960, "Item not found");
            const T removed = *cursor_;  // released after the change
            elements_.erase(cursor_);
            --count_;
            ForgetPositions();
        });
    }

    // Always sorted: nothing to do.
    void Sort() override {
        Core::Guarded(68334134, [&] { Core::ObjScopeLock lock(this->GetId32(), 68334134); });
    }

    void Clear() override {
        Core::Guarded(75991672, [&] {
            Core::ObjScopeLock lock(this->GetId32(), 57731023);
            Elements released;  // released after the change
            released.swap(elements_);
            count_ = 0;
            ForgetPositions();
        });
    }

private:
    static const Core::MString& NameOf(const T& element) { return element.GetObject()->name; }

    // Name order of the elements, with lookups by a bare name.
    struct NameOrder {
        using is_transparent = void;
        bool operator()(const T& a, const T& b) const { return NameOf(a) < NameOf(b); }
        bool operator()(const T& a, const Core::MString& name) const { return NameOf(a) < name; }
        bool operator()(const Core::MString& name, const T& b) const { return name < NameOf(b); }
    };
    using Elements = std::multiset<T, NameOrder>;
    using Position = typename Elements::iterator;

    static constexpr int kSlots = 64;

    // The slot that remembers index: the slots spread evenly over the indexes.
    int SlotOf(int index) const {
        return static_cast<int>(static_cast<int64_t>(index) * kSlots / (static_cast<int64_t>(count_) + 1));
    }

    void ForgetPositions() {
        cursorIndex_ = -1;
        cacheIndex_.fill(-1);
    }

    // Puts the cursor on index (0 to count - 1), starting from the cursor or
    // from a remembered position that is strictly nearer, and remembers it.
    void MoveCursor(int index) {
        if (cursorIndex_ >= 0) {
            const int slot = SlotOf(index);
            if (cacheIndex_[slot] >= 0 && std::abs(cacheIndex_[slot] - index) < std::abs(cursorIndex_ - index)) {
                cursorIndex_ = cacheIndex_[slot];
                cursor_ = cachePosition_[slot];
            }
        } else {
            cursorIndex_ = 0;
            cursor_ = elements_.begin();
        }
        while (cursorIndex_ > index && cursorIndex_ > 0) {
            --cursor_;
            --cursorIndex_;
        }
        while (cursorIndex_ < index && cursorIndex_ < count_ - 1) {
            ++cursor_;
            ++cursorIndex_;
        }
        const int slot = SlotOf(cursorIndex_);
        cacheIndex_[slot] = cursorIndex_;
        cachePosition_[slot] = cursor_;
    }

    // The element that is item's object: the first of item's name, then on
    // through the namesakes. End when there is none. A null item raises
    // "Null reference" unless the list is empty.
    Position FindIdentical(const T& item) {
        if (count_ == 0) return elements_.end();
        const Core::MString& name = NameOf(item);
        Position at = elements_.lower_bound(name);
        while (at != elements_.end() && !(NameOf(*at) > name) && !(at->GetReference() == item.GetReference()))
            ++at;
        if (at != elements_.end() && at->GetReference() == item.GetReference()) return at;
        return elements_.end();
    }

    // The index of the cursor's element: a walk forward to the first
    // remembered element (or the end), less the steps taken.
    int IndexOfCursor() const {
        int steps = 0;
        for (Position at = cursor_; at != elements_.end(); ++at, ++steps) {
            for (int slot = 0; slot < kSlots; ++slot)
                if (cacheIndex_[slot] >= 0 && cachePosition_[slot] == at) return cacheIndex_[slot] - steps;
        }
        return count_ - steps;
    }

    // Keeps the cursor and the remembered indexes true after item was added.
    void ShiftPositionsForAdded(const T& item) {
        if (cursorIndex_ >= 0) {
            try {
                if (NameOf(item) < NameOf(*cursor_)) ++cursorIndex_;
            } catch (...) {
                if (!cursor_->IsValid()) cursorIndex_ = -1;
            }
        }
        for (int slot = 0; slot < kSlots; ++slot) {
            if (cacheIndex_[slot] < 0) continue;
            if (cursorIndex_ >= 0 && cacheIndex_[slot] <= cursorIndex_)
                cacheIndex_[slot] = -1;
            else if (NameOf(item) < NameOf(*cachePosition_[slot]))
                ++cacheIndex_[slot];
        }
    }

    int count_ = 0;
    Elements elements_;
    Position cursor_;
    int cursorIndex_ = -1;
    std::array<int, kSlots> cacheIndex_;
    std::array<Position, kSlots> cachePosition_;
};
