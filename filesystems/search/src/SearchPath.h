// The texts of the search file system: search paths, masks and result names.
//
// A search root is "search://", ";0se;", the mask list (each "\" written
// ";41;"), ";e28;", the root URL (each "\" and "/" written ";41;", each ":"
// written ";81;") and ";a15;":
//
//     search://;0se;*.doc,*.xls;e28;file;81;;41;;41;;41;data;a15;
//
// A result found in the folder F of the walked file system is named by its
// name, ";3f;" and F with each "/" written ";5a;" and then each ":" ";7d;":
//
//     report.doc;3f;;5a;data;5a;2006
//
// A path below the search root is the root, "/" and a result name; the text
// between ";a15;" and ";3f;" is then the relative path. Every marker is found
// by its first occurrence; there is no escaping.
#pragma once

#include "IO/MPathString.h"
#include "String/MString.h"

struct SearchPath {
    Core::MString masks;       // the mask list, ";41;" back to "\"
    Core::MString rootUrl;     // the root URL, separators and colons restored
    Core::MPathString relative = Core::MPathString("");  // "" unless a ";3f;" follows ";a15;"
};

// Takes a search path (the URL's path, after "search://") apart; fields whose
// markers are missing stay empty.
SearchPath DecodeSearchPath(const Core::MString& path);

// The regular expression of a mask list: each mask matches whole names, "*"
// any run of characters, ASCII letters in either case; "," separates masks.
// A mask without "*" that begins with "." or holds no "." matches every name
// that contains it. A list that begins with "#" is the expression after it,
// used as it is. The empty list gives the empty text.
Core::MString MaskToPattern(const Core::MString& masks);

// The result name of an entry named name in the folder folder.
Core::MString ResultName(const Core::MString& name, const Core::MString& folder);

// The walked file system's path of a result name, alone or at the end of a
// search path (the folder, "/", the name); a path without ";3f;" is answered
// unchanged.
Core::MPathString ResultPath(const Core::MString& path);
