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

// The raise code of "Not implemented".
inline constexpr int kNotImplementedCode = 54907999;

}  // namespace Core
