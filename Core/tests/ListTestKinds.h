// The two list implementations, as parameters of typed list tests, with the
// codes their operations report.
#pragma once

#include "Container/IList.h"
#include "Container/MListImplList.h"
#include "Container/MListImplVector.h"
#include "ObjectTestSupport.h"

#include <initializer_list>
#include <string>

namespace CoreTest {

// A typed test takes one of these structs as its parameter and gets the list template and the
// expected codes from the same place, so the two cannot drift apart. Four constants hold two codes
// and a text; kTake and kSort hold a single code.
struct VectorKind {
    template <class T>
    using List = Core::MListImplVector<T>;
    static constexpr const char* kGetOutOfRange = "39751526,84856738,Out of range, ";
    static constexpr const char* kTake = "26906839";
    static constexpr const char* kRemoveAtOutOfRange = "36230433,44698454,Out of range, ";
    static constexpr const char* kRemoveMissing = "42972333,69516381,Object not in list, ";
    static constexpr const char* kSetOutOfRange = "39124170,27715628,Out of range, ";
    static constexpr const char* kSort = "35633631";
};

// Has to declare the same names as VectorKind, because shared tests reach them through Kind. The
// texts agree but the codes differ, so a test that spells out a code instead of naming the
// constant can pass for one list at most.
struct LinkedKind {
    template <class T>
    using List = Core::MListImplList<T>;
    static constexpr const char* kGetOutOfRange = "29376737,28454724,Out of range, ";
    static constexpr const char* kTake = "39071901";
    static constexpr const char* kRemoveAtOutOfRange = "27742000,28519926,Out of range, ";
    static constexpr const char* kRemoveMissing = "33053559,67214311,Object not in list, ";
    static constexpr const char* kSetOutOfRange = "33390395,18416105,Out of range, ";
    static constexpr const char* kSort = "37063150";
};

using StringList = Core::MReference<Core::IList<Core::MString>>;
using Handle = Core::MReference<Counted>;
using HandleList = Core::MReference<Core::IList<Handle>>;

// Kind cannot be deduced from the items, so the caller names it: Strings<LinkedKind>({"a", "b"})
// adds in that order and Join gives "a,b".
template <class Kind>
StringList Strings(std::initializer_list<const char*> items) {
    // List depends on Kind, so the compiler needs both "typename" and "template" to read it as a
    // type.
    StringList list(new typename Kind::template List<Core::MString>);
    for (const char* item : items) list->Add(item);
    return list;
}

template <class Kind>
HandleList Handles(std::initializer_list<Handle> items) {
    HandleList list(new typename Kind::template List<Handle>);
    for (const Handle& item : items) list->Add(item);
    return list;
}

inline Handle Named(const char* name) { return Handle(new Counted(name)); }

// "a,b,c": the elements of a string list, or the names of a handle list's
// objects ("-" for an empty handle).
inline std::string Join(const StringList& list) {
    std::string text;
    // The comma goes before an element, not after it, and the first gets none. An empty list and a
    // list of one empty string therefore both give "".
    for (int i = 0; i < list->Count(); ++i) text.append(i ? "," : "").append(list->Get(i).view());
    return text;
}
inline std::string Join(const HandleList& list) {
    std::string text;
    for (int i = 0; i < list->Count(); ++i) {
        const Handle element = list->Get(i);
        // Validity is asked first, since an empty handle has no object to name. The view is copied
        // by append within the same statement, before any temporary behind it ends.
        text.append(i ? "," : "").append(element.IsValid() ? element->GetName().view() : std::string_view("-"));
    }
    return text;
}

}  // namespace CoreTest
