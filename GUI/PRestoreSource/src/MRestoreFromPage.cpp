/*
 * Ties the restore page to the object registry and keeps the jobs it saves. The constructor writes
 * just the page's strings; the job tree, the view objects and the observer registration wait for
 * SetUp, so Command tests the tree's handle before walking it. Detach takes back the registration
 * and goes by a flag that SetUp raises once registering has succeeded. A save first clears the
 * abort flag, then writes the children of the tree one by one into the job folder.
 */
#include "MRestoreFromPage.h"

#include "JobFile.h"
#include "MSettingControl.h"
#include "MSettingsView.h"
#include "MViewHandlerImpl.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Object/ScopeLock.h"

#include <QLineEdit>

namespace RestoreSource {

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

}  // namespace

Core::MPathString RestoreJobFolder() {
    const Core::MString setting =
        Registry()->GetString(Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kJobDir);
    return Core::MPathString(Core::MPathString(setting).EvalEnv()).EvalEnv();
}

MRestoreFromPage::MRestoreFromPage(TRestoreFrom* /*form*/) {
    Core::Guarded(59029126, [&] {
        Core::ObjScopeLock lock(GetId32(), 43719544);
        SetName(kPageName);
        Registry()->SetString("page_name", kPageName);
        Registry()->SetString(Core::MString(kPageName) + "/sidebars", "summary,help");
    });
}

MRestoreFromPage::~MRestoreFromPage() {
    settingsView = ViewRef();
    jobList = JobNodeRef();
    viewHandler = Core::MReference<IViewHandler>();
    pendingRestoreJob = JobNodeRef();
}

void MRestoreFromPage::SetUp(QWidget* fileEdit) {
    jobList = JobNodeRef(new JobNode("job list", NodeRef()));
    Registry()->Set(kCurrentJob, Core::MReference<Core::IObject>());
    viewHandler = Core::MReference<IViewHandler>(new MViewHandlerImpl);
    settingsView = ViewRef(new MSettingsView);
    settingsView->SetName("restore from view");
    // The cast is unchecked, so fileEdit must really be a QLineEdit; the form passes its File
    // edit.
    new MSettingControl<QLineEdit>(static_cast<QLineEdit*>(fileEdit), Core::MReference<MSettingsView>(settingsView),
                                   {}, "");
    Core::Guarded(64818288, [&] {
        Core::ObjScopeLock lock(GetId32(), 41278262);
        Registry()->Set(kPageName, Core::MReference<Core::IObject>(GetReference()));
        Registry()->AddObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
        // Raised last: if registering throws, the flag stays false and Detach does not try to
        // remove an observer that was never added.
        observing_ = true;
    });
}

void MRestoreFromPage::Detach() {
    Core::GuardedNoThrow(35071926, [&] {
        // A form can go before its first tick, when nothing is registered yet; the flag covers
        // that case and makes a second Detach do nothing.
        if (observing_) Registry()->RemoveObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
        observing_ = false;
    });
}

void MRestoreFromPage::Notify(Core::MString /*name*/) {
    Core::Guarded(98136297, [&] { Core::ObjScopeLock lock(GetId32(), 28007667); });
}

void MRestoreFromPage::Command(Core::MString name) {
    Core::Guarded(69602479, [&] {
        if (name != "save") return;
        // The restore job is never refused: a refusal left by an earlier
        // save of the backup jobs was for that run only.
        Core::IObjectRegistry::GetInstance()->SetString(Core::RegistryNames::kAbortRun, Core::RegistryNames::kOff);
        if (!jobList.IsValid()) return;
        const Core::MPathString folder = RestoreJobFolder();
        for (int i = 0; i < jobList->GetChildCount(); ++i) {
            const JobNodeRef job(jobList->GetChild(i));
            // With the children "_restore" and "default", just "_restore.xml" is written; an empty
            // handle is passed over, as its name could not be read.
            if (!job.IsValid() || job->GetName() == "default") continue;
            SaveJobFile(job, folder + Core::MPathString(job->GetName() + ".xml"));
        }
    });
}

Core::MReference<CommandList> MRestoreFromPage::GetCommands() {
    return Core::Guarded(76213197, [] { return Core::MReference<CommandList>(); });
}

}  // namespace RestoreSource
