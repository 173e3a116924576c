// The job summary and the details panel of the side bar: their texts, the
// job they follow, and changes that start on other threads.
#include "JobNode.h"
#include "SideBarSupport.h"
#include "ScopedRegistryValue.h"
#include "sidebar/JobSummary.h"
#include "sidebar/ObjectDetails.h"

#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

using CoreTest::ScopedRegistryValue;
using SideBarTest::Deliver;

// Checks the texts that MJobSummary and MObjectDetails produce, first on bare panels and then
// through whole side bars. Jobs are built in memory with AddNode, and registry values are set for
// the length of a test. The expected HTML is put together by Line from the same grey label markup.
// Updates arrive through the event queue, so a test calls Deliver or waits with qWaitFor before it
// reads a label that a notice should change. Observer counts on the job show that a summary leaves
// the job it no longer follows.
JobNodeRef NewJob(const char* name) { return JobNodeRef(new JobNode(name, NodeRef())); }

const char kGrey[] = "<FONT color=\"#808080\">";

std::string Line(const char* label, const char* value) {
    return std::string("<br><b>") + kGrey + label + "</FONT></b>" + value;
}

TEST(JobSummary, ListsTheSixSettingsWithTheSizeInItsLargestUnit) {
    const JobNodeRef job = NewJob("Docs <& more>");
    job->AddNode(Core::MPathString("Settings/Backup/BackupType"), "Full");
    job->AddNode(Core::MPathString("Schedule/001/Type"), "Daily");
    // The parentheses stay around the converted value: 1048576 / 1024 = 1024, shown as "(1 024
    // KB)" with a space between thousands.
    job->AddNode(Core::MPathString("Size"), "(1048576)");
    job->AddNode(Core::MPathString("Files"), "12");
    job->AddNode(Core::MPathString("Folders"), "3");
    job->AddNode(Core::MPathString("Targets/001/Location"), "/media/<usb>");
    // The name opens the text and so has no "<br>", unlike the rows built by Line. Markup
    // characters in the job's name and target must come out escaped.
    const std::string expected = std::string("<b>") + kGrey + "Name: </FONT></b>Docs &lt;&amp; more&gt;" +
                                 Line("Type: ", "Full") + Line("Schedule: ", "Daily") +
                                 Line("Total Size: ", "(1 024 KB)") + Line("Files: ", "12") + Line("Folders: ", "3") +
                                 Line("Target: ", "/media/&lt;usb&gt;");
    EXPECT_EQ(MJobSummary::SummaryText(job).view(), expected);
}

TEST(JobSummary, SizesAndMissingNodes) {
    struct Case {
        const char* size;
        // An empty size still gets its row. 2048 stays in bytes, while 20000 / 1024 = 19.5 is
        // shown as 20 KB, and the "M" of "(10M)" is written out as the unit.
        const char* shown;
    } cases[] = {{"", ""}, {"2048", "2 048 B"}, {"(10M)", "(10 MB)"}, {"20000", "20 KB"}};
    for (const Case& c : cases) {
        const JobNodeRef job = NewJob("j");
        job->AddNode(Core::MPathString("Size"), c.size);
        EXPECT_EQ(MJobSummary::SummaryText(job).view(),
                  std::string("<b>") + kGrey + "Name: </FONT></b>j" + Line("Total Size: ", c.shown))
            << c.size;
    }
    // Settings whose nodes are missing get no row, so a bare job shows just its name.
    EXPECT_EQ(MJobSummary::SummaryText(NewJob("bare")).view(), std::string("<b>") + kGrey + "Name: </FONT></b>bare");
}

// The panel starts hidden, so a test can tell that new content made it show itself. It is declared
// before text, whose initializer needs its content widget.
struct Panel {
    Kit::CollapsiblePanel panel;
    Kit::RichLabel* text = new Kit::RichLabel(panel.Content());
    Panel() { panel.hide(); }
};

TEST(JobSummary, FollowsOneJobAtATimeAndShowsNAWithout) {
    Panel shown;
    const Core::MReference<MJobSummary> summary(new MJobSummary(&shown.panel, shown.text));
    const JobNodeRef job = NewJob("first");
    summary->SetJob(job);
    // Setting the same job again must not add a second observer, which would handle each change
    // twice.
    summary->SetJob(job);
    EXPECT_EQ(job->GetObservers()->Count(), 1);
    EXPECT_EQ(shown.panel.Caption(), QString("Job Summary"));
    EXPECT_FALSE(shown.panel.isHidden());
    EXPECT_TRUE(shown.text->text().endsWith("first"));

    const JobNodeRef other = NewJob("second");
    summary->SetJob(other);
    // The old job is let go as the new one is taken.
    EXPECT_EQ(job->GetObservers()->Count(), 0);
    EXPECT_TRUE(shown.text->text().endsWith("second"));
    summary->SetJob(JobNodeRef());
    EXPECT_EQ(other->GetObservers()->Count(), 0);
    EXPECT_EQ(shown.text->text(), QString("N/A"));
}

