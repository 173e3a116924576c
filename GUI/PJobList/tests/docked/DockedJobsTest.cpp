// The jobs page docked in the real main window, driven through its side bar
// and list as a person drives it.
#include "DockedJobs.h"

#include <QTest>

using namespace DockedJobsTest;

namespace {

TEST_F(DockedJobs, TheSideBarOffersThePagesTasksAndItsNewAndSaveReachThePage) {
    Put("Daily.xml", JobText("Daily", "Normal", "1 MB"));
    QTreeWidget* list = ShowJobs("Daily");
    ASSERT_NE(list, nullptr);
    for (const char* caption : {"Create New Job", "Delete Job", "Save Changes", "Run Job"})
        EXPECT_NE(Task(caption), nullptr) << caption;

    QTest::mouseClick(Task("Create New Job"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Row(list, "New Job") != nullptr; }, 30000));
    EXPECT_FALSE(std::filesystem::exists(Path("New Job.xml")));
    QTest::mouseClick(Task("Save Changes"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(Path("New Job.xml")); }, 30000));
}

TEST_F(DockedJobs, SelectingARowMakesItTheCurrentJobOfTheBackupPages) {
    Put("Weekly.xml", JobText("Weekly", "Incremental", "3 GB"));
    QTreeWidget* list = ShowJobs("Weekly");
    ASSERT_NE(list, nullptr);
    QTreeWidgetItem* row = Row(list, "Weekly");
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const NodeRef current(Registry()->Get("backup/current_job"));
        return current.IsValid() && current->GetName() == "Weekly";
    }, 30000));
    // The status page follows the current job, and the frame now lets it show.
    QWidget* status = Frame().Page("Backup", "JobStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->windowTitle() == "Run Backup,Backup Job: Weekly"; }, 30000))
        << status->windowTitle().toStdString();
    EXPECT_TRUE(Frame().Show("Backup", "JobStatus"));
}

}  // namespace
