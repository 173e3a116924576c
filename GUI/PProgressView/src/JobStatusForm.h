// The form of a job status page ("Run Backup", "Run Restore"): starts the
// current job, follows its run through the status and request files that
// the job runner writes in the job folder, and stops or pauses it through
// the action file.
//
// Its 500 ms update timer runs only while the page is on screen: it
// answers a request, shows a fresh status and counts the run's activity
// down, so that a runner gone without a last status ends as "Failed". Its
// 700 ms log timer runs while a run is followed, on screen or not, and adds
// the run's new lines of "cairnstow.log" to the log view; an "Error" row
// marks the run as failed. An idle editor is woken by neither.
// Main thread only.
#pragma once

#include "LogTail.h"
#include "LogViewModel.h"
#include "Object/MReference.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace JobStatus {

class MJobStatusPage;

class TJobStatus : public QWidget {
public:
    TJobStatus();
    ~TJobStatus() override;

    Core::MReference<MJobStatusPage> Page() const;

    QPushButton* runBackup;
    QPushButton* cancelBackup;
    QPushButton* pauseBackup;
    QGroupBox* status;
    QLabel* status_task;
    QLabel* status_file;
    QLabel* status_nfiles;
    QLabel* status_bytes_read;
    QLabel* status_bytes_written;  // a hidden row
    QLabel* status_files_per_sec;  // a hidden row
    QLabel* status_bytes_per_sec;
    QLabel* status_time_passed;
    QLabel* status_time_left;
    QProgressBar* status_prg;
    QLabel* run_job;
    QLabel* cancel_job;
    QLabel* pause_job;
    QGroupBox* log;
    QTreeView* logview;
    // The rows' pictures: "Status", "Warning", "Error".
    std::array<QIcon, 3> type_icons;
    LogViewModel* logRows;
    QTimer* update;
    QTimer* poll_log;

    void runBackupClick();
    void cancelBackupClick();
    void pauseBackupClick();
    void updateTimer();
    void poll_logTimer();
    void logviewClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

public:

    // Nonzero while a run is followed; counts down each tick.
    int activity = 0;
    bool paused = false;
    // An "Error" row was added since the run started.
    bool errorLogged = false;

private:
    std::string SideFile(const char* extension) const;
    bool WriteAction(const char* value);
    void AnswerRequest();
    void ShowStatus();
    void CountDown();
    void ShowFailure();
    void AddLogRows(const std::vector<std::string_view>& lines);

    Core::MReference<MJobStatusPage> page_;
    bool startingRun_ = false;
    uint32_t loadTick_;
    LogTail logTail_;
};

}  // namespace JobStatus
