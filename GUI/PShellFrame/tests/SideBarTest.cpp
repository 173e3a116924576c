// The side bar: its panels by the page's list, the task rows and their
// commands, the help text of the page and its focused control, and what
// happens to notices after the side bar is gone.
#include "SideBarSupport.h"
#include "ScopedRegistryValue.h"
#include "sidebar/MSidePage.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using CoreTest::ScopedRegistryValue;
using SideBarTest::Deliver;
using SideBarTest::FakePage;
using SideBarTest::TaskLabels;

// Builds side bars for various pages, feeds them through the object registry and reads the result
// off their widgets. A bar watches names that begin with its page: "/sidebars" lists the panels,
// the page name itself holds the object with the commands, and "/current_control" picks the help
// text. A change made while a bar exists reaches it when the pending names are delivered and the
// main thread has run the queued work, so a test calls Deliver() or waits before it checks. The
// registry is shared by the whole process, so values set in one test must not leak into the next.
Core::MReference<Core::IObjectRegistry> Registry() { return Core::GetObjectRegistry(); }

struct PanelCase {
    // Serves both as the end of the page name and as the end of the test's name.
    const char* name;
    const char* list;  // nullptr: the page sets none
    bool search, tasks, summary, details, help;
};

class SideBarPanels : public ::testing::TestWithParam<PanelCase> {};

TEST_P(SideBarPanels, StartHiddenUnlessThePageListsThem) {
    const PanelCase& c = GetParam();
    const std::string page = std::string("panels/") + c.name;
    // A pointer, so that the value can be left out altogether for nullptr and still outlive the
    // if. Declared before the bar, it is also destroyed after it.
    std::unique_ptr<ScopedRegistryValue> list;
    if (c.list != nullptr) list = std::make_unique<ScopedRegistryValue>((page + "/sidebars").c_str(), c.list);
    TSideBar bar(nullptr, page.c_str());
    // Asks isHidden and not isVisible: the bar itself is never shown, so isVisible would be false
    // for every panel.
    EXPECT_EQ(!bar.Search->isHidden(), c.search);
    EXPECT_EQ(!bar.Tasks->isHidden(), c.tasks);
    EXPECT_EQ(!bar.Summary->isHidden(), c.summary);
    EXPECT_EQ(!bar.Details->isHidden(), c.details);
    EXPECT_EQ(!bar.Help->isHidden(), c.help);
}

// The order of the words plays no part: "summary,help,tasks" shows the same panels as any other
// order would.
INSTANTIATE_TEST_SUITE_P(Lists, SideBarPanels,
                         ::testing::Values(PanelCase{"absent", nullptr, false, false, false, false, false},
                                           PanelCase{"empty", "", false, false, false, false, false},
                                           PanelCase{"schedule", "summary,help,tasks", false, true, true, false, true},
                                           PanelCase{"files", "details,summary,help,search", true, false, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SideBar, BuildsOneRowPerCommandAndAClickRunsItsWord) {
    // Leaves Tasks out of the list, so the panel starts hidden and only the arrival of rows can
    // show it.
    ScopedRegistryValue list("tasks/page/sidebars", "help");
    TSideBar bar(nullptr, "tasks/page");
    bar.resize(182, 740);
    bar.show();
    ASSERT_TRUE(bar.Tasks->isHidden());
    // Read before any row exists and before folding moves the template, so both rounds of rows are
    // measured from the same place.
    const int top = bar.task_template->y();
    auto* page = new FakePage({"new", "open", "save"});
    // Keeps the page alive for the whole test. The plain pointer beside it serves to read which
    // commands were run.
    const Core::MReference<ICommandable> pageRef(page);
    ScopedRegistryValue object("tasks/page", Core::MReference<Core::IObject>(pageRef));
    Deliver();

    std::vector<QLabel*> rows = TaskLabels(bar);
    ASSERT_EQ(rows.size(), 3u);
    const char* words[] = {"new_", "open_", "save_"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(rows[i]->objectName().startsWith(words[i])) << rows[i]->objectName().toStdString();
        // Rows stand 24 pixels apart, at top, top + 24 and top + 48. Their text starts at 32,
        // clear of the 16 pixel wide picture that begins at 8.
        EXPECT_EQ(rows[i]->y(), top + 24 * i);
        EXPECT_EQ(rows[i]->x(), 32);
    }
    EXPECT_EQ(rows[1]->text(), QString("Do open"));
    EXPECT_EQ(SideBarTest::TaskIcons(bar), 3);
    EXPECT_EQ(bar.Tasks->FullHeight(), 100);
    EXPECT_FALSE(bar.Tasks->isHidden());  // rows show the panel the list hid

    QTest::mouseClick(rows[1], Qt::LeftButton);
    ASSERT_EQ(page->run.size(), 1u);
    // The label is named "open_" and a serial, but the page gets the bare word.
    EXPECT_EQ(page->run[0], "open");

    // The page registered again, after Tasks was folded and opened (which
    // moves the templates away): the rows are built anew, not stacked, and
    // stand where the first ones stood, inside the panel.
    bar.Tasks->Collapse();
    bar.Tasks->Expand();
    Registry()->Set("tasks/page", Core::MReference<Core::IObject>(pageRef));
    Deliver();
    rows = TaskLabels(bar);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(SideBarTest::TaskIcons(bar), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]->pos(), QPoint(32, top + 24 * i)) << i;
        EXPECT_TRUE(bar.Tasks->rect().contains(rows[i]->geometry())) << i;
    }
    for (QLabel* icon : bar.Tasks->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A task's picture has no object name, so it is known by being unnamed and holding a
        // pixmap, the same rule TaskIcons uses.
        if (icon->objectName().isEmpty() && !icon->pixmap().isNull()) {
            EXPECT_EQ(icon->x(), 8);
        }
    }
}

