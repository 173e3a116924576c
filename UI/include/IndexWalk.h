// The one loop by which nodes, view handlers and views visit a list whose
// elements may leave it while the loop runs (observers that detach, children
// that delete themselves, views that go away).
#pragma once

#include "Object/MReference.h"

#include <type_traits>

// Calls visit(element) for every valid element of list, by increasing index.
// Before each step, when the list has become shorter than the count last
// remembered, the walk steps back one place (and remembers one less), so an
// element that takes itself out during its visit does not make the walk skip
// its successor; elements appended meanwhile are visited too. A list that
// shrinks before the first visit starts the walk again at 0. A visit that
// returns false ends the walk. A null list handle visits nothing.
template <class List, class Visit>
void IndexWalk(const Core::MReference<List>& list, Visit&& visit) {
    if (!list.IsValid()) return;
    int index = 0;
    int remembered = list->Count();
    for (;;) {
        const int count = list->Count();
        if (count < remembered) {
            if (index > 0) {
                --index;
                --remembered;
            } else {
                remembered = count;
            }
        }
        if (index >= list->Count()) return;
        auto element = list->Get(index);
        if (element.IsValid()) {
            if constexpr (std::is_same_v<decltype(visit(element)), bool>) {
                if (!visit(element)) return;
            } else {
                visit(element);
            }
        }
        ++index;
    }
}
