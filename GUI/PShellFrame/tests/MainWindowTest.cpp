// The main window built in this process from the test pages and the real
// schedule page: its layout, page requests, the tabs and menu that follow
// the current job, its colours, size, the about box, help and welcome page.
#include "AboutForm.h"
#include "ContextHelp.h"
#include "DockTabForm.h"
#include "JobNode.h"
#include "MainWindowSupport.h"
#include "PageContainerForm.h"
#include "WelcomeForm.h"

#include "ColorTranslator.h"
#include "ObjectRegistry/DataFolder.h"
#include "Platform/FileIO.h"
#include "Uitools.h"
#include "kit/Pictures.h"

#include <QMenu>
#include <QTextBrowser>

#include <fcntl.h>

namespace {

using namespace FrameTest;
namespace Names = Core::RegistryNames;

// Builds real main windows in one process and drives them through the registry, page requests and
// widget calls, then reads back tabs, menus, colours and texts. MainWindowTest puts the shared
// settings and the current job into a known state before a test. StartMainWindow loads the page
// plug-ins once and returns a shown window. Tabs are found by their polling names, and changes
// that the window picks up by itself are awaited with qWaitFor. Registry values, the colour table
// and loaded plug-ins outlive a window, so several tests put back what they changed.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The welcome page would otherwise be able to come up over the window. The test about that
        // page overrides this value itself.
        SetSetting(Core::ConfigKeys::kGuiShowWelcome, "0");
        SetSetting(Core::ConfigKeys::kGuiHideTabs, "");
        auto registry = Core::GetObjectRegistry();
        // A typed null reference clears whatever job an earlier test left, so the job pages start
        // unavailable.
        registry->Set(Core::MString(Names::kBackupCurrentJob), Core::MReference<Core::IObject>());
    }
};

// One row of the layout table: hide is the comma-separated list for the hide-tabs setting,
// missingPage the page's plug-in name or "" for none, and main and backup are the polling names
// expected from left to right.
struct LayoutCase {
    const char* name;
    const char* hide;
    const char* missingPage;  // unloaded for the case
    std::vector<std::string> main;
    std::vector<std::string> backup;
};

class LayoutTest : public MainWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, DocksTheGroupsAndPagesThatAreThere) {
    // Called here so that the plug-ins are in place before one is unloaded. The call inside
    // StartMainWindow then does nothing, as the loading runs once per process, and so does not
    // bring the page back.
    LoadPages();
    const LayoutCase& layout = GetParam();
    SetSetting(Core::ConfigKeys::kGuiHideTabs, layout.hide);
    // Unload takes the bare name "JobSettings", while the Load below needs the file path built
    // from it.
    if (*layout.missingPage != '\0') Core::GetPluginHandler()->Unload(Core::MString(layout.missingPage));
    std::unique_ptr<TDockTab> main = StartMainWindow();
    // Loaded again as soon as the window stands and before the checks, since later tests in this
    // process count on the page.
    if (*layout.missingPage != '\0')
        Core::GetPluginHandler()->Load(Core::MString(std::string("tests/pages/PTestPage") + layout.missingPage + ".so"));

    EXPECT_EQ(TabNames(*main), layout.main);
    EXPECT_EQ(main->windowTitle(), QString("Cairnstow 2.0"));
    // The blank tab after Restore carries a separator in the full layout only.
    EXPECT_EQ(main->PageControl->tabIcon(3).isNull(), *layout.hide != '\0');
    // A missing Backup group needs no failure here: every expected main list names "backup", so
    // the comparison above reports it.
    if (TDockTab* backup = Group(*main, "Backup")) {
        EXPECT_EQ(TabNames(*backup), layout.backup);
        EXPECT_EQ(backup->windowTitle(), QString("  Backup  "));
        // Groups are level 0 and the main window is level 1.
        EXPECT_EQ(backup->Level(), 0);
    }
}

