// The export of File/PHiveFS.so: the factory of the file system "registry".
#include "MFileSystemRegistry.h"

#include "IO/IFileSystem.h"
#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Core::IFileSystem, MFileSystemRegistry, 47215836>("registry");
}
