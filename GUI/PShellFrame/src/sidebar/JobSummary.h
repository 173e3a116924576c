// The "Summary" panel of a side bar: the current job's name and main
// settings as a few lines of HTML, rebuilt whenever the job reports a change.
//
// SetJob and DoUpdate run on any thread (the registry's and the job's
// notices): the text is built there from the job, and the panel and its
// label change on the main thread. Panel and label are held weakly.
#pragma once

#include "IDetails.h"
#include "JobNode.h"
#include "kit/CollapsiblePanel.h"
#include "kit/RichLabel.h"

#include <QPointer>

#include <mutex>

class MJobSummary : public IDetails {
public:
    MJobSummary(Kit::CollapsiblePanel* panel, Kit::RichLabel* text);

    // Leaves the job held before (if any), observes job (unless it is
    // empty), then rebuilds the panel. The same job twice is observed once.
    void SetJob(JobNodeRef job);
    // Captions the panel "Job Summary", shows the summary of the job ("N/A"
    // without one) and shows the panel. Raises "panel or text null" when it
    // was made without them.
    void DoUpdate() override;

    // The summary's HTML for job: the escaped name, then a line for each of
    // type, first schedule, total size (by its byte count in the largest
    // unit), files, folders and first target the job holds.
    static Core::MString SummaryText(const JobNodeRef& job);

private:
    const QPointer<Kit::CollapsiblePanel> panel_;
    const QPointer<Kit::RichLabel> text_;
    const bool madeWithControls_;
    std::mutex guard_;  // the job handle
    JobNodeRef job_;
};
