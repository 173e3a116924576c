// The keyed lists: a doubly linked list under a recursive lock.
#include "OptionList.h"

#include <strings.h>

// Deletes the item, so the caller's pointer is dead afterwards. An item in no list has no lock to
// take and is simply deleted.
template <class Payload>
void KeyedItem<Payload>::Remove() {
    KeyedList<Payload>* owner = owner_;
    if (owner == nullptr) {
        delete this;
        return;
    }
    // The guard refers to the list's mutex, not to the item, so it can still unlock after the item
    // is gone.
    std::lock_guard<std::recursive_mutex> guard(owner->lock_);
    owner->Unlink(this);
    delete this;
}

// Duplicate keys are not checked: the new item goes to the end, and a lookup by key keeps finding
// the earlier one.
template <class Payload>
void KeyedList<Payload>::Append(const char* key, Payload payload) {
    Item* item = new Item(key ? key : "", std::move(payload));
    std::lock_guard<std::recursive_mutex> guard(lock_);
    item->owner_ = this;
    item->previous_ = last_;
    if (last_ != nullptr) last_->next_ = item;
    else first_ = item;
    last_ = item;
}

// The lock ends with the call. A caller that goes on using the item while others may remove it
// must hold the list's lock around both steps, as SetOption does.
template <class Payload>
KeyedItem<Payload>* KeyedList<Payload>::Find(const char* key) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (Item* item = first_; item != nullptr; item = item->next_)
        if (::strcasecmp(item->Key(), key ? key : "") == 0) return item;
    return nullptr;
}

// Compares addresses and never reads through wanted, so a pointer to an item already deleted, or
// null, may be passed.
template <class Payload>
KeyedItem<Payload>* KeyedList<Payload>::Find(const Item* wanted) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (Item* item = first_; item != nullptr; item = item->next_)
        if (item == wanted) return item;
    return nullptr;
}

template <class Payload>
KeyedItem<Payload>* KeyedList<Payload>::First() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return first_;
}

template <class Payload>
KeyedItem<Payload>* KeyedList<Payload>::Last() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return last_;
}

template <class Payload>
void KeyedList<Payload>::RemoveAll() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    while (first_ != nullptr) {
        Item* item = first_;
        Unlink(item);
        delete item;
    }
}

// The caller holds the lock, and the item must be in this list. Unlinking does not free the item.
template <class Payload>
void KeyedList<Payload>::Unlink(Item* item) {
    if (item->previous_ != nullptr) item->previous_->next_ = item->next_;
    else first_ = item->next_;
    if (item->next_ != nullptr) item->next_->previous_ = item->previous_;
    else last_ = item->previous_;
    item->next_ = item->previous_ = nullptr;
    item->owner_ = nullptr;
}

template <class Payload>
KeyedItem<Payload>* KeyedListIterator<Payload>::Next() {
    std::lock_guard<std::recursive_mutex> guard(list_.Lock());
    // The membership test comes before current_ is read. If the current item was removed
    // meanwhile, the walk ends with null, and it stays at null on later calls.
    current_ = list_.Find(current_) != nullptr ? current_->Next() : nullptr;
    return current_;
}

template <class Payload>
KeyedItem<Payload>* KeyedListIterator<Payload>::Previous() {
    std::lock_guard<std::recursive_mutex> guard(list_.Lock());
    current_ = list_.Find(current_) != nullptr ? current_->Previous() : nullptr;
    return current_;
}

// The template bodies are in this source, so a list with another payload type needs its own three
// lines here.
template class KeyedItem<std::string>;
template class KeyedList<std::string>;
template class KeyedListIterator<std::string>;
template class KeyedItem<Schedule*>;
template class KeyedList<Schedule*>;
template class KeyedListIterator<Schedule*>;

void OptionList::Append(const char* key, const char* value) { KeyedList::Append(key, value ? value : ""); }

void OptionList::Append(const OptionListItem& item) { Append(item.Key(), item.Value()); }

// Null means the key is absent; an option appended with a null value is stored as empty text.
const char* OptionList::GetValue(const char* key) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const OptionListItem* item = Find(key);
    return item != nullptr ? item->Value() : nullptr;
}

void OptionList::Init(const OptionList& other) {
    // Without this test, RemoveAll would empty the very list that is to be copied.
    if (&other == this) return;
    // Takes both locks together without deadlock, even when two lists are copied into each other
    // at the same time.
    std::scoped_lock guard(lock_, other.lock_);
    RemoveAll();
    for (const OptionListItem* item = other.First(); item != nullptr; item = item->Next()) Append(*item);
}

// Gives 0 for a match and 1 for a difference, a null list counting as different. Keys that skip
// accepts are passed over.
int OptionList::Equals(const OptionList* other, bool (*skip)(const char* key)) const {
    if (other == nullptr) return 1;
    std::scoped_lock guard(lock_, other->lock_);
    for (const OptionListItem* item = first_; item != nullptr; item = item->Next()) {
        if (skip != nullptr && skip(item->Key())) continue;
        const char* theirs = other->GetValue(item->Key());
        if (theirs == nullptr || ::strcasecmp(theirs, item->Value()) != 0) return 1;
    }
    return 0;
}
