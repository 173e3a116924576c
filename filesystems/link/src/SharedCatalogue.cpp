#include "SharedCatalogue.h"

#include "IO/IArchiveFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Plugin/IPluginHandler.h"

#include <sys/stat.h>

#include <vector>

namespace SharedCatalogue {

namespace {

constexpr int kOpenCatalogFailedCode = 12519060;
constexpr int64_t kPackBlock = 65536;

using Core::MPathString;
using Core::MReference;
using Core::MString;

// Never destroyed: a handle released while the process ends could reach
// the reference table after it is gone. The cache is its own static object,
// so that it is written back when the library goes.
MReference<ILinkCatalog>& Handle() {
    static auto* handle = new MReference<ILinkCatalog>();
    return *handle;
}

bool FileExists(const MPathString& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

MString Setting(const char* key) {
    return Core::GetObjectRegistry()->GetString(MString(Core::ConfigKeys::kConfigPrefix) + MString(key));
}

// A new catalogue object of the plug-in "linkcat", loading the plug-in
// folder when it is not loaded yet.
MReference<ILinkCatalog> NewCatalogue() {
    const MReference<Core::IPluginHandler> plugins = Core::IPluginHandler::GetInstance();
    MReference<Core::IPlugin> factory = plugins->GetPlugins()->Get(MString("linkcat"));
    if (!factory.IsValid()) {
        plugins->Load(MString("File"));
        factory = plugins->GetPlugins()->Get(MString("linkcat"));
    }
    MReference<Core::ICatalog> made(static_cast<Core::ICatalog*>(factory->Create()));
    return MReference<ILinkCatalog>(made);
}

MReference<Core::IByteStream> OpenFile(const MPathString& path) {
    return Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(path))->OpenStream(path, MString("r"));
}

// Writes the catalogue file into a new packed catalogue.
void Pack(const MPathString& file, const MPathString& packed) {
    MReference<IArchiveFileSystem> archive(Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("cwa://")));
    archive->OpenArchive(packed, MString("cwo"));
    MReference<Core::IByteStream> in = OpenFile(file);
    MReference<Core::IByteStream> out = archive->OpenStream(MPathString(kPackedEntry), MString("cwo"));
    std::vector<char> block(kPackBlock);
    for (int64_t got; (got = in->Read(block.data(), kPackBlock)) > 0;) out->Write(block.data(), got);
    out->Close();
    in->Close();
    archive->CloseArchive();
}

void Load(ILinkCatalog& catalogue) {
    const MPathString folder(Core::GetAppPath());
    const MPathString file = folder + MPathString(kCatalogueFile);
    const MPathString packed = folder + MPathString(kPackedCatalogue);
    MReference<IArchiveFileSystem> archive;  // holds the packed catalogue open while it is read
    MReference<Core::IByteStream> stream;
    if (FileExists(file)) {
        if (Setting(Core::ConfigKeys::kCreateDat) == MString("1")) Pack(file, packed);
        stream = OpenFile(file);
    } else if (FileExists(packed)) {
        archive = MReference<IArchiveFileSystem>(Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("cwa://")));
        archive->OpenArchive(packed, MString("r"));
        stream = archive->OpenStream(MPathString(kPackedEntry), MString("r"));
    }
    // Without either file the stream stays empty, and reading it raises.
    if (catalogue.OpenCatalog(stream) != 0)
        Core::Raise(kOpenCatalogFailedCode, std::string("OpenCatalog failed, ") + Core::getErrorMsg());
}

// The cache file: in the data folder of the setting "config/appdata".
std::string CachePath() {
    const MString folder = MPathString(Setting(Core::ConfigKeys::kAppData)).EvalEnv();
    if (folder.Length() == 0) return "";
    return std::string((MPathString(folder) + MPathString(kCacheFile)).view());
}

}  // namespace

std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

URLCache& Cache() {
    static URLCache cache;
    return cache;
}

ILinkCatalog& Catalogue() {
    MReference<ILinkCatalog>& handle = Handle();
    if (!handle.IsValid()) {
        MReference<ILinkCatalog> loading = NewCatalogue();
        Load(*loading);
        handle = loading;
        if (!Cache().Loaded()) Cache().Load(CachePath());
    }
    return *handle;
}

}  // namespace SharedCatalogue
