// The one place in a process where deliverables that never call each other
// meet: objects and strings stored under names, and observers that hear the
// names as they are set. Settings live here too, as strings under "config/"
// plus the key of "cairnstow.ini" (see SettingsFile.h); setting such a name
// writes the file at once. The names in use are in RegistryNames.h.
#pragma once

#include "Object/IObject.h"
#include "Object/MReference.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "String/MString.h"

#include <functional>

namespace Core {

class IObjectRegistry;

// The process's registry, made (and the settings loaded) by the first call;
// every call returns a handle to the same object, also when two threads make
// the first call together. A failed first construction leaves no registry, so
// the next call tries again from the start.
MReference<IObjectRegistry> GetObjectRegistry();

// Runs hook with the process's registry once it exists: at once when it was
// made already, otherwise right after GetObjectRegistry makes it, before any
// thread sees it. So a library can file its objects when it loads without
// making the registry early. Inside the hook, GetObjectRegistry returns the
// new registry. The id serves RemoveRegistryHook.
int WhenObjectRegistryMade(std::function<void(const MReference<IObjectRegistry>&)> hook);

// Forgets a hook that has not run yet (a library that unloads first).
void RemoveRegistryHook(int id);

// Closes the registry (IObjectRegistry::Close) when one was made; does nothing
// otherwise. Failures carry the function code 72701609.
void CloseObjectRegistry();

// Virtual operations, in slot order, after those of IObject (destructor,
// GetValue, SetValue): Set, Get, Exists, SetString, GetString, AddObserver,
// RemoveObserver, ClearObservers, Close.
//
// Every operation but Close raises "object registry closed" once the registry
// is closed. Any thread may use it; the registry lock (the lock handler's lock
// on the registry's id) is re-entrant, so an observer may call any operation
// from Notify.
//
// Delivery: every Set pushes its name on a stack of pending names. During the
// first 5000 ms after baselib was loaded, and whenever the name set is
// "flush_updates", the Set then delivers the whole stack, most recent name
// first, to every observer in the order they were added. Otherwise names wait
// for the next delivering Set.
class IObjectRegistry : public IObject {
public:
    // What GetObjectRegistry returns.
    static MReference<IObjectRegistry> GetInstance() { return GetObjectRegistry(); }

    // Stores object (a null handle too) under name, releasing the one stored
    // before, and announces the name. A failure inside an observer's Notify
    // leaves this Set; the names not yet delivered stay pending.
    virtual void Set(MString name, MReference<IObject> object) = 0;
    // The handle stored under name; raises "Unable to find object: <name>"
    // when nothing was ever set under it.
    virtual MReference<IObject> Get(MString name) = 0;
    // Whether something (a null handle too) was set under name.
    virtual bool Exists(MString name) = 0;
    // Sets a StringObject holding value; for a name that begins with
    // "config/" the settings file is then saved (also when nothing changed).
    virtual void SetString(MString name, MString value) = 0;
    // The string set under name; the empty text when nothing was set. Raises
    // the handle's "Bad type, " for another kind of object and "Null
    // reference" for a null handle.
    virtual MString GetString(MString name) = 0;
    // Appends observer (an observer already in the list too) and, before
    // returning, tells it every name that holds an object, in ascending byte
    // order; the other observers and the pending names are untouched. Raises
    // "Null observer" for a null handle.
    virtual void AddObserver(MReference<IRegistryObserver> observer) = 0;
    // Removes the first entry for observer; raises "Null observer" for a null
    // handle and "Object not in list" when it is not listed.
    virtual void RemoveObserver(MReference<IRegistryObserver> observer) = 0;
    virtual void ClearObservers() = 0;
    // Drops the observers, saves the settings once more, releases every
    // object and name and marks the registry closed. A second Close changes
    // nothing (the settings file in particular is not written again).
    virtual void Close() = 0;
};

}  // namespace Core