// The empty names are the indent at the left and the spacers between groups.
const std::vector<std::string> kAllGroups = {"", "backup", "restore", "", "settings", "logs", "", "help"};

// In the full Backup group the digit at the end of a name equals its tab index. The digit belongs
// to the page and not to the place: with Schedule hidden, "backupjobstatus8" moves to index 7 and
// keeps its 8. With JobSettings missing, the spacer stays at index 6 and Schedule moves ahead of
// it to index 5.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    ::testing::Values(LayoutCase{"Full", "", "", kAllGroups,
                                 {"", "backupjobs1", "", "backupfiles3", "backupsaveto4", "backupjobsettings5", "",
                                  "backupschedule7", "backupjobstatus8"}},
                      LayoutCase{"SettingsAndLogsHidden", "Settings,Logs", "", {"", "backup", "restore", "", "help"},
                                 {"", "backupjobs1", "", "backupfiles3", "backupsaveto4", "backupjobsettings5", "",
                                  "backupschedule7", "backupjobstatus8"}},
                      LayoutCase{"ScheduleHidden", "Schedule", "", kAllGroups,
                                 {"", "backupjobs1", "", "backupfiles3", "backupsaveto4", "backupjobsettings5", "",
                                  "backupjobstatus8"}},
                      // The missing page still counts for the spacer after it.
                      LayoutCase{"JobSettingsMissing", "", "JobSettings", kAllGroups,
                                 {"", "backupjobs1", "", "backupfiles3", "backupsaveto4", "backupschedule7", "",
                                  "backupjobstatus8"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(FirstPageTest, StatusOnlyAsTheOneArgument) {
    EXPECT_STREQ(Frame::FirstPage({"cwmain", "--status"}), "backup/jobstatus");
    EXPECT_STREQ(Frame::FirstPage({"cwmain"}), "backup/jobs");
    // One argument more is enough to fall back to the jobs page, and the comparison is
    // case-sensitive.
    EXPECT_STREQ(Frame::FirstPage({"cwmain", "--status", "x"}), "backup/jobs");
    EXPECT_STREQ(Frame::FirstPage({"cwmain", "--Status"}), "backup/jobs");
}

TEST_F(MainWindowTest, PageRequestsBringTheGroupAndThePageToTheFront) {
    std::unique_ptr<TDockTab> main = StartMainWindow();
    TDockTab* logs = Group(*main, "Logs");
    TDockTab* help = Group(*main, "Help");
    TDockTab* backup = Group(*main, "Backup");
    ASSERT_TRUE(logs && help && backup);

    UiCommon::GotoPage("logs/general");
    // Both windows have to switch: the main window to the group, and the group to the page.
    EXPECT_TRUE(QTest::qWaitFor([&] { return CurrentName(*main) == "logs" && CurrentName(*logs) == "logsgeneral"; }));
    // The widget's object name differs from the polling name "logsgeneral" that the request was
    // matched by.
    EXPECT_EQ(logs->PageControl->currentWidget()->objectName(), QString("LogsLog27"));

    // Both help pages are named "Help": the group comes up on the tab it had.
    const int helpTab = help->PageControl->currentIndex();
    UiCommon::GotoPage("help/manual");
    EXPECT_TRUE(QTest::qWaitFor([&] { return CurrentName(*main) == "help"; }));
    EXPECT_EQ(help->PageControl->currentIndex(), helpTab);

    // A request is no click: it opens the status page also while no job is
    // current (as "--status" asks at the start).
    UiCommon::GotoPage("backup/jobstatus");
    EXPECT_TRUE(QTest::qWaitFor([&] { return CurrentName(*main) == "backup" && CurrentName(*backup) == "backupjobstatus8"; }))
        << CurrentName(*backup);
    // A switch back could come a little after the page opened, so the tab is read again after 300
    // ms of running events.
    QTest::qWait(300);
    EXPECT_EQ(CurrentName(*backup), "backupjobstatus8") << "the request stands";
    UiCommon::GotoPage("backup/jobs");
    EXPECT_TRUE(QTest::qWaitFor([&] { return CurrentName(*backup) == "backupjobs1" && CurrentName(*main) == "backup"; }));
}

// Walks through three states, without a job, with one and without one again, and checks the tabs
// and the menu against them.
TEST_F(MainWindowTest, BackupTabsAndMenuFollowTheCurrentJob) {
    std::unique_ptr<TDockTab> main = StartMainWindow();
    TDockTab* backup = Group(*main, "Backup");
    ASSERT_NE(backup, nullptr);
    const int files = 3;
    const int jobs = 1;
    // The indexes above hold for the full layout. This stops the test if the tabs have moved.
    ASSERT_EQ(backup->TabMatchName(files), QString("backupfiles3"));
    EXPECT_TRUE(backup->PageControl->isTabEnabled(jobs));
    EXPECT_FALSE(backup->PageControl->isTabEnabled(files));
    const auto menuItem = [&](const char* name) { return main->MainMenu1->findChild<QAction*>(name); };
    // Called directly, so the menu's state is checked without waiting for the timer.
    main->refresh_menu_statesTimer();
    EXPECT_FALSE(menuItem("SelectFiles1")->isEnabled());
    EXPECT_TRUE(menuItem("JobsBackup1")->isEnabled());

    // A click on an unavailable tab returns to the tab before it.
    backup->PageControl->setCurrentIndex(files);
    EXPECT_EQ(backup->PageControl->currentIndex(), jobs);
    // The Restore group keeps its chooser available, the rest wait for a job.
    TDockTab* restore = Group(*main, "Restore");
    ASSERT_NE(restore, nullptr);
    ASSERT_EQ(restore->TabMatchName(1), QString("restorerestorefrom11"));
    EXPECT_TRUE(restore->PageControl->isTabEnabled(1));
    EXPECT_FALSE(restore->PageControl->isTabEnabled(3));

    // The new job needs no content: being set as the current backup job is enough to open the file
    // tab.
    Core::MReference<JobNode> job(new JobNode("Daily", NodeRef()));
    Core::GetObjectRegistry()->Set(Core::MString(Names::kBackupCurrentJob), Core::MReference<Core::IObject>(job));
    // The window notices the new job on its own, so the test waits here, whereas the menu below is
    // refreshed by hand.
    EXPECT_TRUE(QTest::qWaitFor([&] { return backup->PageControl->isTabEnabled(files); }));
    EXPECT_EQ(backup->PageControl->tabBar()->tabTextColor(files), QColor(Qt::black));
    main->refresh_menu_statesTimer();
    EXPECT_TRUE(menuItem("SelectFiles1")->isEnabled());
    EXPECT_TRUE(menuItem("RunBackup1")->isEnabled());
    // The backup job must not open the Restore group's item, which depends on a job of its own.
    EXPECT_FALSE(menuItem("SelectFiles2")->isEnabled());  // no current restore
    backup->PageControl->setCurrentIndex(files);
    EXPECT_EQ(backup->PageControl->currentIndex(), files);

    // Clearing the job has to undo the change, including the grey 150,150,150 of an unavailable
    // tab's text.
    Core::GetObjectRegistry()->Set(Core::MString(Names::kBackupCurrentJob), Core::MReference<Core::IObject>());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backup->PageControl->isTabEnabled(files); }));
    EXPECT_TRUE(backup->PageControl->isTabEnabled(jobs));
    EXPECT_EQ(backup->PageControl->tabBar()->tabTextColor(files), QColor(0x96, 0x96, 0x96));
}

