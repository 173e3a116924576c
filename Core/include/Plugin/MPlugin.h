// The factory that a plug-in library hands out, for one interface I and the
// class Impl that implements it ("Plugin/IPlugin.h" shows the export).
//
// CreateCode is the 8-digit function code of the library that compiles the
// template: a failure of Create is reported under it. Each plug-in library
// has its own.
#pragma once

#include "Object/Exception.h"
#include "Object/MReferenceHandler.h"
#include "Plugin/IPlugin.h"
#include "String/MString.h"

#include <concepts>
#include <typeinfo>

namespace Core {

template <class I, class Impl, int CreateCode>
    requires std::derived_from<Impl, I>
class MPlugin : public IPlugin {
public:
    // Named name, or after the implementation class when name is empty.
    explicit MPlugin(const char* name = "") {
        SetName(name != nullptr && *name != '\0' ? MString(name) : ImplementationName());
    }

    // A new Impl, made with its default constructor. A failure is extended by
    // CreateCode, logged and raised again.
    void* Create() override {
        return Guarded(CreateCode, [] { return static_cast<void*>(static_cast<I*>(new Impl)); });
    }

    MString GetInterfaceName() override { return MString(DemangledTypeName(typeid(I))); }
    MString GetImplementationName() override { return ImplementationName(); }

private:
    static MString ImplementationName() { return MString(DemangledTypeName(typeid(Impl))); }
};

}  // namespace Core
