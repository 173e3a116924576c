/*
 * Ties a status form to the object registry. The constructor picks the backup or restore role from
 * what the registry holds, publishing files the page and starts the notices, and each relevant
 * notice refreshes the current job and the window title. Commands go the other way, from a word to
 * the form's click handlers. The form may go before the page does, so each use of it is tested
 * first.
 */
#include "MJobStatusPage.h"

#include "Container/MListImplVector.h"
#include "JobStatusForm.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <string>

namespace JobStatus {

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// Index 4 is the first letter after "Run ", so "backup" gives "Run Backup".
std::string Title(const Core::MString& kind) {
    std::string title = "Run " + std::string(kind.view());
    title[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[4])));
    return title;
}

}  // namespace

// Only reads the registry. A second page becomes the restore page only if the first was published
// before this runs.
MJobStatusPage::MJobStatusPage(TJobStatus* form) : form_(form) {
    const auto registry = Registry();
    const std::string hidden(registry->GetString("config/gui/hide_tabs").view());
    // A page filed before, and not since emptied, is the backup page.
    const bool backupTaken = registry->Exists("backup/jobstatus") && registry->Get("backup/jobstatus").IsValid();
    const bool restore = hidden.find("Backup") != std::string::npos || backupTaken;
    kind = restore ? "restore" : "backup";
    pagePath = kind + Core::MString("/jobstatus");
    currentJobName = kind + Core::MString("/current_job");
}

void MJobStatusPage::Publish() {
    Core::Guarded(56846274, [&] {
        const auto registry = Registry();
        registry->SetString("page_name", pagePath);
        registry->SetString(pagePath + Core::MString("/sidebars"), "tasks,summary,help");
        if (form_) form_->setWindowTitle(QString::fromStdString(Title(kind)));
        registry->Set(pagePath, Core::MReference<Core::IObject>(GetReference()));
        registry->AddObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
        // Set only once the observer is added, so that Detach never removes one that was not.
        observing_ = true;
    });
}

// A repeated call does nothing more. Afterwards Command is ignored and GetCommands gives its
// entries without pictures.
void MJobStatusPage::Detach() {
    if (observing_) Registry()->RemoveObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
    observing_ = false;
    form_ = nullptr;
}

void MJobStatusPage::Notify(Core::MString name) {
    Core::GuardedNoThrow(10066366, [&] {
        // Every notice of the registry comes here, many a second: the test is kept cheap.
        const Core::MString& currentName = currentJobName;
        // "init_pages" passes as well, so the title is also set without a change of job.
        if (name != currentName && name != "init_pages") return;
        const bool restore = kind == "restore";
        const std::string title = Title(kind) + "," + (restore ? "Restore From" : "Backup Job");
        const auto registry = Registry();
        std::string caption;
        if (!registry->Exists(currentName)) {
            caption = title;
        } else {
            const Core::MReference<Core::IObject> job = registry->Get(currentName);
            // An entry that is empty or not a JobNode leaves currentJob invalid, which the title
            // shows as "No Selection".
            currentJob = job.IsValid() && dynamic_cast<JobNode*>(job.GetObject()) ? JobNodeRef(job) : JobNodeRef();
            if (!currentJob.IsValid()) caption = Title(kind) + ",No Selection";
            else if (restore) {
                // A restore is titled by its "From" value, not by the job's name; without that
                // node the text after the colon stays empty.
                const NodeRef from = currentJob->FindNode("From", false);
                caption = title + ": " + (from.IsValid() ? std::string(from->GetValue().view()) : std::string());
            } else {
                caption = title + ": " + std::string(currentJob->GetName().view());
            }
        }
        if (form_) form_->setWindowTitle(QString::fromStdString(caption));
    });
}

// Words other than these three are ignored.
void MJobStatusPage::Command(Core::MString name) {
    if (!form_) return;
    if (name == "run") form_->runBackupClick();
    else if (name == "cancel") form_->cancelBackupClick();
    else if (name == "pause") form_->pauseBackupClick();
}

Core::MReference<CommandList> MJobStatusPage::GetCommands() {
    auto* list = new Core::MListImplVector<Core::MReference<MCommand>>;
    const auto add = [&](const char* word, const char* caption, QLabel* glyph) {
        list->Add(Core::MReference<MCommand>(new MCommand(word, caption, glyph ? glyph->pixmap() : QPixmap())));
    };
    // These words must match the ones Command compares with, or an entry would do nothing.
    add("run", "Run Job", form_ ? form_->run_job : nullptr);
    add("cancel", "Cancel Job", form_ ? form_->cancel_job : nullptr);
    add("pause", "Pause/Continue Job", form_ ? form_->pause_job : nullptr);
    return Core::MReference<CommandList>(list);
}

}  // namespace JobStatus