// The tab of window whose polling name is name; -1 when there is none.
int TabNamed(const TDockTab& window, const QString& name) {
    // The first match wins, so an empty name would give the indent tab at the left.
    for (int i = 0; i < window.PageControl->count(); ++i)
        if (window.TabMatchName(i) == name) return i;
    return -1;
}

TEST_F(MainWindowTest, APageTabShowsItsContainersCaptionAndTheLinksNameIt) {
    std::unique_ptr<TDockTab> main = StartMainWindow();
    TDockTab* backup = Group(*main, "Backup");
    ASSERT_NE(backup, nullptr);
    const int schedule = TabNamed(*backup, "backupschedule7");
    const int saveTo = TabNamed(*backup, "backupsaveto4");
    const int jobSettings = TabNamed(*backup, "backupjobsettings5");
    // TabNamed gives -1 for a missing tab, so the indexes are checked before they are used on the
    // tab control.
    ASSERT_GE(schedule, 0);
    ASSERT_GE(saveTo, 0);
    ASSERT_GE(jobSettings, 0);
    // The schedule page's form is "Schedule,No Job Selected" by now; its
    // design caption "ScheduleView" never reaches the tab.
    EXPECT_TRUE(QTest::qWaitFor([&] { return backup->PageControl->tabText(schedule) == "Schedule"; }, 30000))
        << backup->PageControl->tabText(schedule).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return backup->PageControl->tabText(saveTo) == "Save To"; }, 30000));

    // The settings page depends on a current job, and its link can be read once the page is in
    // front.
    Core::MReference<JobNode> job(new JobNode("Daily", NodeRef()));
    Core::GetObjectRegistry()->Set(Core::MString(Names::kBackupCurrentJob), Core::MReference<Core::IObject>(job));
    // The page before the spacer ahead of Schedule links to it.
    UiCommon::GotoPage("backup/jobsettings");
    ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentName(*backup) == "backupjobsettings5"; }));
    auto* container = dynamic_cast<TPageContainer*>(backup->PageControl->widget(jobSettings));
    ASSERT_NE(container, nullptr);
    // The link names the caption of the next page, Schedule at index 7, and passes over the spacer
    // at index 6.
    EXPECT_TRUE(QTest::qWaitFor([&] { return container->LNext->text() == "Continue to Schedule"; }, 30000))
        << container->LNext->text().toStdString();
    EXPECT_EQ(backup->PageControl->tabText(schedule), QString("Schedule"));
    // The registry keeps the job after this test, so it is taken out again.
    Core::GetObjectRegistry()->Set(Core::MString(Names::kBackupCurrentJob), Core::MReference<Core::IObject>());
}

