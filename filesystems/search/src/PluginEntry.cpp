// The export of File/PFindFS.so: the factory of the file system "search".
#include "MFSSearch.h"

#include "IO/IFileSystem.h"
#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Core::IFileSystem, MFSSearch, 58730164>("search");
}
