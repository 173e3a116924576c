// The welcome page: a small window above the others with a greeting, a
// short text, "Don't show this again" and the buttons "Create New Job",
// "Backup Demo" and "Close". The main window's start-up shows it once,
// unless the setting "config/gui/show_welcome" is exactly "0", which the page
// writes when the box is ticked as it closes.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class TWelcome : public QWidget {
public:
    explicit TWelcome(QWidget* owner);

    QWidget* Panel1;
    QLabel* Image1;
    QLabel* Label2;
    QLabel* HTMLCredit1;
    QLabel* Label1;
    QCheckBox* dont_show_again;
    QWidget* Panel5;
    QPushButton* new_job;
    QPushButton* backup_demo;
    QPushButton* close_button;

    void closeClick();
    // Closes as closeClick does, then asks the jobs page ("backup/jobs") for
    // a new job.
    void new_jobClick();
    // The demo's help page (context 5001); the page stays open.
    void backup_demoClick();
};

// Shows the welcome page unless "config/gui/show_welcome" is "0" or the page
// was made already; owner keeps it.
void ShowWelcomePage(QWidget* owner);
// The welcome page; null until ShowWelcomePage made it.
TWelcome* Welcome();
