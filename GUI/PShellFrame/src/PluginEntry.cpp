// The plug-in "Tabs": the main program makes the editor's main window through
// it. A window made this way is the program's: its close arms the watcher
// that ends a process which does not end by itself.
#include "CloseWatcher.h"
#include "DockTabForm.h"

#include "Plugin/MPlugin.h"

namespace {

class TabsPlugin : public Core::MPlugin<Forms::TForm, TDockTab, 38172954> {
public:
    TabsPlugin() : MPlugin("Tabs") {}
    void* Create() override {
        Frame::EnableCloseWatcher();
        return MPlugin::Create();
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new TabsPlugin;
}
