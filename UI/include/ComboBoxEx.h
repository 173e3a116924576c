// The combo box whose setting adapter matches captions without regard to
// case and keeps its choice when a value matches none (see MSettingControl.h).
// It is a class of its own so that controls can be bound by class.
#pragma once

#include <QComboBox>

class ComboBoxEx : public QComboBox {
public:
    using QComboBox::QComboBox;
};
