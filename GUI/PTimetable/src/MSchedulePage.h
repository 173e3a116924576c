// The page object of the schedule form: the page's face towards the editor.
//
// It files itself as "backup/schedule" once the form has built its views and
// hears the registry from then on: "backup/current_job" binds the form to that
// job's "Schedule" node (made, with its rule "001", when missing), and the
// jobs page's "saving_jobs", just before the job files are written, writes
// the job-runner argument of every rule of every job. It offers the command
// "save", which the jobs page carries out.
//
// Notices may come on any thread: what they change on the form and its views
// is done on the main thread. The page holds its form weakly, so a notice
// after the form is gone changes nothing.
#pragma once

#include "IView.h"
#include "IViewHandler.h"
#include "JobNode.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "PageCommands.h"
#include "RunDays.h"
#include "Thread/MRunnable.h"

#include <QPointer>

#include <atomic>

namespace Timetable {

class TScheduleView;

// The page path, the registry name of the page object.
inline constexpr char kPageName[] = "backup/schedule";

// Hears every change below a job's "Schedule" node and asks the form to
// repaint its calendar. Any thread.
class JobObserver : public IDomainObserver {
public:
    void Update(NodeRef source) override;
    void Remove(NodeRef source) override;

    JobNodeRef job;
};

// The pass after a save that looks which jobs have an active schedule. It
// reads and keeps nothing else.
class InstallScheduler : public Core::MRunnable {
public:
    void Run() override;
};

class MSchedulePage : public Core::IRegistryObserver, public ICommandable {
public:
    // Publishes "page_name" and the side bars of the page.
    explicit MSchedulePage(TScheduleView* form);
    ~MSchedulePage() override;

    void Notify(Core::MString name) override;
    // "save": the jobs page ("backup/jobs") saves; other words do nothing.
    void Command(Core::MString name) override;
    // One command, "save".
    Core::MReference<CommandList> GetCommands() override;

    // Files the page as "backup/schedule" and observes the registry (which
    // tells it the current job at once, when there is one).
    void Publish();
    // The form is going: the page stops observing the registry and the job.
    void Detach();

    // The calendar's run days.
    static RunDays& Days();
    // Set by the observers of the job when a rule changed; read and cleared
    // by the form.
    static std::atomic<bool>& CalendarChanged();

    // The page's state, which the form reads and writes on the main thread.
    bool setupPending = true;
    std::atomic<bool> refreshRequested{false};
    Core::MReference<IViewHandler> viewHandler;
    ViewRef listView;
    ViewRef settingsView;
    JobNodeRef scheduleRoot;
    JobNodeRef currentJob;

private:
    void BindCurrentJob();
    void RefreshJobArguments();

    QPointer<TScheduleView> form_;
    Core::MReference<JobObserver> jobObserver_;
    bool observing_ = false;
};

// The installation pass held back by a save while the editor closes; it runs
// when the plug-in is unloaded, or when RunClosingPass is called.
Core::MReference<Core::MRunnable> HeldClosingPass();
void RunClosingPass();

}  // namespace Timetable
