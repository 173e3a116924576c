/*
 * Asks a yes-or-no question in a fixed-size modal dialog and gives the answer as a bool.
 * AskToDeleteUserData builds the dialog on the stack and runs it; the button handlers end it
 * through done, whose code exec returns. Every way out except the Yes button counts as No.
 */
#include "CleanDialog.h"

#include "DialogLook.h"

#include "Object/Exception.h"
#include "kit/ObjectNames.h"
#include "kit/RunOnMainThread.h"

#include <QStyle>

namespace MainProgram {

namespace {

constexpr int kNoDisplayAnswer = 52164093;
constexpr char kQuestion[] =
    "<B>Would you like delete all user data files?<br></B>User data files include backup jobs, log files and "
    "settings. If you are reinstalling Cairnstow or upgrading to a new version it is recommended that you keep the "
    "user files.";

// The geometry is in pixels relative to parent, which also owns the button.
QPushButton* Button(const char* name, const char* caption, QWidget* parent, QRect place) {
    auto* button = Kit::MakeNamed<QPushButton>(name, QString::fromLatin1(caption), parent);
    button->setGeometry(place);
    return button;
}

}  // namespace

TClean::TClean() {
    setObjectName("Clean");
    SetDialogLook(this, "Delete User Data", 403, 120);
    Image1 = Kit::MakeNamed<QLabel>("Image1", this);
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    HTMLCredit1 = Kit::MakeNamed<Kit::RichLabel>("HTMLCredit1", this);
    HTMLCredit1->setGeometry(56, 8, 340, 65);
    HTMLCredit1->setText(QString::fromLatin1(kQuestion));
    Bevel2 = Kit::MakeNamed<QFrame>("Bevel2", this);
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShadow(QFrame::Sunken);
    Bevel2->setGeometry(8, 80, 387, 2);
    yes = Button("yes", "Yes", this, QRect(124, 88, 75, 25));
    no = Button("no", "No", this, QRect(204, 88, 75, 25));
    // Pressing Enter at once picks No, so the data is not deleted by accident.
    no->setDefault(true);
    connect(yes, &QPushButton::clicked, this, &TClean::yesClick);
    connect(no, &QPushButton::clicked, this, &TClean::noClick);
}

void TClean::yesClick() { done(kYes); }
void TClean::noClick() { done(kNo); }
// Escape and closing the window arrive here; the base version would end with 0, which is neither
// kYes nor kNo.
void TClean::reject() { noClick(); }

bool AskToDeleteUserData() {
    if (!Kit::HasDisplay()) {
        Core::LogError(kNoDisplayAnswer, "No display to ask whether to delete the user data: the answer is No");
        return false;
    }
    TClean Clean;
    CentreOnScreen(&Clean);
    return Clean.exec() == TClean::kYes;
}

}  // namespace MainProgram
