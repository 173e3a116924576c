/*
 * Sorts registry notices by name and passes on what they mean for one side bar: a focused control
 * changes the help text, the page object brings the task rows, and the current job goes to the
 * summary. Attach starts this and Detach ends it, with observing_ telling Notify whether a notice
 * still counts. Notify holds the side page's lock while it handles a name, and the Take methods
 * rely on that for the handles they store. Controls are changed in lambdas that hold the side bar
 * weakly.
 */
#include "MSidePage.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "kit/RunOnMainThread.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "QtText.h"
#include "RegistryText.h"
#include "RichText.h"
#include "sidebar/SideBarForm.h"

namespace {

namespace Names = Core::RegistryNames;

Core::MReference<Core::IObjectRegistry> Registry() { return Core::GetObjectRegistry(); }

bool IsDebug() {
    return RegistryText(Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kGuiDebug) ==
           Core::MString(Names::kOn);
}

}  // namespace

// The debug setting is read here once, so a later change doesn't reach this side page. For the
// page "backup/files" the job name becomes "backup/current_job".
MSidePage::MSidePage(const Core::MString& page, TSideBar* sideBar)
    : debug_(IsDebug()),
      page_(page),
      controlName_(page + Names::kCurrentControlSuffix),
      jobName_(PagePart(page) + "/current_job"),
      sideBar_(sideBar) {}

MSidePage::~MSidePage() = default;

// The registry's lock is never taken while the side page's own is held by
// these two, so a delivery on another thread (registry, then side page)
// cannot meet them the other way round.
void MSidePage::Attach() {
    Core::Guarded(62617304, [&] {
        // Pos counts from 1 and gives 0 for no match, so "log" may stand anywhere in the page's
        // name. The side bar's panels must exist by now, as the details object takes its controls
        // from them.
        if (page_ == Core::MString(Names::kBackupFiles) || page_.Pos("log") > 0) {
            details_ = Core::MReference<MObjectDetails>(
                new MObjectDetails(page_, sideBar_->Details, sideBar_->t_details));
            details_->Attach();
        }
        // Set before AddObserver, which tells the names already registered at once: Notify would
        // drop them while this is false.
        observing_ = true;
        Registry()->AddObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
        ShowHelp(page_);
    });
}

void MSidePage::Detach() {
    Core::Guarded(19924068, [&] {
        Core::MReference<MJobSummary> summary;
        bool wasObserving = false;
        {
            // The state is taken and observing_ cleared under the lock, and the calls out follow
            // once it is released. A notice that comes in between finds observing_ false and
            // returns; a second Detach doesn't remove the observer again.
            Core::ObjScopeLock hold(GetId32(), 19924069);
            summary = summary_;
            wasObserving = observing_;
            observing_ = false;
        }
        if (details_.IsValid()) details_->Detach();
        // An empty job makes the summary leave the job it observes.
        if (summary.IsValid()) summary->SetJob(JobNodeRef());
        if (wasObserving) Registry()->RemoveObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
    });
}

// A failure is logged here: it must not end the registry's delivery.
void MSidePage::Notify(Core::MString name) {
    Core::GuardedNoThrow(83529170, [&] {
        // Other names are turned away before the lock is taken, which keeps the many unrelated
        // notices cheap.
        if (!(name == controlName_) && !(name == page_) && !(name == jobName_)) return;
        Core::ObjScopeLock hold(GetId32(), 83529171);
        if (!observing_) return;
        if (name == controlName_) {
            const Core::MString control = RegistryText(name);
            // The help is fetched again only when the control's name differs from the last one.
            // ShowHelp swallows a failed lookup, so that control is remembered too and isn't
            // looked up again until another has had the focus.
            if (!(control == lastControl_)) {
                ShowHelp(page_ + "/" + control);
                lastControl_ = control;
            }
        }
        if (name == page_) TakeCommandable();
        if (name == jobName_) TakeCurrentJob();
    });
}

void MSidePage::TakeCommandable() {
    const Core::MReference<Core::IObject> object = RegistryObject(page_);
    // With no object, or one that takes no commands, the handle and the rows built earlier stay.
    if (!object.IsValid() || dynamic_cast<ICommandable*>(object.GetObject()) == nullptr) return;
    commandable_ = Core::MReference<ICommandable>(object);
    // The lambda holds its own handle, which keeps the page's object alive until its commands have
    // been read, even if commandable_ changes meanwhile.
    const Core::MReference<ICommandable> commandable = commandable_;
    const QPointer<TSideBar> sideBar = sideBar_;
    // The page's commands are asked for on the main thread, where pages answer.
    Kit::RunOnMainThread(
        [sideBar, commandable] {
            if (sideBar.isNull()) return;
            sideBar->BuildTaskRows(commandable->GetCommands());
        },
        false);
}

void MSidePage::TakeCurrentJob() {
    const Core::MReference<Core::IObject> object = RegistryObject(jobName_);
    // A missing object or one that isn't a job gives an empty handle, which sets the summary to
    // "N/A".
    const JobNodeRef job = object.IsValid() && dynamic_cast<JobNode*>(object.GetObject()) != nullptr
                               ? JobNodeRef(object)
                               : JobNodeRef();
    const QPointer<TSideBar> sideBar = sideBar_;
    // Made at the first job notice and kept for later ones, which just change its job.
    if (!summary_.IsValid()) {
        if (sideBar.isNull()) return;
        summary_ = Core::MReference<MJobSummary>(new MJobSummary(sideBar->Summary, sideBar->t_summary));
    }
    if (job.IsValid()) {
        // Locks nest here in the order side page, job, summary mutex. The job's lock spans both
        // the observing and the first reading of its values.
        Core::ObjScopeLock jobHold(job->GetId32(), 58127730);
        summary_->SetJob(job);
    } else {
        summary_->SetJob(job);
    }
}

void MSidePage::RunCommand(const Core::MString& word) {
    Core::Guarded(29386417, [&] {
        Core::MReference<ICommandable> commandable;
        {
            Core::ObjScopeLock hold(GetId32(), 29386418);
            // The handle is copied under the lock and the command run without it, so a long
            // command doesn't hold up notices on other threads.
            commandable = commandable_;
        }
        if (commandable.IsValid()) commandable->Command(word);
    });
}

Core::MString MSidePage::HelpText(const Core::MString& key, bool debug) {
    return Core::Guarded(47702215, [&] {
        const Core::MReference<Core::IFileSystem> item =
            Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(Core::MString("help://") + key));
        Core::MString text;
        // Escaping comes first, or the inserted "<br>" would be escaped as well: "backup/files"
        // shows as two lines.
        if (debug)
            text += Core::MString("<FONT color=\"#ff0000\">") + EscapeRichText(key).Replace("/", "<br>") +
                    "</FONT><br>";
        text += Core::MString("<b><FONT color=\"#000000\">") + item->GetValue("title") + "</FONT></b>";
        text += Core::MString("<br>") + item->GetValue("short");
        return text;
    });
}

// A help item that cannot be had leaves the help text as it was.
void MSidePage::ShowHelp(const Core::MString& key) {
    Core::MString text;
    try {
        text = HelpText(key, debug_);
    } catch (...) {
        return;
    }
    const QPointer<TSideBar> sideBar = sideBar_;
    const QString html = ToQt(text);
    Kit::RunOnMainThread(
        [sideBar, html] {
            if (!sideBar.isNull()) sideBar->t_help->setText(html);
        },
        false);
}
