// A line edit with an input mask, as the time-of-day field "99:99:99". Its
// text is what the person sees, with a blank for every place not filled in
// ("  :  :  " for an empty time), so that a value keeps its places.
#pragma once

#include <QLineEdit>

class MaskEdit : public QLineEdit {
public:
    // mask in Qt's form without the blank character, which is always "_".
    MaskEdit(const QString& mask, QWidget* parent = nullptr) : QLineEdit(parent) {
        setInputMask(mask + QStringLiteral(";_"));
    }
    QString ShownText() const { return displayText().replace(QLatin1Char('_'), QLatin1Char(' ')); }
};
