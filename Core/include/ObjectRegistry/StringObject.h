// The object under which the registry keeps a string value.
#pragma once

#include "Object/IObject.h"
#include "String/MString.h"

namespace Core {

// A string kept as the object's name: the constructor stores the value with
// SetName, readers take it with GetName. No operations of its own.
class StringObject : public IObject {
public:
    explicit StringObject(const MString& value) { SetName(value); }
};

}  // namespace Core
