// Opening a backup for restore: from its name to the restore job handed to
// the page's next tick.
#include "BackupName.h"
#include "IO/BackupUrl.h"
#include "IO/IFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "JobFile.h"
#include "MRestoreFromPage.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "QtText.h"
#include "RestoreFromForm.h"
#include "Uitools.h"

#include <cerrno>
#include <filesystem>
#include <optional>

namespace RestoreSource {

namespace {

constexpr int kOpenCode = 47815302;
constexpr int kProbeCode = 32461840;

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

Core::MReference<Core::IFileSystem> FileSystemOf(const Core::MString& url) {
    return Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(url));
}

// Whether a backup of this system lies at url: its marker file holds at least
// one byte. Raises "unable to open: <url>" when it cannot be read at all.
bool HoldsBackup(const Core::MString& url) {
    try {
        Core::MReference<Core::IByteStream> marker = FileSystemOf(url)->OpenStream(kMarkerFile, "r");
        char buffer[1024];
        const int64_t read = marker->Read(buffer, sizeof buffer);
        marker->Close();
        return read > 0;
    } catch (...) {
        Core::RaiseWithSystemText(kProbeCode, std::string("unable to open: ") + std::string(url.view()), errno);
    }
}

// The restore job under jobs: the one there, its first include following the
// new backup, or a new one from the template "_restore_default.xml" of the
// job folder, or an empty one.
JobNodeRef RestoreJobFor(const JobNodeRef& jobs, const Core::MString& url) {
    JobNodeRef job(jobs->FindChild(kRestoreJob));
    if (job.IsValid()) {
        const NodeRef include = job->FindNode("Sources/include", false);
        if (include.IsValid() && include->GetChildCount() > 0) include->GetChild(0)->Rename(url);
        return job;
    }
    const Core::MPathString folder = RestoreJobFolder();
    std::error_code ignored;
    std::filesystem::create_directories(std::string(folder.view()), ignored);
    const Core::MReference<Core::IFileSystem> jobFolder = FileSystemOf(folder);
    const Core::MPathString templateFile = folder + Core::MPathString("_restore_default.xml");
    if (jobFolder->Exists(templateFile)) {
        Core::MReference<Core::IByteStream> stream = jobFolder->OpenStream(templateFile, "r");
        LoadJob(jobs, stream, kRestoreJob);
        stream->Close();
        job = JobNodeRef(jobs->FindChild(kRestoreJob));
    }
    if (!job.IsValid()) job = JobNodeRef(new JobNode(kRestoreJob, jobs));
    return job;
}

}  // namespace

void TRestoreFrom::browse_fileClick(bool fromEdit) {
    const QString chosen = fromEdit ? odlgFileName : openDialog();
    if (!chosen.isEmpty() || fromEdit) {
        odlgFileName = chosen;
        OpenBackup();
    }
    odlgFileName = QString::fromStdString(PlainPath(odlgFileName.toStdString()));
}

void TRestoreFrom::OpenBackup() {
    try {
        Core::Guarded(kOpenCode, [&] {
            Core::MReference<Core::IObject> password(Registry()->Get(Core::RegistryNames::kRestorePwd));
            password->SetValue("reset", "");
            const std::string cleaned = CleanName(odlgFileName.toStdString());
            if (TooShort(cleaned)) {
                File->clear();
                Registry()->Set(kCurrentJob, Core::MReference<Core::IObject>());
                return;
            }
            const std::optional<Core::MString> root = Core::BackupRootUrl(Core::MString(cleaned.c_str()));
            if (!root) Core::Raise(kProbeCode, "unable to open: " + cleaned);
            const Core::MString url = *root;
            setCursor(Qt::WaitCursor);
            UiCommon::cwShowProgress("Loading Backup Archive...");
            bool holds = false;
            try {
                holds = HoldsBackup(url);
                unsetCursor();
            } catch (...) {
                unsetCursor();
                throw;
            }
            File->setText(holds ? ToQt(url) : QString());
            takenText_ = File->text();
            if (!holds) return;

            const JobNodeRef job = RestoreJobFor(page_->jobList, url);
            job->AddNode(Core::MPathString("From"), "")->SetValue(url);
            if (!job->FindNode("Targets/001/TargetType", false).IsValid())
                job->AddNode(Core::MPathString("Targets/001/TargetType"), "")->SetValue("Original Location");
            const Core::MString entered = password->GetValue("old");
            if (entered.Length() > 0)
                job->AddNode(Core::MPathString("Settings/Security/Password"), "")->SetValue(entered);
            // The archive's catalogue is read now, under the wait box, not
            // when the files page lists it.
            FileSystemOf(job->FindChild("From")->GetValue())->First();
            // Published, and the restore files page asked for, at the next
            // tick: the frame turns away a request for that page while the
            // Restore group has no current job.
            page_->pendingRestoreJob = job;
            if (!update->isActive()) update->start();
        });
    } catch (...) {
        UiCommon::cwShowMessage(Core::MString("Unable to open ") + FromQt(odlgFileName));
    }
    UiCommon::cwHideProgress();
}

}  // namespace RestoreSource
