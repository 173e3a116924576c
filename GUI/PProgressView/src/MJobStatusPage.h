// The page object of a job status page: "backup/jobstatus" for the first
// page made, "restore/jobstatus" for the second (or the only one, when the
// backup tabs are hidden). It follows "<kind>/current_job" and offers the
// commands "run", "cancel" and "pause", which its form carries out.
#pragma once

#include "JobNode.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "PageCommands.h"

#include <QPointer>

namespace JobStatus {

class TJobStatus;

class MJobStatusPage : public Core::IRegistryObserver, public ICommandable {
public:
    // Takes its kind from the registry as it stands.
    explicit MJobStatusPage(TJobStatus* form);

    // Files the page under its path and hears the registry from then on.
    void Publish();
    // The form is going: the page hears nothing more.
    void Detach();

    void Notify(Core::MString name) override;
    void Command(Core::MString name) override;
    Core::MReference<CommandList> GetCommands() override;

    Core::MString kind;      // "backup" or "restore"
    Core::MString pagePath;  // kind + "/jobstatus"
    Core::MString currentJobName;  // kind + "/current_job"
    JobNodeRef currentJob;

private:
    QPointer<TJobStatus> form_;
    bool observing_ = false;
};

}  // namespace JobStatus
