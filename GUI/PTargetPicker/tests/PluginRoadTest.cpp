// The page as the editor gets it: the real "UI/PTargetPicker.so" through the
// plug-in handler, driven through the registry and its widgets only.
#include "Plugin/IPluginHandler.h"
#include "TargetPickerTestSupport.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace TargetPickerTest;

TEST(PluginRoad, TheLoadedPageBindsTheJobAndRefusesAnEmptyLocation) {
    Core::GetPluginHandler()->Load("UI/PTargetPicker.so");
    Core::MReference<Core::IPlugin> plugin = Core::GetPluginHandler()->GetPlugins()->Get(Core::MString("SaveTo"));
    ASSERT_TRUE(plugin.IsValid());
    ASSERT_EQ(std::string(plugin->GetInterfaceName().view()), "QWidget");
    // The cast relies on the interface name checked just above, which is why that check is an
    // ASSERT and ends the test on a mismatch.
    auto* form = static_cast<QWidget*>(plugin->Create());
    EXPECT_EQ(Registry()->GetString("page_name"), "backup/saveto");
    {
        ShownPage page(form);
        // The page's node appears only once the event loop has run, so the job is selected after
        // this wait.
        ASSERT_TRUE(WaitFor([&] { return Registry()->Exists("backup/saveto"); }));
        const JobNodeRef job = Job("Loaded");
        SelectJob(job);
        ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/File") == "Loaded.cwa"; }));
        EXPECT_FALSE(JobsPageMaySave());
        EXPECT_EQ(ShownMessage(), "No target location selected.");
        CloseMessages();

        // The test knows the form only as a QWidget, so it finds the field by its object name.
        auto* location = form->findChild<QLineEdit*>("Location");
        ASSERT_NE(location, nullptr);
        QTest::keyClicks(location, "/media/ann/STICK");
        ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Location") == "/media/ann/STICK"; }));
        EXPECT_TRUE(JobsPageMaySave());
        // Deselects the job while the page still exists; page goes at the end of this block.
        SelectJob(NodeRef());
    }
}
