// The export of File/PShortcutFS.so: the factory of the file system "link".
#include "MFileSystemLink.h"

#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Core::IFileSystem, MFileSystemLink, 84860275>("link");
}
