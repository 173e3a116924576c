/*
 * Keeps a size estimate current for one job at a time. It observes the job's "Sources" node, and a
 * change of job, an update or a removal all end in the same request to a JobSize worker, which is
 * started on first need and reused for later jobs.
 */
#include "JobMonitor.h"

#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <mutex>
#include <string>

namespace {

constexpr int kSetJobCode = 43215129;
constexpr int kRequestEstimateCode = 14558079;
constexpr int kUpdateCode = 52220245;
constexpr int kRemoveCode = 63370285;

// Whether estimates are on: "config/disablejobsummary" read once per process.
bool EstimatesEnabled() {
    static std::once_flag read;
    static bool enabled = true;
    std::call_once(read, [] {
        const std::string setting = std::string(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kDisableJobSummary;
        // Text that is not a number counts as 0 and leaves estimates on.
        enabled = Core::GetObjectRegistry()->GetString(Core::MString(setting.c_str())).ToIntDef(0) == 0;
    });
    return enabled;
}

}  // namespace

NodeRef JobMonitor::SourcesOf(const JobNodeRef& job) {
    NodeRef sources = job->FindNode(Core::MString("Sources"), false);
    if (!sources.IsValid()) job->AddNode(Core::MPathString("Sources"), Core::MString(""));
    // Looked up again so that a node just added is returned too; SetJob uses the result unchecked.
    return job->FindNode(Core::MString("Sources"), false);
}

void JobMonitor::SetJob(JobNodeRef job) {
    Core::Guarded(kSetJobCode, [&] {
        if (!EstimatesEnabled()) return;
        const ObserverRef self(GetReference());
        // Must come before job_ is replaced, since the old node is reached through it; otherwise
        // the old job's changes would still trigger estimates.
        if (job_.IsValid()) SourcesOf(job_)->RemoveObserver(self);
        job_ = std::move(job);
        if (job_.IsValid()) SourcesOf(job_)->AddObserver(self);
        RequestEstimate();
    });
}

void JobMonitor::RequestEstimate() {
    Core::Guarded(kRequestEstimateCode, [&] {
        if (!job_.IsValid()) return;
        if (!estimator_.IsValid()) estimator_ = JobSize::Start(job_);
        // The flag first: the settle time covers the hand-over of the job.
        estimator_->RequestEstimate();
        // A reused estimator may still hold the previous job.
        estimator_->SetJob(job_);
    });
}

void JobMonitor::Update(Core::MReference<IDomainObject> /*source*/) {
    Core::Guarded(kUpdateCode, [&] { RequestEstimate(); });
}

void JobMonitor::Remove(Core::MReference<IDomainObject> /*source*/) {
    Core::Guarded(kRemoveCode, [&] { RequestEstimate(); });
}
