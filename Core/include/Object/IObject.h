// The base of every object the system shares between its parts.
//
// An IObject is made with new on the core block allocator, registers itself
// in the reference table with one reference (which the first handle built from
// the raw pointer takes over, see MReference.h) and is destroyed by the table
// when its last handle goes. Its small members are inline, so every library
// compiles its own copies; they all call the one allocator and the one table
// of baselib.
#pragma once

#include "Object/Exception.h"
#include "Object/MMemoryHandler.h"
#include "Object/MReferenceHandler.h"
#include "Object/OID.h"
#include "String/MString.h"

#include <cerrno>
#include <cstddef>

namespace Core {

class IObject;

// Registers a new object: a row and an id in the reference table, count 1.
// Raises "Only IObject types allowed" for a null pointer.
void InitReference(IObject* object);

// The trace entry point for progress texts; it discards them.
void LOG(const MString& text);

// The data of every object, held once per object whatever the paths by which
// its class reaches IObject.
class IObject_Data {
public:
    IObject_Data() : name("UnnamedObject") {}
    IObject_Data(const IObject_Data&) = default;
    IObject_Data& operator=(const IObject_Data&) = default;
    virtual ~IObject_Data() {
        GuardedNoThrow(kDestroyCode, [&] { name = MString("DeletingObject"); });
        id = OID();
    }

    OID id;
    MString name;
    bool nameIsIndex = false;

protected:
    // Names the destruction of an object in the error log.
    static constexpr int kDestroyCode = 64370815;
};

// Virtual operations, in slot order: the destructor, GetValue, SetValue. Every
// interface derived from IObject appends its own after these.
class IObject : public virtual IObject_Data {
public:
    IObject() {
        Guarded(18086862, [&] {
            InitReference(this);
            nameIsIndex = false;
        });
    }
    // A copy carries the id, the name and the flag; it is not registered.
    IObject(const IObject&) = default;
    IObject& operator=(const IObject&) = default;

    // An object destroyed other than by the table (one whose derived
    // constructor failed, one on the stack) gives its row back here.
    ~IObject() override { MReferenceHandler::GetInstance()->Unregister(id, this); }

    // A named value of the object; the empty text unless a class exposes values.
    virtual MString GetValue(const MString& /*key*/) { return MString(""); }
    // Sets a named value; no effect unless a class exposes values.
    virtual void SetValue(const MString& /*key*/, const MString& /*value*/) {}

    int GetId32() const { return id.value; }
    // The id, without adding a reference.
    OID GetReference() const { return id; }
    MString GetName() const { return name; }
    // Raises "Name is index" and keeps the name while the name is fixed.
    void SetName(const MString& newName) {
        if (nameIsIndex) RaiseWithSystemText(64826576, "Name is index", errno);
        name = newName;
    }
    // Fixes the name (while the object is filed under it) or frees it again.
    void NameIsIndex() { nameIsIndex = true; }
    void NameIsNotIndex() { nameIsIndex = false; }

    // The same object: equal ids.
    bool operator==(const IObject& other) const { return id == other.id; }
    // Ordered by name only.
    bool operator<(const IObject& other) const { return name < other.name; }
    bool operator>(const IObject& other) const { return name > other.name; }

    // Object blocks come from, and go back to, the core block allocator.
    static void* operator new(std::size_t size) {
        return Guarded(62383276, [&] { return MMemoryHandler::GetInstance()->Alloc(static_cast<int>(size)); });
    }
    // Never raises: a refused block is logged.
    static void operator delete(void* block) noexcept {
        if (block == nullptr) return;
        GuardedNoThrow(29399358, [&] { MMemoryHandler::GetInstance()->Free(block); });
    }
};

}  // namespace Core
