// Keeps a job's size estimate (JobSize) current while the editor shows the
// job: observes the job's "Sources" node and asks for a new estimate on
// every change or removal there, and when it is handed another job.
//
// The setting "config/disablejobsummary" is read at the first SetJob of the
// process: a number other than 0 switches the estimates off for the rest of
// the process (a monitor then observes nothing and writes nothing).
//
// Called on the thread that publishes the job or changes it, in practice the
// main thread. The estimator is made at the first request and only handed
// new jobs afterwards.
#pragma once

#include "IDomainObserver.h"
#include "JobNode.h"
#include "JobSize.h"

#include "Object/MReference.h"

class JobMonitor : public IDomainObserver {
public:
    // Moves the observation from the job held to job (a job without
    // "Sources" gets an empty one, the old and the new alike) and asks for
    // an estimate. An empty job ends the observation and asks nothing.
    void SetJob(JobNodeRef job);
    // Makes the estimator on first use, raises its request flag and hands
    // it the job; nothing without a job.
    void RequestEstimate();

    // Both ignore the node and ask for an estimate.
    void Update(Core::MReference<IDomainObject> source) override;
    void Remove(Core::MReference<IDomainObject> source) override;

    // The estimator; empty until the first request.
    JobSizeRef GetEstimator() const { return estimator_; }

private:
    // The job's "Sources" node, made empty when it is missing.
    static NodeRef SourcesOf(const JobNodeRef& job);

    JobNodeRef job_;
    JobSizeRef estimator_;
};
