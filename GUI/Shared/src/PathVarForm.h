// The path-variable picker: a modal list of the variables a path may hold
// (the lines of "%CW_VAR_LIST%"), answering the chosen one's name between two
// "%", or "" when cancelled or closed. The dialog is built once and keeps the
// item selected last. Without a display it answers "" (logged). It is shown
// through SelectPathVar (Uitools.h).
#pragma once

#include "String/MString.h"
#include "kit/NameValueText.h"
#include "kit/RichLabel.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <vector>

class TPathVar : public QDialog {
public:
    TPathVar();

    QListWidget* list;
    QLabel* Image1;
    Kit::RichLabel* HTMLCredit1;
    QFrame* Bevel1;
    QPushButton* cancel;
    QPushButton* ok;

    void okClick();
    void cancelClick();

    // The answer of the running pick ("" until OK).
    Core::MString chosenVar;

private:
    std::vector<Kit::NameValue> varList_;
};

namespace UiCommon {

// The picker, once it was shown (for tests); null before.
TPathVar* PathVarDialog();

}  // namespace UiCommon
