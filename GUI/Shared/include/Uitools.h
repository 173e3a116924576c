// The small services every page of the editor and its main window use: page
// requests, whether a page is the one on screen, the editor's message box and
// wait box, a folder dialog, the path-variable picker and the flag that the
// main window is up.
//
// The boxes are windows: every call that shows or removes one runs on the main
// thread (from another thread it is carried there and the caller waits).
// Without a display (the offscreen or minimal platform, as in job runs and
// tests) no box waits for an answer: an information answers 1 and a question
// -1, and both are logged.
#pragma once

#include "String/MString.h"

class QWidget;

namespace UiCommon {

// Asks the main window for the page pagePath: sets "goto_page" to the tick
// count in decimal digits, "|" and pagePath. Any thread.
void GotoPage(const Core::MString& pagePath);

// Whether form is on screen as the page shown: its window is visible and every
// tab widget above it shows the tab that holds it. False for a null form and
// for one that lies in no tab widget.
bool PageIsVisible(const QWidget* form);

// Asks question in the modal box with "OK" and "Cancel" (whether or not it
// holds a "?"), titled caption, or the editor's own title when caption is
// empty; true for "OK" or Enter.
bool Confirm(const Core::MString& question, const Core::MString& caption = Core::MString());

// Shows text (which may hold the label's HTML) in the editor's message box.
// A text holding "?" anywhere asks: the box waits, modal, with "OK" (1, also
// Enter) and "Cancel" (-1, also Escape). Any other text is shown without
// waiting and gives 1; its "OK" or Enter hides it, and the next message
// replaces it. A message that comes while a question waits gets a box of its
// own; the waiting one stays until its caller has the answer.
int cwShowMessage(const Core::MString& text);

// Shows the wait box with text (creating it, or changing the text of the one
// shown) and lets it paint before returning.
void cwShowProgress(const Core::MString& text);
// Removes the wait box; nothing without one.
void cwHideProgress();
// Does nothing: the wait box shows no progress.
void cwSetProgress(int percent);

// The folder a person picks in the folder dialog under title; "" when the
// dialog is cancelled or cannot be shown.
Core::MString BrowseForFolder(const Core::MString& title);

// Shows the path-variable picker (the variables a path may hold, the lines of
// "%CW_VAR_LIST%") captioned caption, modal, with its top-left corner at left,
// top (width is not used); answers the chosen variable's name between two "%",
// or "" when cancelled, closed or without a display (logged).
Core::MString SelectPathVar(const Core::MString& caption, int left, int top, int width);

// The main window is up; never undone.
void SetAppVisible();
// 1 after SetAppVisible, 0 before.
int GetAppVisible();

}  // namespace UiCommon
