// The application object of the main program: Qt's, with the program's own
// handling of failures that escape an event handler.
#pragma once

#include <QApplication>

namespace MainProgram {

// In job mode Qt's notices (its platform's warnings, such as one of a
// missing XDG_RUNTIME_DIR) are no concern of the person who watches a job
// run: from now on only Qt's critical and fatal messages reach standard
// error.
void KeepQtNoticesOffTheTerminal();

class MainApplication : public QApplication {
public:
    MainApplication(int& argc, char** argv);

    // Delivers the event; a failure that escapes its handler is written to
    // "errors.log" with the code 22663305 (also on standard error), handed
    // to the error dialog, and the loop goes on, as it does for a failure
    // that escapes the loop itself.
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace MainProgram
