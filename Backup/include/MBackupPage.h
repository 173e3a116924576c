// The engine's page object: filed in the object registry as
// "backup/fileprocessor", it hears which job is current in the backup part
// and in the restore part of the editor ("backup/current_job",
// "restore/current_job") and hands each to a job monitor of its own, which
// keeps that job's size estimate up to date. It lives until the plug-in is
// unloaded, also after its form has gone.
#pragma once

#include "JobMonitor.h"
#include "JobNode.h"
#include "Object/MReference.h"
#include "ObjectRegistry/IRegistryObserver.h"

class TFileProcessor;

class MBackupPage : public Core::IRegistryObserver {
public:
    // Raises "form is null" (93734555) for a null form.
    explicit MBackupPage(TFileProcessor* form);
    ~MBackupPage() override;

    // Under the page's lock: the current job of the name's part handed to
    // that part's monitor (made on first need); other names change nothing.
    void Notify(Core::MString name) override;

    // The monitors, empty until first needed.
    const Core::MReference<JobMonitor>& BackupMonitor() const { return backupMonitor_; }
    const Core::MReference<JobMonitor>& RestoreMonitor() const { return restoreMonitor_; }

private:
    JobNodeRef currentJob_;
    Core::MReference<JobMonitor> backupMonitor_;
    Core::MReference<JobMonitor> restoreMonitor_;
    TFileProcessor* form_;
};

// Keeps form's page until the library is unloaded, in place of an earlier
// one for the same form.
void KeepBackupPage(TFileProcessor* form, Core::MReference<MBackupPage> page);
// The page kept for form; empty when none.
Core::MReference<MBackupPage> KeptBackupPage(TFileProcessor* form);