// Counts the names the registry tells it.
class CountingObserver : public Core::IRegistryObserver {
public:
    // The counter is atomic because notices can come from threads other than the main one.
    void Notify(Core::MString) override { ++heard; }
    std::atomic<int> heard{0};
};

TEST_F(MainWindowTest, DestroyingTheMainWindowClearsTheObserversAndLogsNothing) {
    Core::MReference<CountingObserver> other(new CountingObserver);
    // The log is shared by the whole process. Its length before the window is remembered so that
    // just the text added since then is compared.
    const std::string before = ErrorLog();
    {
        std::unique_ptr<TDockTab> main = StartMainWindow();
        // Added while the window lives, so that its destruction has a foreign observer to clear.
        Core::GetObjectRegistry()->AddObserver(Core::MReference<Core::IRegistryObserver>(other));
        ASSERT_NE(Group(*main, "Backup"), nullptr);
    }
    const std::string log = ErrorLog().substr(before.size());
    EXPECT_EQ(log, "") << "the pages and side bars leave the registry once";
    // The observers the window did not make are gone too.
    other->heard = 0;
    Core::GetObjectRegistry()->SetString("test/after_the_window", "");
    // Flushing gives a notice that was held back its chance to arrive before the count is read.
    Core::GetObjectRegistry()->SetString(Names::kFlushUpdates, "");
    EXPECT_EQ(other->heard.load(), 0);
}

