// The plug-in "SaveTo": the frame makes the save-to page's form through it.
#include "Plugin/MPlugin.h"
#include "SaveToForm.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, TargetPicker::TSaveTo, 40352816>("SaveTo");
}
