/*
 * Carries registry notices to the save-to form and its views. Notify moves each notice it knows to
 * the main thread, where BindCurrentJob hands the job's targets to the view handler, or
 * ValidateJob checks the first target's location and may set "abort_run". The page and the form
 * share the page's public fields: the form fills in the views and then calls Publish, while
 * binding a job merely sets the root and refreshPending and leaves the redrawing to the form's
 * timer. Detach ends the observing when the form goes.
 */
#include "MSaveToPage.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "QtText.h"
#include "SaveToForm.h"
#include "TargetRules.h"
#include "Uitools.h"
#include "kit/RunOnMainThread.h"

namespace TargetPicker {

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// The registry object name as a job node; empty when it holds none.
JobNodeRef JobNodeNamed(const char* name) {
    const Core::MReference<Core::IObjectRegistry> registry = Registry();
    if (!registry->Exists(name)) return JobNodeRef();
    return JobNodeRef(registry->Get(name));
}

// The child name of node, made with an empty value when missing.
NodeRef ChildMade(const NodeRef& node, const char* name) {
    // Safe to repeat: a child made by an earlier call is found by the next one, so binding the
    // same job twice adds no second "Targets" or "001".
    const NodeRef child = node->FindChild(name);
    return child.IsValid() ? child : node->AddNode(Core::MPathString(name), "");
}

}  // namespace

// Writes two registry strings and no more. The views are still empty handles here, and no notice
// arrives before Publish.
MSaveToPage::MSaveToPage(TSaveTo* form) : form_(form) {
    Core::Guarded(30561742, [&] {
        SetName(kPageName);
        Registry()->SetString("page_name", kPageName);
        Registry()->SetString(Core::MString(kPageName) + "/sidebars", "summary,help");
    });
}

// The job nodes are let go first and the view handler last, after the views that were added to it.
MSaveToPage::~MSaveToPage() {
    currentJob = JobNodeRef();
    targets = JobNodeRef();
    fileNameValidator = Core::MReference<MSettingValidatorFileName>();
    settingsView = ViewRef();
    listView = ViewRef();
    viewHandler = Core::MReference<IViewHandler>();
}

// Has to come after the form has built its views: adding the observer can bring the current job at
// once, and BindCurrentJob skips a view handler or validator that is not there yet.
void MSaveToPage::Publish() {
    Core::Guarded(61840273, [&] {
        const Core::MReference<Core::IObjectRegistry> registry = Registry();
        registry->Set(kPageName, Core::MReference<Core::IObject>(GetReference()));
        registry->AddObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
        // Set only after AddObserver has returned, so Detach removes no observer that was never
        // added.
        observing_ = true;
    });
}

void MSaveToPage::Detach() {
    Core::Guarded(24719836, [&] {
        if (observing_) Registry()->RemoveObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
        observing_ = false;
        if (viewHandler.IsValid()) {
            // The form stops its timer before it calls Detach, so no later tick would work off the
            // emptied root; DoUpdate is therefore run here.
            viewHandler->SetRoot(NodeRef());
            viewHandler->DoUpdate();
        }
    });
}

void MSaveToPage::Notify(Core::MString name) {
    Core::Guarded(87203541, [&] {
        // The lambdas hold this reference, so the page stays alive until a queued one has run,
        // even if the form has let go of it meanwhile.
        const Core::MReference<MSaveToPage> self(GetReference());
        if (name == "backup/current_job") {
            Kit::RunOnMainThread([self] { self->BindCurrentJob(); }, false);
        } else if (name == "validate_job") {
            // The caller reads "abort_run" as soon as this returns.
            Kit::RunOnMainThread([self] { self->ValidateJob(); }, true);
        }
    });
}

void MSaveToPage::Command(Core::MString /*name*/) {}

Core::MReference<CommandList> MSaveToPage::GetCommands() { return Core::MReference<CommandList>(); }

void MSaveToPage::BindCurrentJob() {
    Core::Guarded(45091637, [&] {
        if (form_.isNull()) return;
        currentJob = JobNodeNamed("backup/current_job");
        if (currentJob.IsValid()) {
            targets = JobNodeRef(ChildMade(currentJob, "Targets"));
            const NodeRef first = ChildMade(targets, "001");
            const NodeRef format = first->FindChild("Format");
            // The extension follows the first target's format; TargetSelected and FormatChange set
            // it again when another target or format is chosen.
            if (format.IsValid() && fileNameValidator.IsValid()) fileNameValidator->SetExt(format->GetValue());
            if (viewHandler.IsValid()) viewHandler->SetRoot(targets);
            // Answered by the next RegularWork; several binds between two ticks lead to one
            // refresh.
            refreshPending = true;
            if (fileNameValidator.IsValid()) fileNameValidator->SetDefaultName(currentJob->GetName());
        } else {
            targets = JobNodeRef();
            if (viewHandler.IsValid()) viewHandler->SetRoot(NodeRef());
        }
        // For a job named Daily the title reads "Save To,Backup Job: Daily".
        form_->setWindowTitle(currentJob.IsValid() ? "Save To,Backup Job: " + ToQt(currentJob->GetName())
                                                   : QString("Save To,No Job Selected"));
    });
}

void MSaveToPage::ValidateJob() {
    Core::Guarded(73368015, [&] {
        // Read from the registry and not from currentJob, because a new job is bound by a queued
        // call that may not have run yet.
        const JobNodeRef job = JobNodeNamed("backup/current_job");
        if (!job.IsValid()) return;
        const NodeRef location = job->FindNode("Targets/001/Location", false);
        if (!location.IsValid()) return;
        const LocationVerdict verdict = CheckLocation(std::string(location->GetValue().view()));
        if (verdict == LocationVerdict::Passes) return;
        Registry()->SetString("abort_run", "1");
        if (!form_.isNull()) form_->ShowRefusal();
        // A folder on a disc has its own text; whatever else fails the check gets the one about a
        // missing location.
        UiCommon::cwShowMessage(verdict == LocationVerdict::FolderOnDisc ? kFolderOnDiscMessage : kNoLocationMessage);
    });
}

}  // namespace TargetPicker