TEST(SideBar, APageRegisteredOnAWorkerGetsItsRowsOnTheMainThread) {
    TSideBar bar(nullptr, "tasks/worker");
    const Core::MReference<ICommandable> page(new FakePage({"a", "b"}));
    ScopedRegistryValue object("tasks/worker", "");
    std::thread worker([&] {
        Registry()->Set("tasks/worker", Core::MReference<Core::IObject>(page));
        // Flushing on the worker makes the notice reach the bar on that thread, which is the case
        // under test.
        Registry()->SetString("flush_updates", "1");
    });
    worker.join();
    // The main thread has run no events since the worker started, so the queued work is still
    // waiting. The wait below runs the event loop and lets the rows appear.
    EXPECT_TRUE(TaskLabels(bar).empty());  // nothing built off the main thread
    EXPECT_TRUE(QTest::qWaitFor([&] { return TaskLabels(bar).size() == 2; }));
}

TEST(SideBar, ATooShortGroupFoldsDetailsAndTasks) {
    ScopedRegistryValue list("fold/page/sidebars", "tasks,details,help");
    TSideBar bar(nullptr, "fold/page");
    bar.resize(182, 740);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Both panels are open at 740 pixels, so the folding seen later comes from the resize to 100.
    EXPECT_FALSE(bar.Details->IsCollapsed());
    EXPECT_FALSE(bar.Tasks->IsCollapsed());
    bar.resize(182, 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.Details->IsCollapsed(); }));
    // Checked without a further wait: Tasks has to be folded by the time Details is.
    EXPECT_TRUE(bar.Tasks->IsCollapsed());
}

TEST(SideBar, ARegistryObjectThatTakesNoCommandsBuildsNoRows) {
    TSideBar bar(nullptr, "tasks/plain");
    // The name exists but holds text, not an object with commands, so the notice arrives and must
    // leave the panel as it was.
    ScopedRegistryValue object("tasks/plain", "text");
    Deliver();
    EXPECT_TRUE(TaskLabels(bar).empty());
    EXPECT_TRUE(bar.Tasks->isHidden());
}

TEST(SideBar, HelpFollowsTheFocusedControlOnlyWhenItChanges) {
    TSideBar bar(nullptr, "backup/jobs");
    EXPECT_TRUE(bar.t_help->text().contains("Backup jobs")) << bar.t_help->text().toStdString();
    EXPECT_TRUE(bar.t_help->text().contains("<br>Make, open, rename and delete backup jobs."));
    EXPECT_FALSE(bar.t_help->text().contains("#ff0000"));

    ScopedRegistryValue control("backup/jobs/current_control", "job_list");
    Deliver();
    // A mark in the label: building the help text again would overwrite it, so its survival shows
    // that nothing was rebuilt.
    bar.t_help->setText("seen");
    Registry()->SetString("backup/jobs/current_control", "job_list");
    Deliver();
    EXPECT_EQ(bar.t_help->text(), QString("seen"));  // the same control: not rebuilt
    Registry()->SetString("backup/jobs/current_control", "new_job");
    Deliver();
    EXPECT_NE(bar.t_help->text(), QString("seen"));
}

