// Errors that reach the main program, shown to the person when the setting
// "config/showdebugerrors" asks for it: the error dialog, from which the
// person goes on, ends the program or writes an error report.
//
// Every error that escapes an event handler arrives at ShowError (the
// application's event delivery hands it on), as do the errors of the
// start-up. By default nothing is shown: the errors are in "errors.log"
// already, where they were raised.
#pragma once

#include "kit/RichLabel.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>
#include <string_view>

namespace MainProgram {

class TError : public QDialog {
public:
    TError();

    QPlainTextEdit* msg;
    QLabel* Image1;
    Kit::RichLabel* HTMLCredit1;
    QFrame* Bevel1;
    QFrame* Bevel2;
    QPushButton* ignore_continue;
    QPushButton* exit_cw;
    QPushButton* report;

    // Closes the dialog.
    void ignore_continueClick();
    // Closes the dialog and tells the application to end its loop.
    void exit_cwClick();
    // Writes the report of the message shown and opens it; the dialog stays.
    // A report that cannot be written is logged.
    void reportClick();
};

// Whether a setting text of "config/showdebugerrors" lets message be shown:
// the setting read as a decimal number (0 when it is none) is not 0, and the
// message does not hold the one known harmless error text.
bool ErrorMayBeShown(std::string_view setting, std::string_view message);

// ErrorMayBeShown with the setting as the process first read it (once: a
// later change counts from the next start).
bool ShouldShowError(const std::string& message);

// Shows message in the error dialog when ShouldShowError allows, after the
// application event "Cairnstow Error: <message>"; returns once the dialog is
// closed; called on another thread, it hands the error to the main thread and
// returns at once. The one dialog is made on first use and reused. Without a display nobody can answer: the dialog is shown, takes
// "Ignore and Continue" at once, and that is logged. An error that comes while
// the dialog is open is only logged.
void ShowError(const std::string& message);

// For a catch (...) handler of the main program: logs the failure
// (LogMainFailure) and shows it; a failure while showing it is logged too.
void ShowCaughtFailure();

// The dialog once an error was shown, else null.
TError* ErrorForm();

}  // namespace MainProgram
