// The editor's main window and its tab groups: one form class serving twice.
// The first TDockTab of a process (made while no main window exists) is the
// main window (level 1): a page control whose tabs are the tab groups, with
// the main menu above it. Each tab group is a second TDockTab (level 0),
// docked as a tab of the main window, whose page control holds one page
// container per page of the group.
//
// About 100 ms after it is made, a window runs its start-up step; the main
// window's builds the whole editor from the fixed layout (TabLayout.h): it
// looks each page plug-in up by name, docks its form into a page container
// and the container into its group, while the splash names the page that
// loads. Every window then polls "goto_page" every 100 ms and brings the
// requested tab to the front; the Backup and Restore groups grey the tabs
// that need a current job. Closing the main window hides it, saves its
// position, ends the message loop and arms the close watcher.
//
// Everything runs on the main thread; the registry observer of each window
// carries a notification there when it comes from another thread.
#pragma once

#include "Form.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "kit/ColourTabWidget.h"
#include "kit/ImageList.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>

namespace Frame {
struct LayoutGroup;
}

class TDockTab : public Forms::TForm {
public:
    explicit TDockTab(QWidget* owner = nullptr);
    ~TDockTab() override;

    // Gives the window its role (1 main window, 0 tab group) and colours.
    void SetLevel(int level);
    int Level() const { return level_; }

    // Greys or restores the page tabs of the Backup or Restore group after
    // the current job: with force other than 0 every tab is available.
    void UpdateGrayTabs(int force);

    // The component name that the polling matches for tab index: the docked
    // window's name, lower-cased, with the log pages' numbers made names;
    // empty for a tab that holds nothing (the indent and spacer tabs).
    QString TabMatchName(int index) const;

    // Places form over the splash (or where it would stand): left and top 40
    // inside it, 50 narrower and lower. Nothing is shown here: the windows
    // stay hidden until the start-up step ends.
    static void PlaceOverSplash(QWidget* form);

    Kit::ColourTabWidget* PageControl;
    QWidget* IndentPage;
    QWidget* Spacer1;
    QWidget* Spacer2;
    QFrame* HideGap;
    QFrame* menu_line;
    QLabel* version;
    QFrame* TabColors;
    QFrame* Level1;
    QFrame* Level2;
    QFrame* Level3;
    QFrame* TabText;
    // The colours of the owner-drawn menu (MenuLook), recoloured by the table.
    QFrame* MenuColors;
    QFrame* ActiveLine;
    QFrame* ActiveFill;
    QFrame* DefaultSubMenu;
    QFrame* GradientFrom;
    QFrame* GradientTo;
    QMenuBar* MainMenu1;
    Kit::ImageList page_icons;

    QTimer* init;
    QTimer* restore_last_page;
    QTimer* refresh_menu_states;
    // Delivers the registry's queued names every 100 ms, engine or not.
    QTimer* flush_updates;

    int lastPageIndex = 1;
    QString lastGotoRequest;

    // The handlers, public so that tests can drive them as the timers do.
    void initTimer();
    void restore_last_pageTimer();
    void refresh_menu_statesTimer();
    void PageControlChange(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    void MainStartup();
    void BuildGroup(const Frame::LayoutGroup& layout, const std::string& hideTabs);
    void DockOnePage(TDockTab* group, const std::string& name, int index);
    void ApplyMinimumSize();
    // The docked window of a tab; null for the indent and spacer tabs.
    QWidget* Docked(int index) const;
    QString TrimmedCaption() const;
    QString TabCaption(int index) const;
    int TabTag(int index) const;
    void SetTabState(int index, bool on);
    // Brings tab index to the front for the program, not for a click.
    void ShowTab(int index);

    int level_ = 0;
    bool inChange_ = false;
    bool closing_ = false;
};

namespace Frame {
// The page the main window asks for first: "backup/jobstatus" when the
// program was started with exactly the one argument "--status" (arguments
// holds the program first), otherwise "backup/jobs".
const char* FirstPage(const QStringList& arguments);
}  // namespace Frame

// The window made last (after start-up the last tab group); null before.
TDockTab* DockTab();
// The main window; null while there is none.
TDockTab* MainWindow();
// The colours of the levels: set by every construction from the panels
// Level1, Level2 and Level3 after the colour table recoloured them.
const std::array<QColor, 3>& LevelColors();