TEST_F(MainWindowTest, TheSchedulePageTakesItsColoursAndTheJobPagesGiveTheirTabsImages) {
    // The colour has to be in the table before the window is built, as the page takes it while it
    // is made.
    UiCommon::ColorTranslator().Load("ScheduleView = 200,220,240\n");
    std::unique_ptr<TDockTab> main = StartMainWindow();
    // Empties the entry for the tests that follow. The form below still has 200,220,240, so it
    // does not go back to the table.
    UiCommon::ColorTranslator().Load("ScheduleView =\n");
    TDockTab* backup = Group(*main, "Backup");
    ASSERT_NE(backup, nullptr);
    const int schedule = TabNamed(*backup, "backupschedule7");
    ASSERT_GE(schedule, 0);
    // The form lies somewhere inside the tab's container, so it is searched for by object name.
    const QWidget* form = backup->PageControl->widget(schedule)->findChild<QWidget*>("ScheduleView");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(200, 220, 240));
    EXPECT_FALSE(backup->PageControl->tabIcon(schedule).isNull());
    // The pictures say what each tab holds, soft edges and all: the page's
    // calendar, and the Backup group's save picture.
    const auto shown = [](const QIcon& icon) { return icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32); };
    // Both pictures are brought to the same size and pixel format, so that the comparison is about
    // the pixels.
    const auto shipped = [](const char* name) { return Kit::Picture(name, 24).toImage().convertToFormat(QImage::Format_ARGB32); };
    // The schedule tab must carry its own picture and not the one of the Backup group.
    EXPECT_NE(shown(backup->PageControl->tabIcon(schedule)), shipped("document-save"));
    const int group = main->PageControl->indexOf(backup);
    ASSERT_GE(group, 0);
    EXPECT_EQ(shown(main->PageControl->tabIcon(group)), shipped("document-save"));
}

TEST_F(MainWindowTest, LevelsTakeTheirColoursFromTheColourTable) {
    // The table's keys count from 1 and the array from 0: "Level1" ends up in colours[0] and
    // "Level2" in colours[1].
    UiCommon::ColorTranslator().Load("DockTab/TabColors/Level1 = 10,20,30\nDockTab/TabColors/Level2 = 40,50,60\n");
    std::unique_ptr<TDockTab> main = StartMainWindow();
    // Puts other values into the table right after the window is built. The colours checked below
    // are still the first ones, so they were read at the start.
    UiCommon::ColorTranslator().Load("DockTab/TabColors/Level1 = 255,255,255\nDockTab/TabColors/Level2 = 243,242,233\n");
    const std::array<QColor, 3>& colours = LevelColors();
    EXPECT_EQ(colours[0], QColor(10, 20, 30));
    EXPECT_EQ(colours[1], QColor(40, 50, 60));
    // A window of level n marks its active tab with colours[n] and paints the others with
    // colours[n + 1]: 1 and 2 for the main window, 0 and 1 for a group.
    EXPECT_EQ(main->PageControl->ActiveColor(), colours[1]);
    EXPECT_EQ(main->PageControl->DefaultTabColor(), colours[2]);
    TDockTab* restore = Group(*main, "Restore");
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->PageControl->ActiveColor(), colours[0]);
    EXPECT_EQ(restore->PageControl->DefaultTabColor(), colours[1]);
    // The gap is hidden in the main window and present in a docked group.
    EXPECT_TRUE(main->HideGap->isHidden());
    EXPECT_FALSE(restore->HideGap->isHidden());
}

TEST_F(MainWindowTest, AWideMainWindowKeepsItsMinimumSize) {
    std::unique_ptr<TDockTab> main = StartMainWindow();
    // The sizes below are meant for a window in its normal state, not a maximized one.
    main->showNormal();
    main->resize(900, 700);
    // Both measures are below the minimum, so the window stops at 730 x 552. The 760 x 600 further
    // down is above it in both directions and is taken as given.
    main->resize(500, 400);
    EXPECT_EQ(main->size(), QSize(730, 552));
    main->resize(760, 600);
    EXPECT_EQ(main->size(), QSize(760, 600));
}

