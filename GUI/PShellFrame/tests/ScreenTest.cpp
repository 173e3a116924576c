// The page container on a real X server, as a person sees it. These cases
// run only with CW_TEST_SCREEN (the "screen" label).
#include "AboutForm.h"
#include "ContextHelp.h"
#include "MainWindowSupport.h"
#include "PageContainerForm.h"
#include "SplashForm.h"
#include "JobNode.h"
#include "Uitools.h"
#include "WelcomeForm.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
    }
};

// Whether colour is within a few steps of expected in each channel.
bool Near(QColor colour, QColor expected) {
    return std::abs(colour.red() - expected.red()) <= 8 && std::abs(colour.green() - expected.green()) <= 8 &&
           std::abs(colour.blue() - expected.blue()) <= 8;
}

// Whether text is drawn inside area: pixels well darker than the light grey
// of the status bar (the action's name is grey, the hint black).
bool HoldsInk(const QImage& shot, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(shot.pixel(x, y)).lightness() < 170) return true;
    return false;
}

TEST_F(Screen, TheStatusBarShowsTheActionItsGaugeAndEscapeCancelsIt) {
    TPageContainer container;
    container.QWidget::resize(640, 360);  // the member resize is the link timer
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    Core::MReference<MProgressHandler> handler = MProgressHandler::Install();
    Core::MReference<Core::IProgressAction> action = handler->StartAction("Building Index");
    action->SetProgress(40);
    EXPECT_FALSE(action->IsCancelled());  // asking makes it cancellable
    ASSERT_TRUE(QTest::qWaitFor([&] { return container.PProgress->isVisible() && container.PCancel->isVisible(); }));
    QTest::qWait(300);  // let the server draw it
    const QImage shot = TestScreen::Shoot(&container, "page_container_building_index");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(640, 360));

    EXPECT_EQ(container.a_title->text(), QString("Building Index"));
    EXPECT_TRUE(HoldsInk(shot, TestScreen::ShotArea(container.a_title)));
    EXPECT_EQ(container.a_cancel->text(), QString("To Cancel Press ESC"));
    EXPECT_TRUE(HoldsInk(shot, TestScreen::ShotArea(container.a_cancel)));

    // Along the gauge's middle row: sky blue for the done part, white after it.
    const QRect gauge = TestScreen::ShotArea(container.progress).adjusted(1, 1, -1, -1);
    const int row = gauge.center().y();
    int filled = 0;
    int blank = 0;
    for (int x = gauge.left(); x <= gauge.right(); ++x) {
        const QColor pixel(shot.pixel(x, row));
        filled += Near(pixel, QColor(0xA6, 0xCA, 0xF0));
        blank += Near(pixel, Qt::white);
    }
    EXPECT_NEAR(100.0 * filled / gauge.width(), 40.0, 3.0);
    EXPECT_NEAR(100.0 * blank / gauge.width(), 60.0, 3.0);

    container.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&container));
    QTest::keyClick(&container, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return action->IsCancelled(); }));
    handler->EndAction(action);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !container.PProgress->isVisible() && !container.PCancel->isVisible(); }));
}

// Whether every pixel of area in shot is grey (its channels within a step
// or two of each other) or the page's own light background; and whether any
// is coloured.
bool AnyColoured(const QImage& shot, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel(shot.pixel(x, y));
            const int spread = std::max({pixel.red(), pixel.green(), pixel.blue()}) -
                               std::min({pixel.red(), pixel.green(), pixel.blue()});
            if (spread > 40) return true;
        }
    return false;
}

// The part of a tab that shows its image: the left end of its rectangle.
QRect TabImageArea(const Kit::ColourTabWidget* tabs, int index) {
    const QRect tab = tabs->tabBar()->tabRect(index);
    const QPoint origin = tabs->tabBar()->mapTo(tabs->window(), tab.topLeft());
    return QRect(origin.x() + 2, origin.y() + 4, 32, tab.height() - 8);
}

