// The link catalogue as its users see it: the catalogue of well-known data
// locations, a tree of folders ("dir" entries) and shortcuts ("link" entries)
// read from an XML file and evaluated for the user who runs the process.
//
// The plug-in "linkcat" (File/PShortcutIndex.so) makes the objects; its
// Create answers a Core::ICatalog pointer, which a caller takes into a
// handle and uses as an ILinkCatalog:
//
//     Core::MReference<Core::ICatalog> made(static_cast<Core::ICatalog*>(plugin->Create()));
//     Core::MReference<ILinkCatalog> catalogue(made);
//     catalogue->OpenCatalog(stream);
//     catalogue->Open(Core::MPathString("root/Mail"), Core::MString(""));
//
// A catalogue has one current position, moved by Open, First, Next, Enter and
// Exit and read by every other operation. It takes no lock: calls on one
// object must not overlap. Read operations without a position answer the
// empty text, 0 or false; nothing here raises but the file systems that
// GetURL with a flag asks.
#pragma once

#include "IO/IByteStream.h"
#include "IO/ICatalog.h"
#include "IO/MPathString.h"
#include "Object/MReference.h"
#include "String/MString.h"

// Slots after ICatalog's: OpenCatalog (file), OpenCatalog (stream),
// GetProperty, GetURL, GetURL (flag), GetDescription, ChildCount, Enter,
// Exit, GetCurrentPath.
//
// Of ICatalog's operations: Open answers 0 when a position was opened, 1
// when no catalogue is loaded and 2 when not even the first level of the
// path names an entry; a path that goes beyond the catalogue positions on
// its deepest matching entry (compare GetCurrentPath to tell). Levels are
// found ignoring the case of ASCII letters. GetValue knows the keys "user
// sid" (the user whose locations the next load evaluates; empty means the
// one the process runs as) and "id" (the current entry's id); SetValue sets
// "user sid". GetPath is the path of the last Open.
class ILinkCatalog : public Core::ICatalog {
public:
    ~ILinkCatalog() override = default;

    // Loads the catalogue from a file (a path of the local file system): 0
    // when loaded; -1 when there is no name or no such file, -4 when the
    // parser has no buffer, -5 when the text is no well-formed catalogue.
    // Any earlier catalogue and position are dropped first; on failure the
    // object stays without a catalogue.
    virtual int OpenCatalog(const Core::MPathString& file) = 0;
    // The same from an open stream, which the catalogue releases: 0, -4 or
    // -5. An empty handle raises "Null reference".
    virtual int OpenCatalog(Core::MReference<Core::IByteStream> stream) = 0;

    // The current entry's attribute of that name (found in lower case).
    virtual Core::MString GetProperty(const Core::MString& name) = 0;
    // The current entry's URL, as evaluated when the catalogue was read.
    virtual Core::MString GetURL() = 0;
    // The URL, with exists set to whether its file system knows the path.
    virtual Core::MString GetURL(int& exists) = 0;
    virtual Core::MString GetDescription() = 0;
    virtual int ChildCount() = 0;
    // To the first child of the current entry, or to its parent; false (the
    // position unchanged) when there is none.
    virtual bool Enter() = 0;
    virtual bool Exit() = 0;
    // "/" and the names from the top-level entry down to the current one,
    // joined by "/"; empty without a position.
    virtual Core::MPathString GetCurrentPath() = 0;
};
