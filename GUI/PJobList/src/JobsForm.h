// The form of the page "Backup Jobs": the list of the job folder's jobs, the
// "No Jobs Created" note over an empty list and the job popup menu.
//
// Its 100 ms update timer loads the job folder at its first tick, shown or
// not, and from then on brings the list up to date while the page is on
// screen; every 2 s, while shown, the folder is looked at for new and changed
// job files. Closing the form saves the jobs. Main thread only.
//
// Two aids for developers: with "config/gui/debug" at "1" when the page
// starts, the "Job View" window shows the current job's tree (every 500 ms);
// the hidden button "StressTest" starts the stress test, which the form ends
// when it goes.
#pragma once

#include "Object/MReference.h"
#include "Thread/MRunnable.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <vector>

namespace Kit {
class SortController;
}

namespace JobList {

class MJobsPage;
class StopMarker;
class TJobView;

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
    QTimer* dump_job;
    QTimer* change_job;  // 25 ms after a selection change: publishes the current job
    QAction* Delete1;

    void updateTimer();
    void poll_jobsTimer();
    void dump_jobTimer();
    void change_jobTimer();
    // Every change of a row; a change of selection or focus starts
    // change_job. A name edit has ended: "editing_job" is "0" again.
    void lviewChange(bool stateChange);
    // An edit box opens on a row: "editing_job" is "1" until the next change.
    void lviewEditing();
    void Button1Click();
    // The desktop launcher of the current job.
    void AddDesktopShortcut1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Whether the page is the one on screen. Tabs turn, and windows show and
    // hide, only with a show or hide event of the form: the answer is asked
    // once after each and kept until the next.
    bool Shown();
    void BuildPopup();
    void SelectStatusJob();
    void EditNewJob();
    void EditRow(QTreeWidgetItem* row);

    Core::MReference<MJobsPage> page_;
    Kit::SortController* sorting_;  // owned by lview
    StopMarker* stopMarker_;        // owned by the form
    QKeySequence savedDeleteShortCut_;  // Delete1's keys while a name is edited
    // Whether "editing_job" may be other than "0": until this form's first
    // change sets it, and from each edit's start to the next change.
    bool editingMayBeOn_ = true;
    bool shown_ = false;
    bool shownKnown_ = false;
    TJobView* jobView_ = nullptr;   // owned by the form, made at the first look with the switch on
    std::vector<Core::MReference<Core::MRunnable>> stressRuns_;
};

}  // namespace JobList
