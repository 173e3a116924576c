// A plain test page under the name the build gives it (TEST_PAGE_NAME, with
// its caption TEST_PAGE_CAPTION): it sets "page_name" to its lower-cased
// name when it is made, as real pages set their page path.
#include "TestPageLook.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Plugin/MPlugin.h"

namespace {

class TestPlainPage : public Forms::TForm {
public:
    TestPlainPage() {
        TestPages::DressPage(this, TEST_PAGE_CAPTION, "Test page " TEST_PAGE_NAME, QColor(0x2E, 0x75, 0xB6));
        Core::GetObjectRegistry()->SetString(Core::RegistryNames::kPageName,
                                             Core::MString(QString(TEST_PAGE_NAME).toLower().toStdString()));
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, TestPlainPage, 91700001>(TEST_PAGE_NAME);
}
