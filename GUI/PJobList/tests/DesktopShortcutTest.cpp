// The desktop launcher of a job, as the popup menu makes it.
#include "JobListTestSupport.h"
#include "Platform/System.h"

#include <QAction>
#include <QMenu>
#include <QStandardPaths>
#include <sys/stat.h>

using namespace JobListTest;

namespace {

TEST_F(JobsPage, TheDesktopShortcutRunsTheJobWithTheProgramFoldersRunner) {
    CoreTest::TempFolder home;
    // The desktop folder as the person's user-dirs.dirs names it.
    CoreTest::WriteFile(home.Path() + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + home.Path() + "/Desk\"\n");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.Path()));
    Put("Night $Copy \"A\".xml", JobText("Night $Copy \"A\""));
    Open();
    Select("Night $Copy \"A\"");
    auto* menu = form->findChild<QMenu*>("job_popup");
    ASSERT_NE(menu, nullptr);
    QAction* create = menu->findChild<QAction*>("AddDesktopShortcut1");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->text().toStdString(), "Create Desktop Shortcut");
    create->trigger();
    if (configHome.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", configHome);

    const std::string file = home.Path() + "/Desk/Night $Copy \"A\".desktop";
    const std::string program = Core::Platform::ExecutableFolder();
    // Inside the quotes of Exec, " and $ are escaped, and each backslash is
    // doubled once more as the file's string escape.
    EXPECT_EQ(CoreTest::ReadFile(file),
              "[Desktop Entry]\nType=Application\nName=Night $Copy \"A\"\nComment=Run Night $Copy \"A\"\n"
              "Exec=" + program + "cwjob \"Night \\\\$Copy \\\\\"A\\\\\".xml\"\nIcon=cairnstow\nTerminal=false\n");
    EXPECT_EQ(CoreTest::ModeOf(file) & 0777, 0755u);
}

}  // namespace
