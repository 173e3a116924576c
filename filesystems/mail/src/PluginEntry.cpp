// The export of File/PMailFS.so: the factory of the file system "outlook".
#include "MFSOutlook.h"

#include "IO/IFileSystem.h"
#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Core::IFileSystem, MFSOutlook, 93512786>("outlook");
}
