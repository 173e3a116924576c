// The plug-in library File/PMemFS.so: one factory of in-memory file systems,
// named after the scheme "memfs".
#include "IO/IFileSystem.h"
#include "MFileSystemMem.h"
#include "Plugin/MPlugin.h"

extern "C" void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Core::IFileSystem, MemFS::MFileSystemMem, 22471994>("memfs");
}
