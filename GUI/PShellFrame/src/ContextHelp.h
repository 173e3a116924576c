// The editor's help: context help chosen through the help map
// "Doc/Cairnstow_Help.map" by the page and control that have the user's
// attention, shown from the HTML pages of the program's "help" folder in a
// help window; and the user manual "Doc/manual.pdf", opened by the desktop.
// Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace Frame {

// The context-help commands.
inline constexpr int kHelpDisplayTopic = 0;   // the help's index page
inline constexpr int kHelpContext = 15;       // the page of a context id
inline constexpr int kBackupDemoContext = 5001;

// The keys that are tried in the help map for page and control, in order:
// control, page + "/" + control, page, and page before its first "/"; each
// with every "/" made "_" and one blank appended.
std::vector<std::string> HelpKeys(std::string_view page, std::string_view control);

// The context id that the map text gives for page and control: the first
// key with an id other than 0, names compared ignoring case. The first two
// keys' values are trimmed, the last two read as they stand; a missing name
// or a value that is no whole number counts 0. 0 when no key gives one.
int HelpContextId(std::string_view mapText, std::string_view page, std::string_view control);

// Shows the help page for command and data in the help window: the page of
// context id data ("help/<id>.html") for kHelpContext, the index page
// otherwise. Without the help pages it says "Cannot use the html help!"
// (titled "Error") and answers null; otherwise the help window.
QWidget* CallHtmlHelp(QWidget* owner, int command, int data);

// Context help for the current page and control (the registry strings
// "current_page" and page + "/current_control"). A help map that cannot be
// read opens the index page.
void ShowHelpFor(QWidget* owner);

// The context help of the window that was made last; the side bar's help
// link calls it.
void ShowContextHelp();

// Opens the manual through the desktop; when it cannot, says so in the
// editor's message box.
void OpenManual();

// The help window of the process; null until help was first shown.
QWidget* HelpWindow();

}  // namespace Frame
