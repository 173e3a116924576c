// A file system: a file catalogue that also opens streams, deletes entries
// and answers free-form commands. The file-system handler resolves a URL to
// the IFileSystem of its scheme and opens it on the URL's path before it
// hands it out, so a caller may call First at once.
//
// Failures raise the error text of the error convention; the expected
// outcomes are results (First, Next and Exists answer false, Open and Delete
// nonzero, Command and GetValue the empty text). An operation that a file
// system cannot support raises "Not implemented" (code 54907999).
#pragma once

#include "IO/IByteStream.h"
#include "IO/ICatalog.h"
#include "IO/MPathString.h"
#include "Object/MReference.h"
#include "String/MString.h"

namespace Core {

// Slots after IFileCatalog's: OpenStream, Delete, Command.
class IFileSystem : public IFileCatalog {
public:
    ~IFileSystem() override;

    // Opens the entry at path as a byte stream with an open mode
    // (IO/OpenMode.h): "r" reads, "cwo" creates or replaces, "wa" appends.
    // Never answers an empty handle: a failure to open raises (or shows on the
    // stream's first Read or Write). The object always implements
    // IByteStream and may implement IByteStreamSeek or IFile; it lives on
    // after Close of the listing until its own Close or last handle.
    virtual MReference<IByteStream> OpenStream(const MPathString& path, const MString& mode) = 0;

    // Removes the entry at path; 0 on success, nonzero on failure.
    virtual int Delete(const MPathString& path) = 0;

    // A free-form request with a text answer; a command the file system does
    // not know answers the empty text, as this default does for every one.
    // kMakeFolderCommand with a path makes that folder (and the folders on
    // the way) where the file system can hold a folder without files.
    virtual MString Command(const MString& /*command*/, const MString& /*argument*/) { return MString(""); }
};

// The command that makes the folder named by its argument.
inline constexpr char kMakeFolderCommand[] = "mkdir";

// The command that answers the entries that the file system's listings left
// out since it was last asked (links to folders, dangling links, what cannot
// be read or named), each "<why>: <path>" closed by a zero byte (a line feed
// may stand in a name), and forgets them.
inline constexpr char kTakeLeftOutCommand[] = "take_left_out";

// The command that confines the writes of a local file system to the folder
// named by its argument: from then on every file written and every folder
// made below that folder is reached without following a symbolic link below
// it, and a link in the way raises "Symbolic link in the way: " and its path.
// The empty argument lifts the confinement.
inline constexpr char kConfineWritesCommand[] = "confine_writes";

// A file that must not replace the one of its name before it is whole is
// written under that name with kReplacementSuffix; the local file system
// then answers two commands, each with the file's own path as argument:
// kPutInPlaceCommand renames the new file, with all the parts it is stored
// in, over the old one (whose parts the new file lacks are removed) and
// answers "1" when done; kDiscardReplacementCommand removes the new file and
// its parts, leaving the old one as it was. The argument made by
// PathWithReplacement (IO/PathWithReplacement.h) names a new file of another
// name (one writer's own) for both.
inline constexpr char kReplacementSuffix[] = ".new";
inline constexpr char kPutInPlaceCommand[] = "put_in_place";
// The raise code of "Unable to replace: " and the path, for a new file that
// was written whole but could not be put in place.
inline constexpr int kNotReplacedCode = 30751846;
inline constexpr char kDiscardReplacementCommand[] = "discard_replacement";
// A keeping open (IO/OpenMode.h) of an existing file writes its replacement
// beside it under a name of the file system's own; the same two commands
// then put that one in place or drop it. kAwaitsPlaceCommand answers "1"
// while such a replacement of the argument's file awaits its place (a file
// system that keeps nothing answers the empty text: it wrote in place).
inline constexpr char kAwaitsPlaceCommand[] = "awaits_place";

// kHoldPlaceCommand with a path keeps out every other holder of a place in
// the same folder until kReleasePlaceCommand: a look at what lies at a name,
// the rename over it and a second look then run as one step among the runs
// that share the folder (two users, two machines). A local file system locks
// the folder; one that shares nothing answers both with the empty text.
inline constexpr char kHoldPlaceCommand[] = "hold_place";
inline constexpr char kReleasePlaceCommand[] = "release_place";

// The raise code of "Not implemented".
inline constexpr int kNotImplementedCode = 54907999;

}  // namespace Core
