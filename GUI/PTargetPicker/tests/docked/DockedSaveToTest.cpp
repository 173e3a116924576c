// The save-to page as the editor has it: the real plug-in docked in the real
// main window, driven through the registry and the fields a person types in.
#include "DockedSaveTo.h"

#include <QComboBox>

using namespace DockedSaveTo;

TEST_F(DockedSaveToPage, AJobWithoutTargetsGetsItsFirstTargetAndTypedEditsLandInIt) {
    EXPECT_EQ(ValueOf(job, "Targets/001/Location"), "");
    EXPECT_EQ(form->windowTitle().toStdString(), "Save To,Backup Job: Offsite");
    Type(Named<QLineEdit>("Location"), "/media/ann/STICK");
    Type(Named<QLineEdit>("File"), "week?ly");
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Location") == "/media/ann/STICK"; }));
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/File") == "weekly.cwa"; }));

    // The collapsed "Advanced" panel still reaches the format.
    auto* format = Named<QComboBox>("Format");
    EXPECT_TRUE(Named("PFile")->isVisible());
    format->setCurrentIndex(format->findText("NATIVE", Qt::MatchStartsWith));
    EXPECT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Format") == "NATIVE"; }));
    EXPECT_TRUE(WaitFor([&] { return Named("PFile")->isHidden(); }));
}

TEST_F(DockedSaveToPage, TheSaveIsRefusedWhileTheJobHasNowhereToGo) {
    struct Case {
        const char* location;
        const char* message;  // "" when the save may go on
    };
    const Case cases[] = {
        {"", "No target location selected."},
        {"cdw://sr0:/backups", "Folders are not supported on CD/DVD."},
        {"cdw://sr0:", ""},
    };
    auto* location = Named<QLineEdit>("Location");
    for (const Case& c : cases) {
        TestScreen::CloseMessages();
        location->clear();
        if (*c.location != '\0') Type(location, c.location);
        ASSERT_TRUE(WaitFor([&] { return ValueOf(job, "Targets/001/Location") == c.location; })) << c.location;
        const bool refused = *c.message != '\0';
        EXPECT_EQ(JobsPageMaySave(), !refused) << c.location;
        EXPECT_EQ(Registry()->GetString("abort_run"), refused ? "1" : "0") << c.location;
        EXPECT_EQ(TestScreen::ShownMessage(), c.message) << c.location;
        EXPECT_EQ(Named("pred1")->isVisible(), refused) << c.location;
    }
}