TEST_F(MainWindowTest, TheAboutBoxFillsItsPlaceholdersOnce) {
    std::unique_ptr<TDockTab> main = StartMainWindow();
    TAbout* about = ShowAbout(main.get());
    // The text is one block with a line break, and the count is asserted because both lines are
    // indexed below.
    const QStringList lines = about->version->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString("Cairnstow 2.0 Desktop Version (2.3)"));
    // These words are the placeholders, so finding one would mean it was left unfilled.
    EXPECT_FALSE(lines[1].contains("TYPE") || lines[1].contains("VERSION"));
    // The button hides the box without deleting it: the next ShowAbout returns the same pointer.
    about->CWKBtn1->click();
    EXPECT_FALSE(about->isVisible());

    // A changed version must not show up, because the text was filled in when the box was first
    // shown.
    Core::GetObjectRegistry()->SetString(Names::kProductVersion, "9.9");
    EXPECT_EQ(ShowAbout(main.get()), about);
    EXPECT_EQ(about->version->toPlainText().split('\n')[0], QString("Cairnstow 2.0 Desktop Version (2.3)"));
    // The version is shared with the other tests and goes back to the value the box was filled
    // with.
    Core::GetObjectRegistry()->SetString(Names::kProductVersion, "2.3");
}

TEST_F(MainWindowTest, ContextHelpShowsThePageOfTheMapOrTheIndex) {
    std::unique_ptr<TDockTab> main = StartMainWindow();
    auto registry = Core::GetObjectRegistry();
    // The help page is looked up from two registry values, the current page and the control in
    // focus on that page.
    registry->SetString(Names::kCurrentPage, "backup/jobs");
    registry->SetString("backup/jobs/current_control", "JobList");
    Frame::ShowHelpFor(main.get());
    auto* browser = qobject_cast<QTextBrowser*>(Frame::HelpWindow());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->source().path().endsWith("help/1001.html")) << browser->source().path().toStdString();

    // A page that the map does not hold leads to the index. The same browser pointer is read
    // again, so the help window is reused.
    registry->SetString(Names::kCurrentPage, "nowhere");
    Frame::ShowHelpFor(main.get());
    EXPECT_TRUE(browser->source().path().endsWith("help/index.html"));
    // Here the context number is given directly, so the unknown current page set above does not
    // matter.
    Frame::CallHtmlHelp(main.get(), Frame::kHelpContext, Frame::kBackupDemoContext);
    EXPECT_TRUE(browser->source().path().endsWith("help/5001.html"));
}

// Reads the settings file from disk, so the test sees what was really written and not what the
// registry holds. A file that cannot be opened gives "", which then fails the search for the
// setting.
std::string SettingsFileText() {
    const std::string path(Core::FindDataFolder().settingsFile.view());
    Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (file.IsOpen()) Core::Platform::ReadAll(file.Get(), text);
    return text;
}

TEST_F(MainWindowTest, TheWelcomePageCreatesAJobAndCanBeToldToStayAway) {
    // Overrides the "0" of SetUp: an empty value counts as wanting the welcome page.
    SetSetting(Core::ConfigKeys::kGuiShowWelcome, "");
    std::unique_ptr<TDockTab> main = StartMainWindow();
    TWelcome* welcome = Welcome();
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    // Ticked before the button is used, since the click closes the page and the choice has to be
    // known by then.
    welcome->dont_show_again->setChecked(true);
    welcome->new_job->click();
    EXPECT_FALSE(welcome->isVisible());
    EXPECT_NE(SettingsFileText().find("gui/show_welcome=0"), std::string::npos) << SettingsFileText();
    Core::MReference<JobNode> list(Core::GetObjectRegistry()->Get(Core::MString(Names::kBackupJobList)));
    // Guards the index of the last child, which would be -1 in an empty list.
    ASSERT_GE(list->GetChildCount(), 1);
    EXPECT_EQ(std::string(list->GetChild(list->GetChildCount() - 1)->GetName().view()), "New Job");

    // The first window has to go before the second is built, and the welcome page goes with it.
    main.reset();
    EXPECT_EQ(Welcome(), nullptr);
    // SetUp does not run again in between, so the "0" this window finds was put there by the check
    // box.
    std::unique_ptr<TDockTab> again = StartMainWindow();
    EXPECT_EQ(Welcome(), nullptr) << "\"0\" keeps the welcome page away";
}

}  // namespace

