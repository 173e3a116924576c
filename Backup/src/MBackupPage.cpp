#include "MBackupPage.h"

#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <map>

namespace {

// Every form's page, kept for the life of the library; never destroyed, as
// the pages' monitors may still be at work while the process ends.
std::map<TFileProcessor*, Core::MReference<MBackupPage>>& Pages() {
    static auto* pages = new std::map<TFileProcessor*, Core::MReference<MBackupPage>>;
    return *pages;
}

// The registry object name as a job; empty when missing or of another type.
JobNodeRef CurrentJob(const Core::MString& name) {
    auto registry = Core::GetObjectRegistry();
    if (!registry->Exists(name)) return JobNodeRef();
    Core::MReference<Core::IObject> object = registry->Get(name);
    if (!object.IsValid() || dynamic_cast<JobNode*>(object.GetObject()) == nullptr) return JobNodeRef();
    return JobNodeRef(object);
}

void HandToMonitor(Core::MReference<JobMonitor>& monitor, const JobNodeRef& job) {
    if (!monitor.IsValid()) monitor = Core::MReference<JobMonitor>(new JobMonitor);
    monitor->SetJob(job);
}

}  // namespace

MBackupPage::MBackupPage(TFileProcessor* form) : form_(form) {
    Core::Guarded(93734555, [&] {
        Core::ObjScopeLock lock(GetId32(), 97218523);
        if (form_ == nullptr) Core::Raise(93734555, "form is null");
    });
}

MBackupPage::~MBackupPage() {
    restoreMonitor_ = Core::MReference<JobMonitor>();
    backupMonitor_ = Core::MReference<JobMonitor>();
    currentJob_ = JobNodeRef();
}

void MBackupPage::Notify(Core::MString name) {
    Core::Guarded(21876107, [&] {
        Core::ObjScopeLock lock(GetId32(), 88518650);
        if (name == Core::MString("backup/current_job")) {
            currentJob_ = CurrentJob(name);
            HandToMonitor(backupMonitor_, currentJob_);
        } else if (name == Core::MString("restore/current_job")) {
            currentJob_ = CurrentJob(name);
            HandToMonitor(restoreMonitor_, currentJob_);
        }
    });
}

void KeepBackupPage(TFileProcessor* form, Core::MReference<MBackupPage> page) {
    Pages()[form] = page;
    // Filed and observing only once a handle holds it.
    auto registry = Core::GetObjectRegistry();
    registry->Set("backup/fileprocessor", Core::MReference<Core::IObject>(page));
    registry->AddObserver(Core::MReference<Core::IRegistryObserver>(page));
}

Core::MReference<MBackupPage> KeptBackupPage(TFileProcessor* form) {
    auto found = Pages().find(form);
    return found == Pages().end() ? Core::MReference<MBackupPage>() : found->second;
}
