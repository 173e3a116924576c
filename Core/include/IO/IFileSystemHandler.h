// The one place where a URL becomes a file system.
//
// The handler takes the URL's scheme, finds the file-system plug-in whose
// object name is that scheme (loading the plug-in libraries of the program's
// "File" folder when it does not know the scheme yet), has it make a new
// file-system object, opens that object on the URL's path and hands it out:
//
//     MReference<IFileSystem> fs = IFileSystemHandler::GetInstance()->GetFileSystem("cwa:///b.cwa");
//     for (bool more = fs->First(); more; more = fs->Next()) ...
//
// Schemes named in the setting "config/cache" (a substring test, so
// "cdw,outlook" names both) are singleton schemes: they share one object per
// scheme, handed to one thread at a time. A URL that begins with "cd://" is
// served by a disc host program through the "remote" scheme.
#pragma once

#include "IO/IFileSystem.h"
#include "IO/MURLString.h"
#include "Object/IObject.h"
#include "Object/MReference.h"

namespace Core {

// Virtual operations, in slot order: the destructor, GetValue, SetValue,
// GetFileSystem, Close.
class IFileSystemHandler : public IObject {
public:
    IFileSystemHandler();
    ~IFileSystemHandler() override;

    // The one handler of the process; the same as Core::GetFileSystemHandler.
    static MReference<IFileSystemHandler> GetInstance();

    // The file system of url, opened (Open(url.GetPath(), "")) before it is
    // returned; never the empty handle.
    //
    // A non-singleton scheme gets a new object on every call, held by the
    // caller alone. A singleton scheme gets its shared object: at once when
    // the calling thread obtained it last or nobody else holds it; otherwise
    // the call waits, in steps of 100 ms for at most 10 s, for the other
    // holders to let it go.
    //
    // Raises, under the function code 94659166: "Unknown url type: <scheme>"
    // (81597685) when no plug-in serves the scheme, even after the whole
    // plug-in folder was loaded; a failure to load plug-ins under 50812322;
    // and under 20172509 "Timed out waiting for singleton filesystem:
    // <scheme>" (86883838), a failure of the plug-in's Create under 89177607
    // ("Unable to load FileSystem plugin", 83258240, when it makes nothing)
    // and a failure of Open under 48540828.
    //
    // A URL that begins with "cd://" (case-sensitive) has each "cd://"
    // replaced by "remote://127.0.0.1:987/cdw://"; unless the named lock
    // "Cairnstow FS Host Process" is held, the disc host program (the setting
    // "config/remote", "cwcd" by default, a file inside the program folder)
    // is started without arguments, and the call pauses 2000 ms.
    virtual MReference<IFileSystem> GetFileSystem(MURLString url) = 0;

    // Forgets every plug-in the handler mapped and releases the singleton
    // objects (each is destroyed once no caller holds it). The handler stays
    // usable: the next request maps the plug-ins again.
    virtual void Close() = 0;
};

// The one handler of the process, created on the first call. It is never
// destroyed: at the end of the process nothing is unloaded.
MReference<IFileSystemHandler> GetFileSystemHandler();

// Close of the one handler (created first if there is none).
void CloseFileSystemHandler();

inline MReference<IFileSystemHandler> IFileSystemHandler::GetInstance() { return GetFileSystemHandler(); }

}  // namespace Core
