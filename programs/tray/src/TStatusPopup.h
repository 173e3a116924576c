// The tray's window and its work: the popup at the bottom right of the
// screen that shows the followed job (name, current task, progress), the
// icon in the notification area with its menu, and the polling of the job
// folder's status and request files every 500 ms.
//
// States: idle (countdown 0, popup hidden, "No Job Running"); following a
// job (countdown 6000 ticks, refreshed by each status file; the popup shows
// unless the user dismissed it); job ended (countdown 5 after "Done" or
// "Failed": shown, then faded out and reset 2.5 s later). A poll that finds
// no status file, as between two writes of the engine or while it pauses,
// changes nothing: only the job's own end, its engine's end without one (the
// job lock is free: "Failed"), or 50 minutes without a status end the
// following. The tray stays silent while the main program's window is open
// (its lock is held), since the status page there does the same work.
//
// Everything runs on the GUI thread in timer events; while a request's
// message box is open the polling stops, so no second box opens.
#pragma once

#include "StartupLoader.h"
#include "TrayFolders.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>

class TStatusPopup : public QWidget {
    Q_OBJECT
public:
    // Answers a request: true for OK, false for Cancel. The default asks the
    // user in a message box.
    using AskUser = std::function<bool(const QString& title, const QString& text)>;

    // Countdowns in poll ticks of 500 ms.
    static constexpr int kFollowTicks = 6000;
    static constexpr int kEndedTicks = 5;

    TStatusPopup(Tray::Folders folders, QStringList arguments, QWidget* parent = nullptr);

    // Starts the polling and the tray icon's timers.
    void Start();
    void SetAskUser(AskUser ask) { askUser_ = std::move(ask); }

    QString JobName() const { return job_name->text(); }
    QString CurrentTask() const { return cur_task->text(); }
    int Progress() const { return progress->value(); }
    int Countdown() const { return countdown_; }
    int Alpha() const { return alpha_; }
    bool Dismissed() const { return dismissed_; }
    QMenu* Menu() { return PopupMenu1; }
    // The job folder in use (worked out once it can be).
    const std::string& JobFolder();

public slots:
    void PollJobs();
    void FadeTick();
    void InitTick();
    // Fades the popup in (it stays where the screen's work area ends).
    void ShowPopup();
    // Fades it out; the dismissed flag then tells whether a job was followed.
    void Minimise();
    // The commands of the popup and the menu.
    void OpenMain();
    void CancelJob();
    void KillJobs();
    void SchedulerOff();
    void SchedulerOn();
    // Enables and shows the scheduler items as the user and the scheduler's
    // state allow.
    void PrepareMenu();
    // Ends the program as the menu's Exit does (also on SIGTERM).
    void Exit();

private:
    void TrayActivated(QSystemTrayIcon::ActivationReason reason);
    void SetAlpha(int alpha);
    void Reset();
    // The first status or request file of the job folder; empty when it
    // holds none.
    std::string TakeJobFile();
    void ReadStatus(const std::string& name);
    // A followed run whose engine is gone (the job lock is free) without its
    // last status, as a killed one, has failed: it is shown so at once, not
    // for the rest of the countdown.
    void EndRunWithoutEngine();
    void AnswerRequest(const std::string& name);
    void InstallOnce();

    Tray::Folders folders_;
    QStringList arguments_;
    std::string jobFolder_;
    std::string lastJob_;
    int countdown_ = 0;
    bool dismissed_ = false;
    bool install_ = true;
    int alpha_ = 0;
    int fadeStep_ = 0;
    AskUser askUser_;
    Tray::StartupLoader startup_;

    QLabel* job_name;
    QLabel* cur_task;
    QToolButton* gui;
    QToolButton* close;
    QProgressBar* progress;
    QLabel* cancel;
    QTimer* fade;
    QTimer* poll_jobs;
    QTimer* init;
    QSystemTrayIcon* tray_icon;
    QMenu* PopupMenu1;
    QAction* OpenCairnstow1;
    QAction* KillBackupProcess1;
    QAction* HaltScheduler1;
    QAction* EnableScheduler1;
    QAction* RemoveTraybarIcon1;
};
