// The out-of-line destructors anchor the type information and the tables of
// virtual operations of the file-system interfaces in baselib, so that an
// object made in a plug-in has the same type as seen from every library.
#include "IO/IArchiveFileSystem.h"
#include "IO/ICatalog.h"
#include "IO/IFileSystem.h"
#include "IO/IReadsAhead.h"
#include "IO/IRemovableFileSystem.h"
#include "IO/IWritesBehind.h"
#include "IO/OpenMode.h"
#include "Object/Exception.h"

namespace Core {

ICatalog::~ICatalog() = default;
IFileCatalog::~IFileCatalog() = default;
IFileSystem::~IFileSystem() = default;
IReadsAhead::~IReadsAhead() = default;
IRemovableFileSystem::~IRemovableFileSystem() = default;
IWritesBehind::~IWritesBehind() = default;

}  // namespace Core

IArchiveFileSystem::~IArchiveFileSystem() = default;

Core::MReference<Core::IByteStream> IArchiveFileSystem::OpenContainer(Core::IFileSystem& location,
                                                                      const Core::MPathString& path,
                                                                      const Core::MString& mode) {
    return Core::Guarded(48603159, [&] {
        if (location.Exists(path)) return location.OpenStream(path, mode);
        if (Core::OpenMode(mode).read) Core::Raise(37592048, std::string("Archive not found: ") + path.c_str());
        return location.OpenStream(path, "cwo");
    });
}
