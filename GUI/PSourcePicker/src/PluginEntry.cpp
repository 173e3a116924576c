// The plug-in "Files": the frame makes the backup and the restore files
// pages through it, in that order.
#include "FilesForm.h"
#include "Plugin/MPlugin.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, SourcePicker::TFiles, 76464208>("Files");
}
