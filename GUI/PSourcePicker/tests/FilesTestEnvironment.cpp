// The process the files pages' tests run in, with its two pages.
#include "FilesTestSupport.h"
#include "MFilesPage.h"
#include "WidgetTestEnvironment.h"

#include "TempFolder.h"

namespace {

FilesTest::Pages* pages = nullptr;

// Closes the pages while the application still runs (environments are torn
// down in the reverse order of their adding).
class ClosePages : public ::testing::Environment {
public:
    void TearDown() override {
        delete pages;
        pages = nullptr;
    }
};

const auto* const environment = static_cast<TestScreen::WidgetTestEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new TestScreen::WidgetTestEnvironment("psourcepicker")));
const auto* const closing = ::testing::AddGlobalTestEnvironment(new ClosePages);

}  // namespace

std::string FilesTest::ErrorLog() { return CoreTest::ReadFile(environment->Folder() / "errors.log"); }
std::string FilesTest::Scratch() { return environment->Folder().Path(); }

FilesTest::Pages& FilesTest::TheFilesPages() {
    if (pages == nullptr) {
        auto* made = new Pages;
        made->tabs.resize(900, 520);
        made->backup = new SourcePicker::TFiles;
        made->tabs.addTab(made->backup, "Select Files");
        made->tabs.show();
        // The frame docks the second page once the first has filed itself.
        WaitFor([&] { return Registry()->Exists("backup/files"); });
        made->restore = new SourcePicker::TFiles;
        made->tabs.addTab(made->restore, "Select Files");
        WaitFor([&] { return !made->restore->Page()->setupPending; });
        pages = made;
    }
    return *pages;
}
