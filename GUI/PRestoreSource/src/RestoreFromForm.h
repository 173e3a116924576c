// The form of the page "Restore From", the first step of a restore: the
// person names a backup (typed into the edit, picked in the file dialog, or
// given on the program's command line), and the page turns it into the
// restore job "_restore", publishes that job as "restore/current_job" on its
// next tick and asks the main window for the page "restore/files".
//
// The opening checks that a backup of this system lies there (the marker file
// of its reserved folder), takes a password the archive asked for into the
// job, and reads the archive's catalogue under the wait box, before the files
// page lists it. A second opening reuses the job, so what the other restore
// pages set in it stays.
//
// Everything here runs on the main thread.
#pragma once

#include "Object/MReference.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QFileDialog;

namespace RestoreSource {

class MRestoreFromPage;

// The dialog in which a backup is picked, at name: archives, their index
// files and job files; every column of its detail view wide enough for its
// texts.
std::unique_ptr<QFileDialog> BackupFileDialog(QWidget* parent, const QString& name);

class TRestoreFrom : public QWidget {
public:
    TRestoreFrom();
    ~TRestoreFrom() override;

    Core::MReference<MRestoreFromPage> Page() const;

    QGroupBox* Target;
    QWidget* PTarget;
    QWidget* PLocation;
    QLineEdit* File;
    QPushButton* browse_file;
    QWidget* Icons;
    QLabel* PageIcon;
    QTimer* update;

    // The file dialog's name: the name an opening from the edit or the
    // command line takes, and afterwards the last backup as a plain path.
    QString odlgFileName;
    // Shows the file dialog at odlgFileName; the chosen name, "" when
    // cancelled. Tests put their own in place.
    std::function<QString()> openDialog;
    // The program's arguments after its name; the backup they name is opened
    // once, when the main window is up.
    QStringList commandLine;

    void updateTimer();
    // Opens a backup: the one in odlgFileName when fromEdit, else the one the
    // person picks in the dialog.
    void browse_fileClick(bool fromEdit);
    // Enter in the edit: opens the file typed, or says it cannot.
    void FileKeyPress();

private:
    void OpenBackup();
    void FileEnter();
    void FileExit();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Starts the update timer, which stands still while the page is out of
    // sight with nothing left to publish or open.
    void showEvent(QShowEvent* event) override;
    // Leaving the page (its "Continue" link, another tab) takes a path typed
    // but not yet opened, as Enter does: the next page would have no backup.
    void hideEvent(QHideEvent* event) override;

    Core::MReference<MRestoreFromPage> page_;
    bool commandLineOpened_ = false;  // the command line was looked at
    QString takenText_;               // the edit's text when it was last opened or refused
};

}  // namespace RestoreSource
