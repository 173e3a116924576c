// The editor's real main window in a test process: the frame plug-in and the
// named page plug-ins loaded through the plug-in handler, the window made
// through "Tabs" as the editor makes it, and its docked page forms found by
// group and page name ("Backup", "Files"). Driving the pages is left to the
// test: through the registry and the forms' widgets.
//
// One window per process: the pages file themselves in the registry when
// they are made (the files page docked twice tells its two roles apart that
// way), so a second window would find them filed already. The test process
// runs in a WidgetTestEnvironment (isolated registry, widget application),
// whose end shuts the window before the application ends.
#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace TestScreen {

class DockedFrame {
public:
    // The process's main window: on the first call loads "UI/PShellFrame.so"
    // and pagePlugins (paths in the program folder, "UI/PSourcePicker.so"),
    // makes "Tabs" and waits until the window shows and every docked page's
    // "update" timer has ticked (the pages are set up); later calls answer the
    // same window and load nothing. Fails the test (and answers a window
    // without pages) when the frame cannot be loaded or does not show.
    static DockedFrame& Open(const std::vector<std::string>& pagePlugins);
    // Deletes the window, never closing it (a close ends the message loop);
    // nothing without one.
    static void Shut();

    QWidget* Window() const { return window_; }

    // The form of page docked in the tab group group, as the layout names
    // them ("Restore", "Files"); null when the frame docked no such page.
    QWidget* Page(const QString& group, const QString& page) const;

    // Asks the frame for page in group through "goto_page", as the pages ask
    // for each other, and waits until its form is on screen as the page shown.
    // The frame keeps the Backup and Restore pages other than the first away
    // while their group has no current job.
    bool Show(const QString& group, const QString& page) const;

private:
    explicit DockedFrame(QWidget* window) : window_(window) {}
    QWidget* window_;
};

}  // namespace TestScreen
