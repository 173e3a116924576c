// The password prompt of restores, and the one object through which the job
// engine, the archive and the restore page share the password of a backup.
//
// RestorePwd is filed as "restore_pwd" and "restore_pwd2" (the same object)
// as soon as the object registry exists. Its keys (exact, case-sensitive):
//   GetValue "old"       the password held ("" when none); never asks
//   GetValue "new"       always asks; the answer becomes the password
//   GetValue other       asks only while no password is held
//   SetValue "password"  holds the value; "reset" empties it
//   SetValue "resume"    the process ends: every waiting and later prompt
//                        answers "", so no worker keeps the exit waiting
// Any thread may call it; the prompt always shows on the main thread and the
// caller waits for it. Without a display the prompt answers "" (logged). The
// password is never logged.
#pragma once

#include "Object/IObject.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "kit/RichLabel.h"

class TPwdDlg : public QDialog {
public:
    TPwdDlg();

    QLineEdit* pwd;
    QLabel* Label1;
    QFrame* Bevel1;
    Kit::RichLabel* HTMLCredit1;
    QLabel* Image2;
    QPushButton* cancel;
    QPushButton* ok;

    void okClick();
    void cancelClick();

protected:
    // The window's close button keeps what was typed.
    void reject() override { accept(); }
};

class RestorePwd : public Core::IObject {
public:
    Core::MString GetValue(const Core::MString& key) override;
    void SetValue(const Core::MString& key, const Core::MString& value) override;
};
