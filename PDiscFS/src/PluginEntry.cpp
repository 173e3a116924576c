// The export of File/PDiscFS.so: the factory of the file system "cdw".
#include "MFileSystemCDW.h"

#include "IO/IFileSystem.h"
#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Core::IFileSystem, MFileSystemCDW, 61736401>("cdw");
}
