// The editor's message box: a message beside an icon, with "OK", or, when it
// asks, "OK" and "Cancel" on the panel opt. Its size, places and names are
// fixed; see Uitools.h for when it asks and what it answers.
#pragma once

#include "kit/RichLabel.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

class TCWMessage : public QDialog {
public:
    TCWMessage();

    // Shows text in msg; with asks the question buttons replace "OK".
    void SetMessage(const QString& text, bool asks);
    bool Asks() const { return asks_; }

    // Modal results of a question.
    static constexpr int kYes = 1;
    static constexpr int kNo = -1;

    QLabel* Image1;
    Kit::RichLabel* msg;
    QPushButton* ok;
    QWidget* opt;
    QPushButton* yes;
    QPushButton* no;

    void okClick();
    void yesClick();
    void noClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The window's own close: no for a question, a plain hide otherwise.
    void reject() override;

private:
    void FitToText();

    bool asks_ = false;
};