TEST(SideBar, DebugModeShowsTheHelpKeyInRedWithItsLevelsOnLines) {
    // The key comes first in red with its slash turned into a line break, then the page's title in
    // bold, then the help text.
    EXPECT_EQ(MSidePage::HelpText("backup/saveto", true).view(),
              "<FONT color=\"#ff0000\">backup<br>saveto</FONT><br>"
              "<b><FONT color=\"#000000\">Save to</FONT></b>"
              "<br>Choose where the job saves its backup: the folder, the file name and the size at which it is split into parts.");
    // A key holding markup shows as text.
    EXPECT_TRUE(MSidePage::HelpText("backup/<i>&", true).view().starts_with(
        "<FONT color=\"#ff0000\">backup<br>&lt;i&gt;&amp;</FONT><br>"));

    // The mode is read while the bar is built, so it must be on before that. It is switched off
    // right after, to keep later tests out of it, and the text already made stays red.
    Registry()->SetString("config/gui/debug", "1");
    TSideBar bar(nullptr, "backup/schedule");
    Registry()->SetString("config/gui/debug", "");
    EXPECT_TRUE(bar.t_help->text().startsWith("<FONT color=\"#ff0000\">backup<br>schedule</FONT><br>"));
}

TEST(SideBar, ReadMoreCallsTheHookTheFrameSet) {
    TSideBar bar(nullptr, "help/readmore");
    bar.show();
    int calls = 0;
    // The hook belongs to the class, not to one bar, and this one refers to a local variable. It
    // has to be cleared before the test returns, or a later click would write to a variable that
    // is gone.
    TSideBar::SetContextHelpHook([&] { ++calls; });
    QTest::mouseClick(bar.Panel1, Qt::LeftButton);
    TSideBar::SetContextHelpHook(nullptr);
    // A click with no hook set must do nothing, so the count stays at 1.
    QTest::mouseClick(bar.Panel1, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
}

// Counts the announcements of one name.
class NameCounter : public Core::IRegistryObserver {
public:
    explicit NameCounter(const char* name) : name_(name) {}
    // Called with whatever name is announced, so it adds 1 only for its own.
    void Notify(Core::MString name) override { count += name == name_; }
    int count = 0;

private:
    Core::MString name_;
};

TEST(SideBar, PaintingPublishesItsPageOnlyWhenItChanges) {
    ScopedRegistryValue shown("current_page", "");
    // Past the process's first seconds that name waits for a flush: told
    // now, before it is counted.
    Deliver();
    auto* counter = new NameCounter("current_page");
    const Core::MReference<Core::IRegistryObserver> counterRef(counter);
    Registry()->AddObserver(counterRef);
    // Starts from zero after the observer is added, so a notice that came while adding it does not
    // count.
    counter->count = 0;
    {
        TSideBar bar(nullptr, "paint/page");
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        // repaint paints at once, so the bar paints at least twice more with the same page and
        // must not announce it again.
        bar.repaint();
        bar.repaint();
        // The name may still be waiting, so it is delivered before the value and the count are
        // read.
        Deliver();
        EXPECT_EQ(Registry()->GetString("current_page").view(), "paint/page");
    }
    // Removed before the scoped value above ends, so that whatever happens to the name then is not
    // counted.
    Registry()->RemoveObserver(counterRef);
    EXPECT_EQ(counter->count, 1);
}

TEST(SideBar, NoticesAfterTheSideBarIsGoneChangeNothing) {
    auto* bar = new TSideBar(nullptr, "backup/files");
    // Deleted before the names below are set. A bar still listening would be called after its
    // memory is gone when they are delivered.
    delete bar;
    auto* page = new FakePage({"go"});
    ScopedRegistryValue object("backup/files", Core::MReference<Core::IObject>(Core::MReference<ICommandable>(page)));
    // Together with the page object and the focused control this gives a notice for each kind of
    // change a living bar would act on.
    ScopedRegistryValue details("backup/files/details_string", "<b>late</b>");
    ScopedRegistryValue control("backup/files/current_control", "tree");
    Deliver();
    EXPECT_TRUE(page->run.empty());
}

}  // namespace
