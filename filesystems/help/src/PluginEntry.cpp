// The export of File/PHelpFS.so: the factory of the file system "help".
#include "MFSHelp.h"

#include "IO/IFileSystem.h"
#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Core::IFileSystem, MFSHelp, 31846027>("help");
}
