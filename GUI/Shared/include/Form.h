// What a plug-in of the interface "Forms::TForm" hands out: a form, a window
// of the program that the host keeps until the application ends. Create gives
// a Forms::TForm*; the host takes it over (deleting it after the message loop
// has ended) and runs the application's message loop. A QApplication must
// exist before the form is made, as the form starts its timers at once.
#pragma once

#include <QWidget>

namespace Forms {

class TForm : public QWidget {
public:
    explicit TForm(QWidget* owner = nullptr) : QWidget(owner) {}
    ~TForm() override = default;
};

}  // namespace Forms
