/*
 * Binds the schedule form to the job chosen in the registry and, on a save, writes the job-runner
 * arguments into the jobs' rules. After Publish, Notify sends a job change to BindCurrentJob on
 * the main thread and a save to RefreshJobArguments on the calling thread; Detach ends the
 * observing before the form goes. The job observer and the form share one atomic flag for calendar
 * changes. A save ends with a scheduler pass, run on its own thread or, while the editor closes,
 * parked in a single holder.
 */
#include "MSchedulePage.h"

#include "Container/MListImplVector.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Object/ScopeLock.h"
#include "PreviewCalendar.h"
#include "QtText.h"
#include "ScheduleText.h"
#include "ScheduleView.h"
#include "Thread/MThread.h"
#include "kit/RunOnMainThread.h"

#include <mutex>

namespace Timetable {

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// The registry object name as a job node; empty when it holds none.
JobNodeRef JobNodeNamed(const char* name) {
    const Core::MReference<Core::IObjectRegistry> registry = Registry();
    if (!registry->Exists(name)) return JobNodeRef();
    return JobNodeRef(registry->Get(name));
}

// The pass a save made while the editor closes; run when the library goes.
class ClosingPass {
public:
    ~ClosingPass() { Run(); }
    // A later save replaces the pass already held, so several saves during closing leave one pass
    // to run.
    void Hold(Core::MReference<Core::MRunnable> pass) {
        std::lock_guard<std::mutex> hold(guard_);
        pass_ = pass;
    }
    Core::MReference<Core::MRunnable> Held() {
        std::lock_guard<std::mutex> hold(guard_);
        return pass_;
    }
    // The pass is swapped out under the lock and run outside it. It therefore runs once even when
    // RunClosingPass and the destructor both come here, and a pass that calls Hold or Held cannot
    // deadlock.
    void Run() {
        Core::MReference<Core::MRunnable> pass;
        {
            std::lock_guard<std::mutex> hold(guard_);
            std::swap(pass, pass_);
        }
        // No exception may leave here, because the destructor calls Run and a throwing destructor
        // ends the process.
        if (pass.IsValid()) Core::GuardedNoThrow(73920415, [&] { pass->Run(); });
    }

private:
    std::mutex guard_;
    Core::MReference<Core::MRunnable> pass_;
};

ClosingPass& TheClosingPass() {
    static ClosingPass pass;
    return pass;
}

}  // namespace

// Touches no widget, as it may run on any thread; changes that pile up before the form looks count
// as one.
void JobObserver::Update(NodeRef /*source*/) { MSchedulePage::CalendarChanged().store(true); }
void JobObserver::Remove(NodeRef /*source*/) { MSchedulePage::CalendarChanged().store(true); }

void InstallScheduler::Run() {
    Core::Guarded(20417786, [&] {
        // The list is looked up when the pass runs, not when the save made it: a held pass may run
        // much later, and ends at once if no list is registered by then.
        const JobNodeRef jobs = JobNodeNamed("backup/job_list");
        if (!jobs.IsValid()) return;
        for (int i = 0; i < jobs->GetChildCount(); ++i) TScheduleView::HasActiveSchedule(jobs->GetChild(i));
    });
}

Core::MReference<Core::MRunnable> HeldClosingPass() { return TheClosingPass().Held(); }
void RunClosingPass() { TheClosingPass().Run(); }

MSchedulePage::MSchedulePage(TScheduleView* form) : form_(form) {
    Core::Guarded(66170535, [&] {
        SetName(kPageName);
        Registry()->SetString("page_name", kPageName);
        Registry()->SetString(Core::MString(kPageName) + "/sidebars", "summary,help,tasks");
    });
}

// Only references are dropped here. The observers are taken off in Detach, which has to run first.
MSchedulePage::~MSchedulePage() {
    jobObserver_ = Core::MReference<JobObserver>();
    currentJob = JobNodeRef();
    scheduleRoot = JobNodeRef();
    settingsView = ViewRef();
    listView = ViewRef();
    viewHandler = Core::MReference<IViewHandler>();
}

RunDays& MSchedulePage::Days() {
    static RunDays days;
    return days;
}

std::atomic<bool>& MSchedulePage::CalendarChanged() {
    static std::atomic<bool> changed{false};
    return changed;
}

void MSchedulePage::Publish() {
    Core::Guarded(58014726, [&] {
        const Core::MReference<Core::IObjectRegistry> registry = Registry();
        registry->Set(kPageName, Core::MReference<Core::IObject>(GetReference()));
        // This can bring the current job at once, so viewHandler must be set before Publish: a
        // binding without it skips SetRoot.
        registry->AddObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
        observing_ = true;
    });
}

void MSchedulePage::Detach() {
    Core::Guarded(35260917, [&] {
        if (observing_) Registry()->RemoveObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
        observing_ = false;
        if (scheduleRoot.IsValid() && jobObserver_.IsValid()) scheduleRoot->RemoveObserver(ObserverRef(jobObserver_));
        if (viewHandler.IsValid()) {
            viewHandler->SetRoot(NodeRef());
            viewHandler->DoUpdate();
        }
    });
}

