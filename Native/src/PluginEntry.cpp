// The export of File/PLocalFS.so: the factory of the file system "file".
// Loading the library starts the build of the drive list, so that it is
// ready when a user first opens the list of drives.
#include "FileDrives.h"
#include "MFileSystemNative.h"

#include "IO/IFileSystem.h"
#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    FileDrives::Shared();
    *plugin = new Core::MPlugin<Core::IFileSystem, MFileSystemNative, 69956103>("file");
}
