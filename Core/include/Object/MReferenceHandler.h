// The process-wide table of live objects.
//
// It gives each new IObject its id, counts the handles that hold it, records
// the name of its dynamic type and destroys the object when the count drops to
// zero. Every library reaches the same table, so an id means the same object
// everywhere in the process.
//
// Counting takes no lock and never loses a change: counts are atomic, rows
// never move when the table grows, and a row is queued for release exactly
// once. Registration, type records and releases hold the table's re-entrant
// lock; destructors of released objects run with it held, so a destructor may
// drop further handles (those objects are released before the outer DecRef
// returns).
#pragma once

#include "Object/OID.h"

#include <typeinfo>

namespace Core {

class IObject;
class MString;

class MReferenceHandler {
public:
    // The one handler, made on first use; never destroyed.
    static MReferenceHandler* GetInstance();

    // Empties the table without destroying any object; ids start again at 1.
    void Close();

    // Registers object: a new row with count 0, whose id is also stored in the
    // object. Null gives the null id; an object with an id raises "Object
    // already exists". Ids are not handed out again until the table holds
    // 65535 rows; from then on the most recently freed row is reused.
    OID GetId(IObject* object);
    // The id of the row at index; the null id outside the table.
    OID GetId(int index);

    // The object of id; null for the null id. Raises "OID out of range: " or
    // "Can't locate OID: " for an id that holds no object.
    IObject* GetObject(OID id);
    // The object of the row at index; null outside the table.
    IObject* GetObject(int index);

    // The row index of id; raises "OID out of range: " with the id less one,
    // or "Can't locate OID: " with the id when its object has been released.
    int Locate(OID id);

    // Adds one reference; the null id does nothing.
    void IncRef(OID& id);
    // Removes one reference; the null id does nothing. At zero the object is
    // destroyed before DecRef returns, together with the objects that only it
    // held. A count below zero raises "ref_count < 0".
    void DecRef(OID id);
    // Destroys the object of the row at index and frees the row. Called with
    // the table lock held.
    void Release(int index);

    // Records the demangled name of the object's dynamic type; the null id does nothing.
    void SetType(OID& id, const std::type_info& type);
    // The recorded type name ("unknown" until one is set); empty for the null id.
    MString GetType(OID& id);

    // The number of references to id; the null id raises "OID out of range: -1".
    int GetRefCount(OID id);

    // Rows in use, those waiting for release included.
    int ObjectCount();

    // Called by the IObject destructor: clears the row of an object that is
    // destroyed other than by Release (a constructor that failed after
    // registration, an object on the stack), so that no row points at a dead
    // object. Never raises.
    void Unregister(OID id, const IObject* object) noexcept;

    ~MReferenceHandler();
    MReferenceHandler(const MReferenceHandler&) = delete;
    MReferenceHandler& operator=(const MReferenceHandler&) = delete;

private:
    MReferenceHandler();
};

// The fully qualified name of a type as the type information gives it, for
// example "Core::IConstList<Core::MString>". The text lives until the process ends.
const char* DemangledTypeName(const std::type_info& type);

}  // namespace Core
