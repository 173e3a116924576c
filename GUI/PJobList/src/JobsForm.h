// The form of the page "Backup Jobs": the list of the job folder's jobs, the
// "No Jobs Created" note over an empty list and the job popup menu.
//
// Its 100 ms update timer loads the job folder at its first tick, shown or
// not, and from then on brings the list up to date while the page is on
// screen; every 2 s, while shown, the folder is looked at for new and changed
// job files. Closing the form saves the jobs. Main thread only.
#pragma once

#include "Object/MReference.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

namespace Kit {
class SortController;
}

namespace JobList {

class MJobsPage;

class TJobs : public QWidget {
public:
    TJobs();
    // Sets "closing" to "1" and saves the jobs.
    ~TJobs() override;

    Core::MReference<MJobsPage> Page() const;

    QTreeWidget* lview;
    QLabel* no_jobs;
    QPushButton* Button1;  // the hidden "StressTest"
    // The glyphs of the page commands.
    QLabel* new_job;
    QLabel* del_job;
    QLabel* run_job;
    QLabel* save_job;
    QMenu* job_popup;
    QTimer* update;
    QTimer* poll_jobs;

    void updateTimer();
    void poll_jobsTimer();
    // The desktop launcher of the current job.
    void AddDesktopShortcut1Click();

private:
    void BuildPopup();
    void SelectStatusJob();
    void EditNewJob();

    Core::MReference<MJobsPage> page_;
    Kit::SortController* sorting_;  // owned by lview
};

}  // namespace JobList
