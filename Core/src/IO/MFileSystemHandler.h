// The file-system handler of baselib; reach it through
// Core::GetFileSystemHandler ("IO/IFileSystemHandler.h").
#pragma once

#include "IO/IFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/MReference.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Plugin/IPlugin.h"
#include "Plugin/IPluginHandler.h"
#include "String/MString.h"

#include <map>
#include <mutex>
#include <string>

namespace Core {

// Named "FileSystemHandler". Three tables, all guarded by one mutex that is
// never held while the handler sleeps, starts a program or calls into a
// plug-in (Create, Open and the plug-in handler's Load may come back into the
// handler, as the archive file system does from inside Open):
// - the plug-in table, from a plug-in's object name to the plug-in;
// - the singleton cache, from a lower-cased scheme to its shared object;
// - the owner table, from a lower-cased scheme to the thread (id + 5) that
//   obtained an object of it last.
// Lookups add no entries.
class MFileSystemHandler : public IFileSystemHandler {
public:
    // Loads file-system plug-ins from pluginFolder through pluginHandler
    // (relative to the program folder unless it begins with "/") and reads
    // its settings from settings, or, when that is the empty handle, from the
    // process's object registry at each read. The process's handler uses
    // "File", the process's plug-in handler and the process's registry.
    MFileSystemHandler(const MString& pluginFolder, const MReference<IPluginHandler>& pluginHandler,
                       const MReference<IObjectRegistry>& settings);
    ~MFileSystemHandler() override;

    MReference<IFileSystem> GetFileSystem(MURLString url) override;
    void Close() override;

private:
    // The setting "config/<key>"; the empty text when it is not set.
    MString Setting(const char* key);

    // The plug-in mapped under scheme, loading plug-ins when there is none:
    // for a URL holding "file://" first the local library alone
    // ("<folder>/PLocalFS*.so"), then, while the scheme is still unknown, the
    // whole folder once since the last Close. Empty when nothing serves it.
    MReference<IPlugin> FindPlugin(const MString& scheme, const MURLString& url);
    // The plug-in mapped under scheme, or the empty handle.
    MReference<IPlugin> MappedPlugin(const MString& scheme);
    // Has the plug-in handler load path, then maps every file-system plug-in
    // it has loaded so far by object name, also when a library of path
    // failed to load (its failure is kept for LoadFailure).
    void LoadAndMap(const MString& path);
    // The failure of the first library that did not load since the last
    // Close; empty when every one loaded.
    std::string LoadFailure();

    // Steps after the plug-in was found: the object (shared or new), its
    // owner mark and its Open.
    MReference<IFileSystem> Resolve(const MReference<IPlugin>& plugin, const MString& scheme, const MURLString& url);
    // The cached object of a singleton scheme once the calling thread may
    // have it (it obtained it last, or only the cache holds it), the empty
    // handle when none is cached; raises the timeout after 100 waits of 100 ms.
    MReference<IFileSystem> TakeCached(const MString& scheme, int self);
    // A new object of plugin.
    MReference<IFileSystem> CreateFileSystem(const MReference<IPlugin>& plugin);

    const MString folder_;
    const MReference<IPluginHandler> pluginHandler_;
    const MReference<IObjectRegistry> settings_;
    std::mutex mutex_;
    std::map<MString, MReference<IPlugin>> plugins_;
    std::map<MString, MReference<IFileSystem>> singletons_;
    std::map<MString, int> owners_;
    bool folderLoaded_ = false;
    std::string loadFailure_;
};

}  // namespace Core
