// Listings of named entries, one folder at a time: the base of every file
// system of the virtual file system.
//
// An open catalogue has at most one current entry. First makes the first
// entry of the opened folder current, Next the following one, and the entry
// operations describe it. The path of an entry is formed by the caller:
//
//     MPathString child(catalog.GetPath().Folder() + catalog.GetName());
//
// "d" in the attribute letters marks an entry that can itself be opened (a
// folder); walkers test for nothing else (see IO/CatalogWalk.h).
//
// Each interface appends its operations after those of its base; the order is
// the contract between separately built plug-ins and their callers. No
// operation takes a lock: one object serves one walker at a time, so callers
// that list in parallel each get their own object.
#pragma once

#include "IO/MFileTime.h"
#include "IO/MPathString.h"
#include "Object/IObject.h"
#include "String/MString.h"

#include <cstdint>

namespace Core {

// Slots after IObject's: Open, Close, First, Next, GetName, GetPath, Exists.
class ICatalog : public IObject {
public:
    ~ICatalog() override;

    // Ends any listing under way, then opens folder for listing. mode is a
    // filter of attribute letters: a file system may list only the entries
    // that carry each of its letters (the empty mode lists every entry, "d"
    // folders only), or list every entry whatever the mode. 0 when the folder
    // could be opened, nonzero otherwise; callers need not rely on it, as a
    // folder that cannot be listed shows as First answering false.
    virtual int Open(const MPathString& folder, const MString& mode) = 0;

    // Ends the listing and frees what it holds; nothing when nothing is open.
    virtual void Close() = 0;

    // Makes the first entry of the opened folder current; false when there is
    // none, the folder cannot be read or nothing was opened. "." and ".." are
    // never listed, nor entries that the mode filters out.
    virtual bool First() = 0;

    // Makes the following entry current, with the same skipping; false when
    // the listing is exhausted.
    virtual bool Next() = 0;

    // The current entry's name, without folder. It hides IObject::GetName,
    // the object's own name, which stays reachable through an IObject.
    virtual MString GetName() = 0;

    // The opened folder, the same for every entry of one listing.
    virtual MPathString GetPath() = 0;

    // Whether the entry at path exists. Works in every state and does not
    // disturb a listing.
    virtual bool Exists(const MPathString& path) = 0;
};

// Slots after ICatalog's: GetSize, GetTimes, GetAttrib.
class IFileCatalog : public ICatalog {
public:
    ~IFileCatalog() override;

    // The current entry's size in bytes; 0 for entries without size.
    virtual int64_t GetSize() = 0;

    // Fills the current entry's creation, last-access and last-write times;
    // a file system that keeps one time gives it in all three, one that keeps
    // none leaves the three values as they were.
    virtual void GetTimes(MFileTime& creation, MFileTime& lastAccess, MFileTime& lastWrite) = 0;

    // The current entry's attribute letters (IO/FileAttributes.h).
    virtual MString GetAttrib() = 0;
};

}  // namespace Core
