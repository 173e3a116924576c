// An object or a string set in the process's object registry for one scope
// of a test: what the name held before (or nothing) is set back when the
// scope ends, also when a failed assertion leaves the test early, so that no
// test sees what another one left behind.
#pragma once

#include "Object/MReference.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "String/MString.h"

namespace CoreTest {

class ScopedRegistryValue {
public:
    ScopedRegistryValue(const char* name, Core::MReference<Core::IObject> object) : name_(name) {
        Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
        if (registry->Exists(name_)) old_ = registry->Get(name_);
        registry->Set(name_, std::move(object));
    }
    ScopedRegistryValue(const char* name, const char* text) : name_(name) {
        Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
        if (registry->Exists(name_)) old_ = registry->Get(name_);
        registry->SetString(name_, text);
    }
    ~ScopedRegistryValue() { Core::GetObjectRegistry()->Set(name_, old_); }
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

private:
    Core::MString name_;
    Core::MReference<Core::IObject> old_;
};

}  // namespace CoreTest
