// The test page "UISettings" that blocks the main thread for 60 s when it is
// destroyed, as a page that hangs while the editor closes.
#include "TestPageLook.h"

#include "Platform/System.h"
#include "Plugin/MPlugin.h"

namespace {

class TestSlowClosePage : public Forms::TForm {
public:
    TestSlowClosePage() { TestPages::DressPage(this, "UI Settings,UI Settings", "Closes slowly", Qt::darkGray); }
    ~TestSlowClosePage() override { Core::Platform::SleepMs(60000); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, TestSlowClosePage, 91700002>("UISettings");
}