namespace {

TEST_F(MainWindowTest, TheEngineFormIsMadeOnceAndTheVersionFollowsItsSetting) {
    LoadPages();
    // Loaded before the window starts, because the form is expected to be there once the start-up
    // step is done.
    Core::GetPluginHandler()->Load(Core::MString("tests/engine/PTestEngine.so"));
    SetSetting(Core::ConfigKeys::kShowVersion, "0");
    std::unique_ptr<TDockTab> main = StartMainWindow();
    // The registry value is a text, so the count of forms is compared with "1".
    EXPECT_EQ(std::string(Core::GetObjectRegistry()->GetString("test/engine_forms").view()), "1");
    EXPECT_TRUE(main->version->text().isEmpty()) << "config/show_version is 0";

    // Changed while the window is open: the label has to follow without a restart, hence the wait
    // below.
    SetSetting(Core::ConfigKeys::kShowVersion, "1");
    Core::GetObjectRegistry()->SetString(Names::kProductVersion, "2.3");
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->version->text() == "2.3"; }));
}

}  // namespace

namespace {

// The texts of menu's items as they show, a separator as "-".
QStringList Items(const QMenu* menu) {
    // Hidden actions are listed as well: "Resources" is in the Help menu's list below although it
    // is not visible.
    QStringList items;
    for (const QAction* action : menu->actions()) items << (action->isSeparator() ? QString("-") : action->text());
    return items;
}

TEST_F(MainWindowTest, TheMenuShowsSectionsMnemonicsAndShortcuts) {
    std::unique_ptr<TDockTab> main = StartMainWindow();
    // Menus are looked up by object name, as their captions can differ from it.
    const auto menu = [&](const char* name) { return main->MainMenu1->findChild<QMenu*>(name); };
    ASSERT_TRUE(menu("File1") && menu("Help1") && menu("Backup1"));
    EXPECT_EQ(Items(menu("File1")), (QStringList{"Create New Job", "Save Changes", "-", "Exit"}));
    EXPECT_EQ(Items(menu("Help1")), (QStringList{"Help", "Manual", "Resources", "-", "About"}));
    EXPECT_FALSE(main->MainMenu1->findChild<QAction*>("Resources1")->isVisible());
    // The dots at the bar's left end and the filler at its right end: drawn, never chosen.
    const QList<QAction*> bar = main->MainMenu1->actions();
    ASSERT_GE(bar.size(), 2);
    EXPECT_EQ(bar.first()->objectName(), QString("N1"));
    EXPECT_EQ(bar.last()->objectName(), QString("N2"));
    EXPECT_FALSE(bar.first()->isEnabled());
    EXPECT_FALSE(bar.last()->isEnabled());
    // The ampersands are part of the text and mark the letter used with Alt, so "S&chedule" leaves
    // the S to "Job &Settings".
    EXPECT_EQ(Items(menu("Backup1")),
              (QStringList{"Backup &Jobs", "Select &Files", "Save &To", "Job &Settings", "S&chedule", "&Run Backup"}));
    EXPECT_EQ(main->MainMenu1->findChild<QAction*>("SaveChanges1")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(main->MainMenu1->findChild<QAction*>("Help2")->shortcut(), QKeySequence(Qt::Key_F1));

    // Triggering the action takes the same way as choosing the item, and the page then opens
    // through a request, so the result is awaited.
    main->MainMenu1->findChild<QAction*>("RestoreLog1")->trigger();
    TDockTab* logs = Group(*main, "Logs");
    ASSERT_NE(logs, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return CurrentName(*logs) == "logsrestore"; }));
}

}  // namespace
