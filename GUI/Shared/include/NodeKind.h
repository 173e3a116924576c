// The class test of a node handle: the object behind node as a T, or null
// when the handle is empty or the object is of another class.
#pragma once

#include "IDomainObject.h"

template <class T>
T* NodeAs(const NodeRef& node) {
    return node.IsValid() ? dynamic_cast<T*>(node.GetObject()) : nullptr;
}
