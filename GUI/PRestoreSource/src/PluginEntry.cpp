// The plug-in "RestoreFrom": the frame makes the restore-from page's form
// through it.
#include "Plugin/MPlugin.h"
#include "RestoreFromForm.h"

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, RestoreSource::TRestoreFrom, 52792479>("RestoreFrom");
}
