// Ordered name/value lists: the options of a schedule, and (with a schedule in
// place of the value) the list of live schedules.
//
// Keys are not unique: Append always adds at the end and lookups return the
// first item whose key matches, ignoring case. Every operation holds the
// list's own lock (recursive) for its duration. Items belong to their list;
// a value text stays valid as long as its item is in the list.
#pragma once

#include <mutex>
#include <string>
#include <type_traits>

class Schedule;

template <class Payload>
class KeyedList;

// One item: a key and a payload (a text, or a schedule that the item does
// not own).
template <class Payload>
class KeyedItem {
public:
    const char* Key() const { return key_.c_str(); }
    // The text of an option item. (Member templates, so that an explicit
    // instantiation of the class makes only the one its payload has.)
    template <class P = Payload, std::enable_if_t<std::is_same_v<P, std::string>, int> = 0>
    const char* Value() const { return payload_.c_str(); }
    // The schedule of a schedule-list item.
    template <class P = Payload, std::enable_if_t<std::is_same_v<P, Schedule*>, int> = 0>
    Schedule* Item() const { return payload_; }
    // The items beside this one; read them under the list's lock.
    KeyedItem* Next() const { return next_; }
    KeyedItem* Previous() const { return previous_; }
    // Unlinks the item under its owner's lock and frees it.
    void Remove();

private:
    friend class KeyedList<Payload>;
    KeyedItem(std::string key, Payload payload) : key_(std::move(key)), payload_(std::move(payload)) {}

    std::string key_;
    Payload payload_;
    KeyedItem* next_ = nullptr;
    KeyedItem* previous_ = nullptr;
    KeyedList<Payload>* owner_ = nullptr;
};

template <class Payload>
class KeyedList {
public:
    using Item = KeyedItem<Payload>;

    KeyedList() = default;
    KeyedList(const KeyedList&) = delete;
    KeyedList& operator=(const KeyedList&) = delete;
    ~KeyedList() { RemoveAll(); }

    void Append(const char* key, Payload payload);
    // The first item whose key equals key (case ignored), or null.
    Item* Find(const char* key) const;
    // item when it is still in this list, else null.
    Item* Find(const Item* item) const;
    Item* First() const;
    Item* Last() const;
    void RemoveAll();

    // The list's lock, for walks that must see one state.
    std::recursive_mutex& Lock() const { return lock_; }

protected:
    friend class KeyedItem<Payload>;
    void Unlink(Item* item);

    mutable std::recursive_mutex lock_;
    Item* first_ = nullptr;
    Item* last_ = nullptr;
};

// A walk over a list that ends when the current item is taken out of it.
template <class Payload>
class KeyedListIterator {
public:
    explicit KeyedListIterator(const KeyedList<Payload>& list) : list_(list), current_(list.First()) {}
    KeyedItem<Payload>* Current() const { return current_; }
    KeyedItem<Payload>* Next();
    KeyedItem<Payload>* Previous();

private:
    const KeyedList<Payload>& list_;
    KeyedItem<Payload>* current_;
};

using OptionListItem = KeyedItem<std::string>;

class OptionList : public KeyedList<std::string> {
public:
    // A null value is stored as empty text.
    void Append(const char* key, const char* value);
    // A copy of the item's key and value.
    void Append(const OptionListItem& item);
    using KeyedList::Find;
    // The value of the first item with key, or null.
    const char* GetValue(const char* key) const;
    // Removes every item, then appends a copy of each of other's in order.
    void Init(const OptionList& other);
    // 0 when every item of this list has its key in other with the same value
    // (case ignored for both), 1 otherwise. Items only other has do not count:
    // a list read anew that only gained keys still equals the running one.
    // Keys for which skip answers true are not compared at all.
    int Equals(const OptionList* other, bool (*skip)(const char* key) = nullptr) const;
};

using OptionListIterator = KeyedListIterator<std::string>;

using ScheduleListItem = KeyedItem<Schedule*>;
using ScheduleList = KeyedList<Schedule*>;
using ScheduleListIterator = KeyedListIterator<Schedule*>;

extern template class KeyedItem<std::string>;
extern template class KeyedList<std::string>;
extern template class KeyedListIterator<std::string>;
extern template class KeyedItem<Schedule*>;
extern template class KeyedList<Schedule*>;
extern template class KeyedListIterator<Schedule*>;
