// The open-mode text that IFileSystem::OpenStream takes:
//
//     main[-attributes[-flags]]
//
// split at the first "-" and the rest again at its first "-". The modes in use
// are "r" (read anything), "cwo" (write a new or replaced entry), "cwok" (the
// same, an existing entry kept until the new one is whole) and "wa" (append
// to an existing entry). File systems that write tell reading from
// writing by the main letter "r": a mode that holds it reads, any other
// writes, so "read" below is the one test of direction. File systems that are not over stored files may give the attribute
// part a meaning of their own, so the three parts are kept as text too.
#pragma once

#include "String/MString.h"

#include <cstdint>

namespace Core {

struct OpenMode {
    // Splits mode into its parts and reads their letters; letters that a
    // part does not know are ignored, and no text is refused. Failures (out
    // of memory) carry the code 51820437.
    explicit OpenMode(const MString& mode);

    // Made from "" rather than empty: a default text takes a block of its
    // own, and every stream opened parses its mode.
    MString text{""};           // the mode as given
    MString mainLetters{""};    // before the first "-"
    MString attribLetters{""};  // between the first and the second "-"
    MString flagLetters{""};    // after the second "-"

    // Main letters.
    bool read = false;        // r: read; others may read at the same time
    bool write = false;       // w: write; the entry must exist unless c or o
    bool create = false;      // c: create a new entry; fail if it exists
    bool replace = false;     // o: create or truncate; wins over c
    bool append = false;      // a: position at the end after opening
    bool ownerRights = false; // B: with w, also the rights to change access control and owner
    bool folder = false;      // d: with c, the path is a folder to create with its parents
    // k: with o, an existing file is not truncated: the new one is written
    // beside it and replaces it only when kPutInPlaceCommand (IO/IFileSystem.h)
    // names its path; kDiscardReplacementCommand, or the file system's end,
    // drops it. File systems that cannot do so replace in place.
    bool keep = false;

    // The attribute bits of the attribute part (IO/FileAttributes.h), set on
    // an entry that the open creates.
    uint32_t attributes = 0;

    // Flag letters.
    bool writeThrough = false;    // t
    bool overlapped = false;      // o
    bool noBuffering = false;     // n
    bool randomAccess = false;    // r
    bool sequentialScan = false;  // s
    bool deleteOnClose = false;   // d
    bool backupSemantics = false; // b

    // Whether a missing entry is created (c or o); otherwise it must exist.
    bool CreatesMissing() const { return create || replace; }
    // Whether an existing entry is refused: c without o.
    bool FailsIfExists() const { return create && !replace; }
    // Whether the path names a folder to create with its missing parents: d with c.
    bool CreatesFolder() const { return folder && create; }
};

// mode with the main letter "k" added.
MString KeepingMode(const MString& mode);

// mode with the attribute letter "e" added: an entry that the open creates or
// replaces is made for its owner only (it holds values derived from a
// password).
MString OwnerOnlyMode(const MString& mode);

}  // namespace Core
