// The list operations that are written once, on top of the others: lookups
// by item and by name, the membership tests, comparison, the sortedness flag,
// replacement, taking and removing one element, and the bulk copy. Concrete lists derive from MListImplDefault
// and add the storage (MListImplVector.h, MListImplList.h).
//
// Every read takes the list's lock too, so a list may be read on one thread
// while another changes it. A lookup holds the lock over all its steps, so it
// sees one state of the list.
#pragma once

#include "Container/IList.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <cerrno>

namespace Core {

namespace Detail {

// Lookups by name for lists of handles; a list of strings has none (its
// lookups by item serve).
template <class T>
class ListNameLookup : public IList<T> {
public:
    // The first element, in index order, whose object bears exactly name; the
    // empty handle when none does. A null element before the match raises "Null object".
    T Get(const MString& name) override {
        return Guarded(52861317, [&] {
            ObjScopeLock lock(this->GetId32(), 52861317);
            for (int i = 0; i < this->Count(); ++i)
                if (GetElementName(this->Get(i)) == name) return this->Get(i);
            return T();
        });
    }

    bool Contains(const MString& name) override { return this->Get(name).IsValid(); }

    using IList<T>::Get;
    using IList<T>::Contains;
};

template <>
class ListNameLookup<MString> : public IList<MString> {};

}  // namespace Detail

// The codes with which Take and Remove report, which each kind of list has
// of its own: the function's code, the code of its lock and, for Remove, the
// code of "Object not in list".
struct TakeRemoveCodes {
    int take;
    int takeLock;
    int remove;
    int removeLock;
    int removeMissing;
};

template <class T>
class MListImplDefault : public Detail::ListNameLookup<T> {
public:
    using Detail::ListNameLookup<T>::Get;
    using Detail::ListNameLookup<T>::Contains;

    explicit MListImplDefault(const TakeRemoveCodes& codes) : codes_(codes) {}

    // The index is brought into 0 to Count - 1 first; on an empty list the
    // inner Get raises "Out of range".
    T Take(int index) override {
        return Guarded(codes_.take, [&] {
            ObjScopeLock lock(this->GetId32(), codes_.takeLock);
            const int count = this->Count();
            if (index >= count) index = count - 1;
            if (index < 0) index = 0;
            T element = this->Get(index);
            this->RemoveAt(index);
            return element;
        });
    }

    void Remove(const T& item) override {
        Guarded(codes_.remove, [&] {
            ObjScopeLock lock(this->GetId32(), codes_.removeLock);
            const int index = this->IndexOf(item);
            if (index == -1) RaiseWithSystemText(codes_.removeMissing, "Object not in list", errno);
            this->RemoveAt(index);
        });
    }

    // Raises "Item not found" when no element equals item.
    T Get(const T& item) override {
        return Guarded(26572381, [&] {
            ObjScopeLock lock(this->GetId32(), 26572381);
            if (!this->Contains(item)) RaiseWithSystemText(26212596, "Item not found", errno);
            return this->Get(this->IndexOf(item));
        });
    }

    // Failures of IndexOf pass unchanged.
    bool Contains(const T& item) override { return this->IndexOf(item) >= 0; }

    // The other list is read through its own interface, one element at a
    // time, so it may be of any implementation.
    bool Equals(const MReference<IConstList<T>>& other) override {
        return Guarded(28030012, [&] {
            if (!other.IsValid()) RaiseWithSystemText(95962042, "Null source", errno);
            if (this->Count() != other->Count()) return false;
            for (int i = 0; i < other->Count(); ++i)
                if (!(other->Get(i) == this->Get(i))) return false;
            return true;
        });
    }

    bool IsSorted() override {
        return Guarded(49008529, [] { return false; });
    }

    void Replace(const T& oldItem, const T& newItem) override {
        Guarded(27309465, [&] {
            ObjScopeLock lock(this->GetId32(), 36617770);
            if (!this->Contains(oldItem)) RaiseWithSystemText(20326379, "Item not found", errno);
            this->Set(this->IndexOf(oldItem), newItem);
        });
    }

    // Clearing first and copying from the list itself would lose every
    // element, so the list as its own source stays as it is.
    void AddAll(const MReference<IList<T>>& source) override {
        Guarded(32255907, [&] {
            ObjScopeLock lock(this->GetId32(), 39184615);
            if (!source.IsValid()) RaiseWithSystemText(87282568, "Null source", errno);
            if (source.GetReference() == this->GetReference()) return;
            this->Clear();
            for (int i = 0; i < source->Count(); ++i) this->Add(source->Get(i));
        });
    }

private:
    TakeRemoveCodes codes_;
};

}  // namespace Core
