// The list interfaces that every list crossing an interface implements.
//
// Callers hold lists only through handles, MReference<IList<T>> to change
// them or MReference<IConstList<T>> to read them, and never see which
// implementation is behind them. T is MString or a handle MReference<X>.
// Each interface appends its operations after those of its base; the order is
// a contract between separately built libraries. Indexes count from 0.
#pragma once

#include "Object/Exception.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <concepts>

namespace Core {

// A count and nothing else.
class IUntypedList : public IObject {
public:
    virtual int Count() = 0;
};

// The reading operations. Elements are equal as MString values (same bytes)
// or as handles (both valid and the same object).
template <class T>
class IConstList : public IUntypedList {
public:
    using ElementType = T;

    // The index of an element equal to item, -1 when there is none.
    virtual int IndexOf(const T& item) = 0;
    // A copy of the element at index; raises "Out of range" outside 0 to Count - 1.
    virtual T Get(int index) = 0;
    // The list's own element equal to item; raises "Item not found".
    virtual T Get(const T& item) = 0;
    // The first element whose object bears exactly name; the empty handle when none does.
    virtual T Get(const MString& name) = 0;
    virtual bool Contains(const T& item) = 0;
    // Whether an element's object bears exactly name.
    virtual bool Contains(const MString& name) = 0;
    // Same count and, position by position, equal elements; raises "Null source" for the empty handle.
    virtual bool Equals(const MReference<IConstList<T>>& other) = 0;
    // Whether the list keeps itself in sort order.
    virtual bool IsSorted() = 0;
};

// For a list of strings the name of an element is its value, so the lookups
// by name are the lookups by item: one operation fills both places.
template <>
class IConstList<MString> : public IUntypedList {
public:
    using ElementType = MString;

    virtual int IndexOf(const MString& item) = 0;
    virtual MString Get(int index) = 0;
    virtual MString Get(const MString& item) = 0;
    virtual bool Contains(const MString& item) = 0;
    virtual bool Equals(const MReference<IConstList<MString>>& other) = 0;
    virtual bool IsSorted() = 0;
};

// The writing operations. Each holds the list's lock by its object id for its
// whole run; the lock is re-entrant, so operations that call others of the
// same list do not wait on themselves.
template <class T>
class IList : public IConstList<T> {
public:
    // The element at index becomes item; raises "Out of range" outside 0 to Count - 1.
    virtual void Set(int index, const T& item) = 0;
    // The element that IndexOf(oldItem) finds becomes newItem; raises "Item not found".
    virtual void Replace(const T& oldItem, const T& newItem) = 0;
    // Appends item.
    virtual void Add(const T& item) = 0;
    // Removes the element at index; raises "Out of range" outside 0 to Count - 1.
    virtual void RemoveAt(int index) = 0;
    // Inserts item before index: at or past the end it appends, below 0 at the front.
    virtual void Insert(int index, const T& item) = 0;
    // Removes and returns the element at index, brought into 0 to Count - 1;
    // raises "Out of range" on an empty list.
    virtual T Take(int index) = 0;
    // Removes the element that IndexOf(item) finds; raises "Object not in list".
    virtual void Remove(const T& item) = 0;
    // Makes the list a copy of source; raises "Null source" for the empty
    // handle. The list itself as source leaves it as it is.
    virtual void AddAll(const MReference<IList<T>>& source) = 0;
    // Ascending element order: MString order, or the names of the objects.
    virtual void Sort() = 0;
    virtual void Clear() = 0;
};

// What indexing a list handle yields: a copy of the list handle and the
// index. It only reads, when it is turned into an element (an MString, or a
// handle to X built from it), through the list's Get.
template <class L, class X>
class ElemRef_Get {
public:
    ElemRef_Get(const MReference<L>& list, int index) : list_(list), index_(index) {}

    // The element at the index; raises Get's "Out of range", or "Null
    // reference" for an empty list handle.
    typename L::ElementType Read() const { return list_->Get(index_); }

    operator MString() const
        requires std::same_as<X, MString>
    {
        return Guarded(33310616, [&] { return Read(); });
    }

private:
    MReference<L> list_;
    int index_;
};

// The name of the handle's object; raises "Null object" for the empty handle.
template <class X, int N>
MString GetElementName(MReference<X, N> element) {
    if (!element.IsValid()) Raise(53319282, "Null object");
    return element.GetObject()->GetName();
}

}  // namespace Core