TEST_F(Screen, TheMainWindowAfterItsStart) {
    FrameTest::SetSetting(Core::ConfigKeys::kGuiShowWelcome, "0");
    std::unique_ptr<TDockTab> main = FrameTest::StartMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    TDockTab* backup = FrameTest::Group(*main, "Backup");
    ASSERT_NE(backup, nullptr);
    QTest::qWait(500);  // let the server draw it
    const QImage shot = TestScreen::Shoot(main.get(), "main_window");
    ASSERT_FALSE(shot.isNull());

    EXPECT_EQ(main->windowTitle(), QString("Cairnstow 2.0"));
    QStringList groups;
    for (int i = 0; i < main->PageControl->count(); ++i) groups << main->PageControl->tabText(i).trimmed();
    EXPECT_EQ(groups, (QStringList{"", "Backup", "Restore", "", "Settings", "Logs", "", "Help"}));
    EXPECT_TRUE(HoldsInk(shot, TestScreen::ShotArea(main->MainMenu1)));

    // Jobs shows its own green image; Files, without a current job, a grey one.
    const int jobs = 1;
    const int files = 3;
    ASSERT_TRUE(backup->PageControl->isTabEnabled(jobs));
    ASSERT_FALSE(backup->PageControl->isTabEnabled(files));
    const QPoint frame = main->geometry().topLeft() - main->frameGeometry().topLeft();
    EXPECT_TRUE(AnyColoured(shot, TabImageArea(backup->PageControl, jobs).translated(frame)));
    EXPECT_FALSE(AnyColoured(shot, TabImageArea(backup->PageControl, files).translated(frame)));
    // The grey copy of the blue disc: (46 + 117 + 182 + 952) / 7 in each channel.
    const QRect filesImage = TabImageArea(backup->PageControl, files).translated(frame);
    bool grey = false;
    for (int y = filesImage.top(); y <= filesImage.bottom(); ++y)
        for (int x = filesImage.left(); x <= filesImage.right(); ++x) grey = grey || Near(QColor(shot.pixel(x, y)), QColor(185, 185, 185));
    EXPECT_TRUE(grey) << "the grey image is drawn";

    // The real schedule page, once there is a job to schedule.
    Core::MReference<JobNode> job(new JobNode("Daily", NodeRef()));
    Core::GetObjectRegistry()->Set(Core::MString(Core::RegistryNames::kBackupCurrentJob),
                                   Core::MReference<Core::IObject>(job));
    ASSERT_TRUE(QTest::qWaitFor([&] { return backup->PageControl->isTabEnabled(files); }));
    UiCommon::GotoPage("backup/schedule");
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameTest::CurrentName(*backup) == "backupschedule7"; }));
    QTest::qWait(500);
    const QImage schedule = TestScreen::Shoot(main.get(), "main_window_schedule");
    ASSERT_FALSE(schedule.isNull());
    const QWidget* page = backup->PageControl->currentWidget();
    EXPECT_TRUE(HoldsInk(schedule, TestScreen::ShotArea(page).translated(frame)));
    EXPECT_TRUE(AnyColoured(schedule, TabImageArea(backup->PageControl, files).translated(frame)))
        << "with a current job the Files tab shows its own image";
    Core::GetObjectRegistry()->Set(Core::MString(Core::RegistryNames::kBackupCurrentJob),
                                   Core::MReference<Core::IObject>());
}

TEST_F(Screen, TheSplashNamesThePageThatLoads) {
    QWidget owner;
    TSplash splash(&owner);
    splash.status->setText("Loading Backup Jobs...");
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    QTest::qWait(300);
    const QImage shot = TestScreen::Shoot(&splash, "splash");
    ASSERT_EQ(shot.size(), QSize(450, 314));
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(Qt::black));        // the frame
    EXPECT_EQ(QColor(shot.pixel(4, 310)), QColor(240, 240, 240));  // the panel inside it
    EXPECT_TRUE(AnyColoured(shot, QRect(1, 1, 448, 250)));          // the picture
    EXPECT_TRUE(HoldsInk(shot, TestScreen::ShotArea(splash.status)));
    EXPECT_TRUE(splash.foot->toPlainText().startsWith("Cairnstow 2.0 (2.3) "));
}

