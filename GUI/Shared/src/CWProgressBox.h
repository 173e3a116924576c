// The editor's wait box: a frameless box with a one-pixel black frame, an
// icon and a message, shown while a long operation runs. No buttons.
#pragma once

#include "kit/RichLabel.h"

#include <QLabel>
#include <QWidget>

class TCWProgress : public QWidget {
public:
    TCWProgress();

    QWidget* Panel1;
    QLabel* Image1;
    Kit::RichLabel* msg;
};
