// The page object of the restore-from form. It owns the page's job tree, a
// list whose one child is the restore job "_restore", and files itself as
// "restore/restorefrom" once the form has made its objects. The job status
// page sends it "save" before a restore run: every job of the tree is written
// to the job folder as "<name>.xml" (mode 0600, without loss).
//
// The page reacts to no registry name. Main thread only.
#pragma once

#include "IView.h"
#include "IViewHandler.h"
#include "IO/MPathString.h"
#include "JobNode.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "PageCommands.h"

namespace RestoreSource {

class TRestoreFrom;

// The page path, the registry name of the page object.
inline constexpr char kPageName[] = "restore/restorefrom";
// The restore job's name and the registry name it is published under.
inline constexpr char kRestoreJob[] = "_restore";
inline constexpr char kCurrentJob[] = "restore/current_job";

// The job folder: the setting "config/job_dir" with its path variables
// expanded (twice, for a variable whose value holds another).
Core::MPathString RestoreJobFolder();

class MRestoreFromPage : public Core::IRegistryObserver, public ICommandable {
public:
    // Publishes "page_name" and the side bars of the page.
    explicit MRestoreFromPage(TRestoreFrom* form);
    ~MRestoreFromPage() override;

    void Notify(Core::MString name) override;
    // "save": sets "abort_run" to "0" (the restore job is never refused) and
    // writes the jobs of the tree, but one named "default"; other words do
    // nothing. Before the first tick there is nothing to write.
    void Command(Core::MString name) override;
    // None: an empty handle.
    Core::MReference<CommandList> GetCommands() override;

    // Makes the job tree and the views and files the page (the form's first
    // tick); empties "restore/current_job".
    void SetUp(QWidget* fileEdit);
    // The form is going: the page stops observing the registry.
    void Detach();

    bool setupPending = true;
    Core::MReference<IViewHandler> viewHandler;
    JobNodeRef jobList;
    ViewRef settingsView;
    // A restore job an opening built, published by the next tick.
    JobNodeRef pendingRestoreJob;

private:
    bool observing_ = false;
};

}  // namespace RestoreSource