TEST_F(Screen, TheWelcomePageAndTheAboutBox) {
    QWidget owner;
    TWelcome welcome(&owner);
    welcome.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&welcome));
    QTest::qWait(300);
    const QImage greeting = TestScreen::Shoot(&welcome, "welcome");
    ASSERT_EQ(greeting.size(), QSize(419, 281));
    EXPECT_EQ(QColor(greeting.pixel(300, 40)).lightness(), 255);             // the white panel
    EXPECT_EQ(QColor(greeting.pixel(10, 270)), QColor(243, 242, 233));       // the button strip
    EXPECT_TRUE(HoldsInk(greeting, TestScreen::ShotArea(welcome.Label2)));
    EXPECT_TRUE(HoldsInk(greeting, TestScreen::ShotArea(welcome.new_job)));

    TAbout* about = ShowAbout(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    QTest::qWait(300);
    const QImage box = TestScreen::Shoot(about, "about");
    ASSERT_EQ(box.size(), QSize(450, 351));
    EXPECT_EQ(QColor(box.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(box.pixel(200, 340)), QColor(243, 242, 233));
    EXPECT_TRUE(HoldsInk(box, TestScreen::ShotArea(about->version)));
    EXPECT_TRUE(about->version->toPlainText().startsWith("Cairnstow 2.0 Desktop Version ("));
}

// Whether window's frame stands in the middle of its screen.
bool Centred(const QWidget* window) {
    const QRect screen = window->screen()->availableGeometry();
    return (window->frameGeometry().center() - screen.center()).manhattanLength() <= 2;
}

// The splash, the welcome page and the about box open in the middle of the
// screen, and help opens where the main window's menu stays in sight.
TEST_F(Screen, TheSmallWindowsOpenInTheMiddleAndHelpLeavesTheMenuInSight) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const auto middleOf = [&](QSize size) { return QRect(QPoint(0, 0), size).translated(screen.center() - QRect(QPoint(0, 0), size).center()); };
    {
        QWidget owner;
        TSplash splash(&owner);
        splash.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
        QTest::qWait(300);
        const QImage shot = TestScreen::ShootScreen("splash_on_screen");
        EXPECT_TRUE(Centred(&splash)) << splash.frameGeometry().x() << "," << splash.frameGeometry().y();
        // Its light panel stands in the middle, none of it at the corner.
        const QRect place = middleOf(QSize(450, 314));
        EXPECT_EQ(QColor(shot.pixel(place.left() + 4, place.top() + 310)), QColor(240, 240, 240));
        EXPECT_EQ(QColor(shot.pixel(place.left(), place.top())), QColor(Qt::black));
        EXPECT_NE(QColor(shot.pixel(4, 310)), QColor(240, 240, 240));
    }

    FrameTest::SetSetting(Core::ConfigKeys::kGuiShowWelcome, "");
    std::unique_ptr<TDockTab> main = FrameTest::StartMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    TWelcome* welcome = Welcome();
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(welcome));
    QTest::qWait(300);
    const QImage greeting = TestScreen::ShootScreen("welcome_on_screen");
    EXPECT_TRUE(Centred(welcome)) << welcome->frameGeometry().x() << "," << welcome->frameGeometry().y();
    const QRect welcomePlace = middleOf(QSize(419, 281));
    EXPECT_EQ(QColor(greeting.pixel(welcomePlace.left() + 10, welcomePlace.top() + 270)), QColor(243, 242, 233));
    welcome->close_button->click();
    FrameTest::SetSetting(Core::ConfigKeys::kGuiShowWelcome, "0");

    TAbout* about = ShowAbout(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    QTest::qWait(300);
    const QImage box = TestScreen::ShootScreen("about_on_screen");
    EXPECT_TRUE(Centred(about)) << about->frameGeometry().x() << "," << about->frameGeometry().y();
    const QRect aboutPlace = middleOf(QSize(450, 351));
    EXPECT_EQ(QColor(box.pixel(aboutPlace.left() + 200, aboutPlace.top() + 340)), QColor(243, 242, 233));
    about->close();

    Frame::ShowHelpFor(main.get());
    QWidget* help = Frame::HelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    QTest::qWait(300);
    const QImage withHelp = TestScreen::ShootScreen("help_over_main_window");
    const QRect menu(main->MainMenu1->mapToGlobal(QPoint(0, 0)), main->MainMenu1->size());
    EXPECT_FALSE(help->frameGeometry().intersects(menu)) << "the help window covers the menu bar";
    EXPECT_TRUE(HoldsInk(withHelp, menu)) << "the menu's captions show";
    help->close();
}

}  // namespace
