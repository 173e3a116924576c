// The engine's form and page object in the test process: what an editor
// process that holds the plug-in sees.
#include "MBackupPage.h"
#include "RunFlags.h"
#include "TFileProcessor.h"

#include "BackupTestSupport.h"
#include "JobNode.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>

using Core::MString;

namespace {

// The one application of the test process, offscreen.
void EnsureApplication() {
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "backup_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)application;
}

JobNodeRef NewJob(const char* name) { return JobNodeRef(new JobNode(MString(name), NodeRef(), MString(""))); }

}  // namespace

TEST(FileProcessor, FormFilesItsPageAndTheEditorsWindowKeepsTheJobFromRunning) {
    EnsureApplication();
    // What the cases before this one in the same process logged is not this run's.
    const std::string runLog = BackupTest::LogFolder() + "/cairnstow.log";
    std::filesystem::remove(runLog);
    auto registry = Core::GetObjectRegistry();
    registry->SetString("gui_loaded", "1");
    TFileProcessor form;
    Core::MReference<Core::IObject> filed = registry->Get("backup/fileprocessor");
    EXPECT_EQ(filed.GetObject(), KeptBackupPage(&form).GetObject());

    form.runTimer();
    EXPECT_EQ(std::string(GetRunFlags().logTag.view()), "GENERAL");
    EXPECT_FALSE(form.IsClosed());
    EXPECT_FALSE(std::filesystem::exists(runLog));
}

TEST(FileProcessor, PageMakesOneMonitorPerPartAsTheCurrentJobsChange) {
    EnsureApplication();
    TFileProcessor form;
    Core::MReference<MBackupPage> page = KeptBackupPage(&form);
    auto registry = Core::GetObjectRegistry();

    page->Notify("some/other_name");
    EXPECT_FALSE(page->BackupMonitor().IsValid());
    registry->Set("backup/current_job", Core::MReference<Core::IObject>(NewJob("first")));
    page->Notify("backup/current_job");
    ASSERT_TRUE(page->BackupMonitor().IsValid());
    Core::IObject* monitor = page->BackupMonitor().GetObject();
    registry->Set("backup/current_job", Core::MReference<Core::IObject>(NewJob("second")));
    page->Notify("backup/current_job");
    EXPECT_EQ(page->BackupMonitor().GetObject(), monitor);
    EXPECT_FALSE(page->RestoreMonitor().IsValid());

    // Something that is no job still reaches a monitor, as an empty job.
    registry->SetString("restore/current_job", "not a job");
    page->Notify("restore/current_job");
    EXPECT_TRUE(page->RestoreMonitor().IsValid());
}