void MSchedulePage::Notify(Core::MString name) {
    Core::Guarded(47181290, [&] {
        if (name == "saving_jobs") {
            // Stays on the calling thread, so that the arguments are in the nodes before the
            // caller goes on to write the files.
            RefreshJobArguments();
        } else if (name == "backup/current_job") {
            // The counted reference keeps the page alive until the main thread has run the lambda.
            const Core::MReference<MSchedulePage> self(GetReference());
            Kit::RunOnMainThread([self] { self->BindCurrentJob(); }, false);
        }
    });
}

void MSchedulePage::Command(Core::MString name) {
    Core::Guarded(93187702, [&] {
        if (name != "save") return;
        Core::MReference<ICommandable> jobs(Registry()->Get("backup/jobs"));
        jobs->Command("save");
    });
}

Core::MReference<CommandList> MSchedulePage::GetCommands() {
    return Core::Guarded(28840657, [&] {
        Core::MReference<Core::IList<Core::MReference<MCommand>>> list(
            new Core::MListImplVector<Core::MReference<MCommand>>);
        const QPixmap glyph = form_.isNull() ? QPixmap() : form_->save_job->pixmap();
        list->Add(Core::MReference<MCommand>(new MCommand("save", "Save Changes", glyph)));
        return Core::MReference<CommandList>(list);
    });
}

void MSchedulePage::BindCurrentJob() {
    Core::Guarded(81370964, [&] {
        if (form_.isNull()) return;
        // Must come before scheduleRoot is overwritten, since the old root is needed to take the
        // observer off. Left on, edits to the previous job would go on marking the calendar as
        // changed.
        if (currentJob.IsValid() && jobObserver_.IsValid() && scheduleRoot.IsValid())
            scheduleRoot->RemoveObserver(ObserverRef(jobObserver_));
        currentJob = JobNodeNamed("backup/current_job");
        if (currentJob.IsValid()) {
            NodeRef schedule = currentJob->FindNode("Schedule", false);
            if (!schedule.IsValid()) schedule = currentJob->AddNode(Core::MPathString("Schedule"), "");
            scheduleRoot = JobNodeRef(schedule);
            if (!scheduleRoot->FindChild("001").IsValid()) scheduleRoot->AddNode(Core::MPathString("001"), "");
            if (viewHandler.IsValid()) viewHandler->SetRoot(scheduleRoot);
            refreshRequested = true;
            if (!jobObserver_.IsValid()) jobObserver_ = Core::MReference<JobObserver>(new JobObserver);
            jobObserver_->job = currentJob;
            scheduleRoot->AddObserver(ObserverRef(jobObserver_));
            // A newly bound job counts as a change, since the calendar was drawn for the previous
            // one.
            CalendarChanged().store(true);
        }
        form_->setWindowTitle(currentJob.IsValid() ? "Schedule,Backup Job: " + ToQt(currentJob->GetName())
                                                   : QString("Schedule,No Job Selected"));
    });
}

void MSchedulePage::RefreshJobArguments() {
    // Saves that arrive on different threads pass through here one after another.
    Core::ObjScopeLock pageLock(GetId32(), 17305528);
    // The lambda gets a weak pointer instead of the page, and tests it on the main thread, where
    // the form may be gone by then.
    const QPointer<TScheduleView> form = form_;
    Kit::RunOnMainThread(
        [form] {
            if (form.isNull()) return;
            form->pc->Redraw();
            MSchedulePage::Days().Forget();
        },
        false);
    const JobNodeRef jobs = JobNodeNamed("backup/job_list");
    for (int i = 0; jobs.IsValid() && i < jobs->GetChildCount(); ++i) {
        const JobNodeRef job(jobs->GetChild(i));
        if (!job.IsValid()) continue;
        const NodeRef schedule = job->FindNode("Schedule", false);
        if (!schedule.IsValid()) continue;
        Core::ObjScopeLock jobLock(job->GetId32(), 64028311);
        for (int k = 0; k < schedule->GetChildCount(); ++k) {
            const NodeRef rule = schedule->GetChild(k);
            if (!rule.IsValid()) continue;
            const std::string id(rule->GetName().view());
            const NodeRef args = job->FindNode(("Schedule/" + id + "/Args").c_str(), false);
            // A rule without an "Args" node is left as it is; none is made for it.
            if (!args.IsValid()) continue;
            // Rebuilt on each save, so a renamed job gets its new name here: job "Offsite" with
            // rule "002" gives an argument that splits into "Offsite.xml" and "-r002".
            args->SetValue(JobRunArguments(job->GetName().view(), id).c_str());
            args->Update(NodeRef());
        }
    }
    const Core::MReference<Core::MRunnable> pass(new InstallScheduler);
    // While the editor closes no thread is started, since it could still be running when the
    // library's code is unloaded; otherwise the save doesn't wait for the pass.
    if (Registry()->GetString("closing") == "1") {
        TheClosingPass().Hold(pass);
    } else {
        Core::MReference<Core::MThread> thread(new Core::MThread);
        thread->Run(Core::MReference<Core::IRunnable>(pass));
    }
}

}  // namespace Timetable
