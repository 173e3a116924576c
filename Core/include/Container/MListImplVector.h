// A list whose elements lie in one growable array, in index order, with a
// remembered position that IndexOf tries before it searches. The list used
// for nearly every list of the core. Sort is not stable.
//
// Elements that an operation removes or replaces are released after the
// storage is consistent again, so a destructor that the release runs may use
// the list.
#pragma once

#include "Container/MListImplDefault.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <cerrno>
#include <algorithm>
#include <vector>

namespace Core {

template <class T>
class MListImplVector : public MListImplDefault<T> {
public:
    MListImplVector() : MListImplDefault<T>({26906839, 63188273, 42972333, 97733065, 69516381}) {}
    using MListImplDefault<T>::Get;

    int Count() override {
        return Guarded(37518553, [&] {
            ObjScopeLock lock(this->GetId32(), 37518553);
            return static_cast<int>(elements_.size());
        });
    }

    // The remembered position first: when the element there equals item, its
    // index is the answer even if an equal element stands earlier.
    int IndexOf(const T& item) override {
        return Guarded(33464805, [&] {
            ObjScopeLock lock(this->GetId32(), 33464805);
            const int count = static_cast<int>(elements_.size());
            if (lastFound_ >= 0 && lastFound_ < count && elements_[static_cast<size_t>(lastFound_)] == item)
                return lastFound_;
            for (int i = 0; i < count; ++i) {
                if (elements_[static_cast<size_t>(i)] == item) {
                    lastFound_ = i;
                    return i;
                }
            }
            return -1;
        });
    }

    T Get(int index) override {
        return Guarded(39751526, [&] {
            ObjScopeLock lock(this->GetId32(), 39751526);
            if (index < 0 || index >= static_cast<int>(elements_.size()))
                RaiseWithSystemText(84856738, "Out of range", errno);
            return elements_[static_cast<size_t>(index)];
        });
    }

    void Set(int index, const T& item) override {
        Guarded(39124170, [&] {
            ObjScopeLock lock(this->GetId32(), 86254234);
            if (index < 0 || index >= static_cast<int>(elements_.size()))
                RaiseWithSystemText(27715628, "Out of range", errno);
            const T replaced = elements_[static_cast<size_t>(index)];  // released after the change
            elements_[static_cast<size_t>(index)] = item;
        });
    }

    void Add(const T& item) override {
        Guarded(40983301, [&] {
            ObjScopeLock lock(this->GetId32(), 71756970);
            elements_.push_back(item);
        });
    }

    void RemoveAt(int index) override {
        Guarded(36230433, [&] {
            ObjScopeLock lock(this->GetId32(), 55006359);
            if (index < 0 || index >= static_cast<int>(elements_.size()))
                RaiseWithSystemText(44698454, "Out of range", errno);
            const T removed = elements_[static_cast<size_t>(index)];  // released after the change
            elements_.erase(elements_.begin() + index);
        });
    }

    void Insert(int index, const T& item) override {
        Guarded(36411348, [&] {
            ObjScopeLock lock(this->GetId32(), 21586161);
            if (index >= static_cast<int>(elements_.size())) {
                this->Add(item);
                return;
            }
            elements_.insert(elements_.begin() + std::max(index, 0), item);
        });
    }

    void Sort() override {
        Guarded(35633631, [&] {
            ObjScopeLock lock(this->GetId32(), 82083235);
            std::sort(elements_.begin(), elements_.end(), [](const T& a, const T& b) { return a < b; });
        });
    }

    void Clear() override {
        Guarded(27719325, [&] {
            ObjScopeLock lock(this->GetId32(), 46737201);
            std::vector<T> removed;  // released after the change
            removed.swap(elements_);
        });
    }

private:
    std::vector<T> elements_;
    int lastFound_ = 0;
};

}  // namespace Core
