// The plug-in library File/PArchive.so: the archive file system "cwa".
#include "IO/IFileSystem.h"
#include "Plugin/MPlugin.h"
#include "fs/MFileSystemCWA.h"

extern "C" void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Core::IFileSystem, MFileSystemCWA, 25619982>("cwa");
}
