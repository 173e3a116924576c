// The question before an uninstall: shall the user data go too?
#pragma once

#include "kit/RichLabel.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace MainProgram {

class TClean : public QDialog {
public:
    TClean();

    // Modal results of the buttons; closing the window answers no.
    static constexpr int kYes = 1;
    static constexpr int kNo = -1;

    QLabel* Image1;
    Kit::RichLabel* HTMLCredit1;
    QFrame* Bevel2;
    QPushButton* yes;
    QPushButton* no;

    void yesClick();
    void noClick();

protected:
    void reject() override;
};

// Asks the person whether the user data shall be deleted; true for "Yes".
// Without a display nobody can answer: the answer is "No", and that is logged.
bool AskToDeleteUserData();

}  // namespace MainProgram