TEST(JobSummary, AChangeOnAWorkerReachesTheLabelOnTheMainThread) {
    Panel shown;
    const Core::MReference<MJobSummary> summary(new MJobSummary(&shown.panel, shown.text));
    const JobNodeRef job = NewJob("job");
    summary->SetJob(job);
    // The worker is joined before the label is read, and no events run in between, so the first
    // check sees the old text. The wait after it runs the event loop, which lets the update
    // through.
    std::thread worker([&] {
        job->AddNode(Core::MPathString("Files"), "7");
        job->Update(NodeRef());
    });
    worker.join();
    EXPECT_FALSE(shown.text->text().contains("Files"));  // nothing touched off the main thread
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.text->text().endsWith(QString::fromStdString(Line("Files: ", "7"))); }));
}

TEST(JobSummary, WithoutControlsItRaises) {
    const Core::MReference<MJobSummary> summary(new MJobSummary(nullptr, nullptr));
    try {
        summary->DoUpdate();
        FAIL() << "no failure";
    } catch (const Core::Exception& failure) {
        // rfind with position 0 tests that the message starts with this number and a comma.
        EXPECT_EQ(failure.Message().rfind("27786916,", 0), 0u) << failure.Message();
        EXPECT_NE(failure.Message().find("panel or text null"), std::string::npos);
    }
}

TEST(ObjectDetails, ShowsThePagesOwnHtmlAndNAForAnEmptyString) {
    Panel shown;
    const Core::MReference<MObjectDetails> details(new MObjectDetails("details/page", &shown.panel, shown.text));
    // Attached before the value exists, so the text has to arrive by notice.
    details->Attach();
    ScopedRegistryValue text("details/page/details_string", "<b>3 files</b> selected");
    Deliver();
    EXPECT_EQ(shown.text->text(), QString("<b>3 files</b> selected"));
    EXPECT_EQ(shown.panel.Caption(), QString("Details"));
    EXPECT_FALSE(shown.panel.isHidden());

    Core::GetObjectRegistry()->SetString("details/page/details_string", "");
    Deliver();
    EXPECT_EQ(shown.text->text(), QString("N/A"));
    // Another page's string must leave this panel as it was.
    ScopedRegistryValue other("details/other/details_string", "elsewhere");
    Deliver();
    EXPECT_EQ(shown.text->text(), QString("N/A"));
    // The panel is a local of the test, so the helper has to stop listening before it goes.
    details->Detach();
}

TEST(SideBarSummary, FollowsTheCurrentJobOfItsPartAndLeavesItWhenTheSideBarGoes) {
    const JobNodeRef job = NewJob("current");
    ScopedRegistryValue current("summary/current_job", Core::MReference<Core::IObject>(job));
    ScopedRegistryValue list("summary/page/sidebars", "summary");
    {
        // The job and the panel list are in the registry before the side bar is built, because its
        // constructor picks the panels.
        TSideBar bar(nullptr, "summary/page");
        Deliver();  // the registry told the new side page the current job at once
        EXPECT_TRUE(bar.t_summary->text().endsWith("current"));
        EXPECT_FALSE(bar.Summary->isHidden());
        // One observer while the side bar lives and none after the block shows that its destructor
        // detaches the summary.
        EXPECT_EQ(job->GetObservers()->Count(), 1);
    }
    EXPECT_EQ(job->GetObservers()->Count(), 0);
    job->Update(NodeRef());  // nothing left to reach
    QCoreApplication::processEvents();

    // A page without "/" follows "/current_job".
    ScopedRegistryValue rootJob("/current_job", Core::MReference<Core::IObject>(job));
    TSideBar plain(nullptr, "plainpage");
    EXPECT_TRUE(plain.t_summary->text().endsWith("current"));
}

TEST(SideBarDetails, TheFilesPageAndLogPagesShowTheirDetailsString) {
    ScopedRegistryValue files("backup/files/details_string", "<i>files</i>");
    ScopedRegistryValue logs("logs/backup/details_string", "<i>log</i>");
    TSideBar filesBar(nullptr, "backup/files");
    TSideBar logBar(nullptr, "logs/backup");
    TSideBar jobsBar(nullptr, "backup/jobs");
    // This page has a details string too, yet its panel keeps "N/A".
    ScopedRegistryValue jobs("backup/jobs/details_string", "<i>jobs</i>");
    Deliver();
    EXPECT_EQ(filesBar.t_details->text(), QString("<i>files</i>"));
    EXPECT_EQ(logBar.t_details->text(), QString("<i>log</i>"));
    EXPECT_EQ(jobsBar.t_details->text(), QString("N/A"));
}

}  // namespace
