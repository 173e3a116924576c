/*
 * Follows one job and writes its values as HTML into a panel's label. SetJob swaps the observed
 * job and then calls DoUpdate, which the job's notices reach as well through Update and Remove.
 * DoUpdate builds the text on the calling thread and hands just the control changes to the main
 * thread. The mutex guards the job handle and is not held while the text is built.
 */
#include "JobSummary.h"

#include "IO/ByteSize.h"
#include "kit/RunOnMainThread.h"
#include "Object/Exception.h"
#include "ObjectRegistry/RegistryNames.h"
#include "QtText.h"
#include "RichText.h"

namespace {

constexpr int kSetJob = 31840571;
constexpr int kDoUpdate = 27786916;
constexpr int kNoControls = 60371952;

struct SummaryRow {
    const char* path;
    const char* label;
};

// The rows appear in this order. Each label closes the bold and font tags that SummaryText opens
// in front of it.
constexpr SummaryRow kRows[] = {
    {"Settings/Backup/BackupType", "Type: </FONT></b>"},
    {"Schedule/001/Type", "Schedule: </FONT></b>"},
    {"Size", "Total Size: </FONT></b>"},
    {"Files", "Files: </FONT></b>"},
    {"Folders", "Folders: </FONT></b>"},
    {"Targets/001/Location", "Target: </FONT></b>"},
};

const char kGrey[] = "<FONT color=\"#808080\">";

// A size text, or a size text between parentheses, in the largest unit.
Core::MString ShownSize(const Core::MString& value) {
    if (value.Length() == 0) return value;
    if (value.view().front() == '(') {
        // Positions count from 1: "(1048576)" has 9 characters, so 7 are taken from the second on,
        // giving "1048576".
        const Core::MString inner = value.SubString(2, value.Length() - 2);
        return "(" + Core::b2ts(Core::s2b(inner)) + ")";
    }
    return Core::b2ts(Core::s2b(value));
}

}  // namespace

MJobSummary::MJobSummary(Kit::CollapsiblePanel* panel, Kit::RichLabel* text)
    : panel_(panel), text_(text), madeWithControls_(panel != nullptr && text != nullptr) {}

void MJobSummary::SetJob(JobNodeRef job) {
    Core::Guarded(kSetJob, [&] {
        const ObserverRef self(GetReference());
        {
            // Leaving the old job, storing the new one and observing it happen under one lock, so
            // two calls at once can't leave a replaced job observed.
            const std::lock_guard<std::mutex> hold(guard_);
            if (job_.IsValid()) job_->RemoveObserver(self);
            job_ = job;
            if (job_.IsValid()) job_->AddObserver(self);
        }
        // Called after the lock is released: DoUpdate locks the same mutex, which is not
        // recursive.
        DoUpdate();
    });
}

Core::MString MJobSummary::SummaryText(const JobNodeRef& job) {
    Core::MString text = Core::MString("<b>") + kGrey + "Name: </FONT></b>" + EscapeRichText(job->GetName());
    for (const SummaryRow& row : kRows) {
        const NodeRef node = job->FindNode(Core::MString(row.path), false);
        // A value the job doesn't hold gives no line at all, rather than a label with nothing
        // after it.
        if (!node.IsValid()) continue;
        Core::MString value = node->GetValue();
        if (Core::MString(row.path) == "Size") value = ShownSize(value);
        text += Core::MString("<br><b>") + kGrey + row.label + EscapeRichText(value);
    }
    return text;
}

void MJobSummary::DoUpdate() {
    Core::Guarded(kDoUpdate, [&] {
        // Tests how the object was made, not whether the controls still live: controls destroyed
        // later are passed over quietly in the lambda below.
        if (!madeWithControls_) Core::Raise(kNoControls, std::string("panel or text null, ") + Core::getErrorMsg());
        JobNodeRef job;
        {
            const std::lock_guard<std::mutex> hold(guard_);
            job = job_;
        }
        const QString text = job.IsValid() ? ToQt(SummaryText(job)) : QString(Core::RegistryNames::kNoDetails);
        // The lambda gets its own weak pointers and not this, so it may run after the summary is
        // gone.
        const QPointer<Kit::CollapsiblePanel> panel = panel_;
        const QPointer<Kit::RichLabel> label = text_;
        Kit::RunOnMainThread(
            [panel, label, text] {
                if (panel.isNull() || label.isNull()) return;
                panel->SetCaption("Job Summary");
                label->setText(text);
                if (panel->isHidden()) panel->show();
            },
            false);
    });
}
