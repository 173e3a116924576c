// The job tree, its load from the job folder and the page commands.
#include "MJobsPage.h"

#include "Container/MListImplVector.h"
#include "IO/IByteStream.h"
#include "IO/IFileSystem.h"
#include "IO/IFileSystemHandler.h"
#include "JobFile.h"
#include "JobsForm.h"
#include "MListView.h"
#include "MViewHandlerImpl.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/System.h"
#include "Uitools.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

namespace JobList {

namespace {

namespace fs = std::filesystem;

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string NameOf(const NodeRef& node) { return std::string(node->GetName().view()); }

std::string ValueAt(const NodeRef& job, const char* path) {
    const NodeRef node = job->FindNode(path, false);
    return node.IsValid() ? std::string(node->GetValue().view()) : std::string();
}

// The registry object name, or an empty handle when nothing is filed there
// (a page hidden by the settings is never registered).
Core::MReference<Core::IObject> Filed(const char* name) {
    const auto registry = Registry();
    return registry->Exists(name) ? registry->Get(name) : Core::MReference<Core::IObject>();
}

void TellObserver(const char* page, const char* word) {
    Core::MReference<Core::IRegistryObserver> observer(Filed(page));
    if (observer.IsValid()) observer->Notify(word);
}

Core::MReference<Core::IFileSystem> FolderFileSystem(const std::string& folder) {
    return Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(Core::MString(folder.c_str())));
}

// The archive of a ".cwj" job, whose entry "job_data" holds the job.
Core::MReference<Core::IFileSystem> ArchiveOf(const std::string& path) {
    return Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(Core::MString(("cwa://" + path).c_str())));
}

// The job text of the file path in folder, read through the archive's
// "job_data" entry when ext (lower case) is ".cwj". The caller closes it.
Core::MReference<Core::IByteStream> OpenJobText(const std::string& folder, const std::string& path, const std::string& ext) {
    return ext == ".cwj" ? ArchiveOf(path)->OpenStream(Core::MPathString("job_data"), "r")
                         : FolderFileSystem(folder)->OpenStream(Core::MPathString(path.c_str()), "r");
}

// How long a folder must have been unchanged before its listing is kept.
constexpr time_t kSettledSeconds = 2;

// What the engine records in a job file after a run or a size estimate: the
// job's own nodes of these names and, in each schedule, the nodes whose names
// begin with "Completion".
constexpr const char* kEngineRecords[] = {"LastRun", "Size", "Files", "Folders"};
constexpr char kCompletionPrefix[] = "Completion";

bool IsScheduleRecord(const std::string& name) { return name == "LastRun" || name.rfind(kCompletionPrefix, 0) == 0; }

// The settings of a schedule by path below it, its records left out.
void ScheduleSettings(const NodeRef& node, const std::string& path, std::map<std::string, std::string>& out) {
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const NodeRef child = node->GetChild(i);
        const std::string name = NameOf(child);
        if (IsScheduleRecord(name) || name.rfind(':', 0) == 0) continue;
        out[path + name] = std::string(child->GetValue().view());
        ScheduleSettings(child, path + name + "/", out);
    }
}

bool SameSchedule(const NodeRef& left, const NodeRef& right) {
    std::map<std::string, std::string> a, b;
    ScheduleSettings(left, "", a);
    ScheduleSettings(right, "", b);
    return a == b;
}

// Copies the engine's records of fromFile into job. A record the file lacks
// stays as it is. A schedule's completion belongs to the schedule as it ran:
// it is taken only into a schedule of the same settings, so neither one the
// job no longer has nor a new run request in its place gets it.
void TakeOverRecords(const NodeRef& fromFile, const JobNodeRef& job) {
    for (const char* name : kEngineRecords) {
        const NodeRef record = fromFile->FindChild(name);
        if (record.IsValid()) job->AddNode(Core::MPathString(name), record->GetValue());
    }
    const NodeRef fileSchedules = fromFile->FindChild("Schedule");
    const NodeRef schedules = job->FindChild("Schedule");
    if (!fileSchedules.IsValid() || !schedules.IsValid()) return;
    for (int i = 0; i < fileSchedules->GetChildCount(); ++i) {
        const NodeRef fileSchedule = fileSchedules->GetChild(i);
        const JobNodeRef schedule(schedules->FindChild(fileSchedule->GetName()));
        if (!schedule.IsValid() || !SameSchedule(schedule, fileSchedule)) continue;
        for (int j = 0; j < fileSchedule->GetChildCount(); ++j) {
            const NodeRef record = fileSchedule->GetChild(j);
            if (NameOf(record).rfind(kCompletionPrefix, 0) == 0)
                schedule->AddNode(Core::MPathString(record->GetName()), record->GetValue());
        }
    }
}

// The wait box "Saving Backup Jobs..." over a save, shown at most once a
// second and only while the main window is up and the editor is not closing;
// once shown it stays a second, so that it can be read, and goes with the save.
class SavingBox {
public:
    SavingBox() {
        static uint32_t lastShown = 0;
        const uint32_t now = Core::Platform::TickCount();
        if (now - lastShown <= 1000 || UiCommon::GetAppVisible() != 1 ||
            Registry()->GetString(Core::RegistryNames::kClosing) == Core::RegistryNames::kOn)
            return;
        lastShown = now;
        shown_ = true;
        UiCommon::cwShowProgress("Saving Backup Jobs...");
    }
    ~SavingBox() {
        if (!shown_) return;
        QEventLoop wait;
        QTimer::singleShot(1000, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        UiCommon::cwHideProgress();
    }
    SavingBox(const SavingBox&) = delete;
    SavingBox& operator=(const SavingBox&) = delete;

private:
    bool shown_ = false;
};

}  // namespace

std::string JobFolder() {
    const Core::MString setting = Registry()->GetString(Core::MString(Core::ConfigKeys::kConfigPrefix) +
                                                        Core::MString(Core::ConfigKeys::kJobDir));
    return std::string(Core::MString(Core::MPathString(setting).EvalEnv()).view());
}

bool IsJobFileName(const std::string& name) {
    const std::string ext = Extension(Lower(name));
    return (ext == ".xml" || ext == ".cwj") && name.size() > 4 && name[0] != '_';
}

bool StampOf(const std::string& path, FileStamp& stamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    stamp.written = info.st_mtim;
    stamp.inode = info.st_ino;
    return true;
}

bool NoDefaultFilter::Accept(NodeRef object) { return !object.IsValid() || object->GetName() != "default"; }

MJobsPage::MJobsPage(TJobs* form)
    : deletedJobs(new Core::MListImplVector<Core::MString>), form_(form) {}

void MJobsPage::Publish() {
    const auto registry = Registry();
    registry->Set("backup/jobs/delete", Core::MReference<Core::IObject>(deletedJobs));
    registry->Set(kPageName, Core::MReference<Core::IObject>(GetReference()));
    registry->Set("backup/current_job", Core::MReference<Core::IObject>());
    registry->SetString("page_name", kPageName);
    registry->SetString("backup/jobs/sidebars", "tasks,summary,help");
}

Core::MReference<CommandList> MJobsPage::GetCommands() {
    return Core::Guarded(77718230, [&] {
        auto* list = new Core::MListImplVector<Core::MReference<MCommand>>;
        const auto add = [&](const char* word, const char* caption, QLabel* glyph) {
            list->Add(Core::MReference<MCommand>(new MCommand(word, caption, form_ ? glyph->pixmap() : QPixmap())));
        };
        add("new", "Create New Job", form_ ? form_->new_job : nullptr);
        add("delete", "Delete Job", form_ ? form_->del_job : nullptr);
        add("save", "Save Changes", form_ ? form_->save_job : nullptr);
        add("run", "Run Job", form_ ? form_->run_job : nullptr);
        return Core::MReference<CommandList>(list);
    });
}

void MJobsPage::Command(Core::MString name) {
    Core::Guarded(68555668, [&] {
        if (!jobList.IsValid()) return;
        if (name == "new") NewJob();
        else if (name == "delete") DeleteJob();
        else if (name == "run") RunJob();
        else if (name == "save") SaveJobs(false);
        else if (name == "default") SaveJobs(true);
    });
}

void MJobsPage::NewJob() {
    std::string name;
    for (int i = 0; i < 255; ++i) {
        name = i == 0 ? "New Job" : "New Job (" + std::to_string(i) + ")";
        const std::string folder = JobFolder();
        if (jobList->FindChild(name.c_str()).IsValid()) continue;
        // A job file of that name not yet loaded would be overwritten by the next save.
        std::error_code error;
        if (fs::exists(folder + "/" + name + ".xml", error) || fs::exists(folder + "/" + name + ".cwj", error)) continue;
        fs::create_directories(folder, error);
        const std::string templ = folder + "/_default.xml";
        if (fs::exists(templ, error)) {
            const auto stream = FolderFileSystem(folder)->OpenStream(Core::MPathString(templ.c_str()), "r");
            LoadJob(jobList, stream, name.c_str());
            stream->Close();
            const NodeRef job = jobList->FindNode(name.c_str(), false);
            if (job.IsValid()) {
                // The template's checksum is no record of a file of this job:
                // the next save writes it.
                const NodeRef checksum = job->FindChild(":Checksum");
                if (checksum.IsValid()) checksum->Delete();
                job->Update(NodeRef());
            }
        } else {
            NodeRef job(new JobNode(name.c_str(), NodeRef(jobList)));
            job->Update(NodeRef());
        }
        newJobName = name.c_str();
        break;
    }
    for (int i = deletedJobs->Count() - 1; i >= 0; --i)
        if (deletedJobs->Get(i) == Core::MString(name.c_str())) deletedJobs->RemoveAt(i);
}

void MJobsPage::DeleteJob() {
    if (!Filed("backup/current_job").IsValid()) return;
    if (!UiCommon::Confirm("Are you sure you want to delete the selected job?")) return;
    Registry()->Set("backup/current_job", Core::MReference<Core::IObject>());
    const NodeListRef selected = listView->GetSelected();
    if (!selected.IsValid() || selected->Count() == 0) return;
    const NodeRef job = selected->Get(0);
    const Core::MString name = job->GetName();
    job->Delete();
    deletedJobs->Add(name);
}

void MJobsPage::RunJob() {
    if (!Filed("backup/current_job").IsValid()) return;
    UiCommon::GotoPage("backup/status");
    Core::MReference<ICommandable> status(Registry()->Get("backup/jobstatus"));
    status->Command("run");
}

void MJobsPage::SaveJobs(bool asDefault) {
    if (savingJobs_) return;
    savingJobs_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{savingJobs_};

    const auto registry = Registry();
    registry->SetString("abort_run", "0");
    // The save that closing sends writes the jobs as they are: a refusal
    // now would drop the user's edits with no one left to tell.
    if (registry->GetString(Core::RegistryNames::kClosing) != Core::RegistryNames::kOn)
        TellObserver("backup/saveto", "validate_job");
    if (registry->GetString("abort_run") == "1") return;
    const SavingBox box;
    TellObserver("backup/schedule", "saving_jobs");

    const NodeRef current = Filed("backup/current_job").IsValid() ? NodeRef(registry->Get("backup/current_job")) : NodeRef();
    const std::string folder = JobFolder();
    std::set<std::string> savedNames;
    bool keepDeleted = false;
    for (int i = 0; i < jobList->GetChildCount(); ++i) {
        const JobNodeRef job(jobList->GetChild(i));
        if (!job.IsValid() || job->GetName() == "_default") continue;
        if (asDefault && NodeRef(job) != current) continue;
        Core::MString checksum = job->GetChecksum();
        // What follows the name in the job's file name, letter case kept.
        std::string format = ValueAt(job, ":Format");
        if (format.empty()) format = ".xml";
        // An unchanged job is skipped only when its file holds it under its
        // name: the checksum does not see a new name, whose file is still
        // to be written. The template is written whenever it is asked for.
        const auto saved = jobFiles_.find(NameOf(job));
        const bool inItsFile = saved != jobFiles_.end() && saved->second == NameOf(job) + format;
        if (!asDefault && inItsFile && ValueAt(job, ":Checksum") == std::string(checksum.view())) {
            savedNames.insert(NameOf(job));  // its file is no deleted job's
            continue;
        }
        const std::string base = asDefault ? "_default" : NameOf(job);
        const std::string path = folder + "/" + base + format;
        if (unloadable_.count(base + format) > 0) {
            // The file holds a job that does not load: the user's bytes stay.
            // A job given that name meanwhile keeps its old file too.
            Core::LogError(67259535, "Unable to save job over a job file that does not load: " + path);
            const auto own = jobFiles_.find(base);
            if (own == jobFiles_.end() || own->second != base + format) keepDeleted = true;
            continue;
        }
        savedNames.insert(base);
        try {
            // The engine may have recorded a run in the job's file since it
            // was loaded: the save keeps those records.
            bool tookOver = false;
            Core::GuardedNoThrow(18741504, [&] { tookOver = TakeOverChangedRecords(job, folder, NameOf(job) + format); });
            if (tookOver) checksum = job->GetChecksum();
            WriteJob(job, path, Extension(Lower(format)));
            job->AddNode(Core::MPathString(":Checksum"), checksum);
            // The file now holds the job as it is in memory: neither the next
            // look at the folder nor the next save needs to read it again.
            FileStamp stamp;
            if (!asDefault && StampOf(path, stamp)) fileTimes_[base + format] = stamp;
            if (!asDefault) jobFiles_[base] = base + format;
        } catch (const std::exception& failure) {
            Core::LogError(67259535, failure.what());
        }
    }

    if (keepDeleted) return;
    for (int i = 0; i < deletedJobs->Count(); ++i) {
        const std::string name(deletedJobs->Get(i).view());
        if (name.empty() || savedNames.count(name) > 0) continue;
        // A file already gone is what the deletion wants (a job renamed or
        // deleted before it was ever saved has none); only a file that
        // stays is an error.
        std::string failedPath;
        int failure = 0;
        // A file that does not load is the user's, whatever job had its name.
        const auto remove = [&](const std::string& file) {
            if (unloadable_.count(file) > 0) return false;
            std::error_code error;
            const bool removed = fs::remove(folder + "/" + file, error);
            if (error && error != std::errc::no_such_file_or_directory) {
                failedPath = folder + "/" + file;
                failure = error.value();
            }
            return removed;
        };
        if (remove(name + ".xml")) {
            std::error_code error;
            fs::remove(folder + "/" + name + ".tmp", error);
        }
        remove(name + ".cwj");
        // The file the job was loaded from, its letter case kept.
        const auto loadedFrom = jobFiles_.find(name);
        if (loadedFrom != jobFiles_.end()) {
            remove(loadedFrom->second);
            jobFiles_.erase(loadedFrom);
        }
        if (failure != 0) Core::LogError(30538562, "Unable to delete job: " + failedPath, failure);
    }
    deletedJobs->Clear();
}

void MJobsPage::WriteJob(const JobNodeRef& job, const std::string& path, const std::string& ext) {
    if (ext == ".cwj") {
        const auto stream = ArchiveOf(path)->OpenStream(Core::MPathString("job_data"), "cwo");
        SaveJob(job, stream);
        stream->Close();
    } else {
        SaveJobFile(job, path.c_str());
    }
}

bool MJobsPage::TakeOverChangedRecords(const JobNodeRef& job, const std::string& folder, const std::string& fileName) {
    const auto known = fileTimes_.find(fileName);
    if (known == fileTimes_.end()) return false;  // never loaded from that file
    const std::string path = folder + "/" + fileName;
    FileStamp stamp;
    if (!StampOf(path, stamp) || stamp == known->second) return false;
    const JobNodeRef scratch(new JobNode("job list", NodeRef()));
    const Core::MReference<Core::IByteStream> stream = OpenJobText(folder, path, Extension(Lower(fileName)));
    LoadJob(scratch, stream, job->GetName());
    stream->Close();
    const NodeRef fromFile = scratch->FindChild(job->GetName());
    if (!fromFile.IsValid()) return false;
    TakeOverRecords(fromFile, job);
    job->Update(NodeRef());
    return true;
}

bool MJobsPage::LoadFile(const std::string& listed) {
    const std::string folder = JobFolder();
    const std::string lname = Lower(listed);
    const std::string ext = Extension(lname);
    const std::string base = listed.substr(0, lname.find(ext));
    if (base.empty()) Core::Raise(78125982, "Bad job file: " + lname);
    const std::string path = folder + "/" + listed;
    const Core::MReference<Core::IByteStream> stream = OpenJobText(folder, path, ext);
    // The job is named by its file, whatever the letter case of the
    // extension or the name stored inside: a save writes that same file.
    LoadJob(jobList, stream, base.c_str());
    stream->Close();
    const NodeRef job = jobList->FindNode(base.c_str(), false);
    if (!job.IsValid()) return false;
    job->AddNode(Core::MPathString(":Format"), listed.substr(base.size()).c_str());
    jobFiles_[base] = listed;
    job->Update(NodeRef());
    return true;
}

void MJobsPage::FirstLoad() {
    needsLoad = false;
    viewHandler = Core::MReference<IViewHandler>(new MViewHandlerImpl);
    jobList = JobNodeRef(new JobNode("job list", NodeRef()));
    Registry()->Set("backup/job_list", Core::MReference<Core::IObject>(jobList));
    listView = ViewRef(new MListView(form_->lview));
    listView->SetName("job listview");
    viewHandler->AddView(listView);
    viewHandler->SetRoot(jobList);
    listView->SetFilter(FilterRef(new NoDefaultFilter));

    std::error_code error;
    fs::create_directories(JobFolder(), error);
    PollFolder();
}

void MJobsPage::ApplyViewUpdates() {
    if (!viewHandler.IsValid()) return;
    if (!changes_.IsValid()) {
        // The first pass gives the handler its root, which it observes from
        // then on; the counter comes after it. A notice that reached the
        // handler before the counter was added is taken by the next pass.
        viewHandler->DoUpdate();
        changes_ = Core::MReference<ChangeCounter>(new ChangeCounter);
        jobList->AddObserver(ObserverRef(changes_));
        unapplied_ = 1;
        return;
    }
    unapplied_ += changes_->Take();
    if (unapplied_ == 0) return;
    viewHandler->DoUpdate();
    // A pass takes up to a batch of updates and as many removals: counting
    // both against one batch leaves a pass too many at worst, never too few.
    unapplied_ = std::max(0, unapplied_ - MViewHandlerImpl::kBatchLimit);
}

void MJobsPage::Detach() {
    if (!viewHandler.IsValid()) return;
    if (changes_.IsValid()) jobList->RemoveObserver(ObserverRef(changes_));
    viewHandler->SetRoot(NodeRef());
    viewHandler->DoUpdate();
}

std::vector<std::string> MJobsPage::JobFiles(const std::string& folder) {
    FileStamp stamp;
    const bool stamped = StampOf(folder, stamp);
    if (stamped && listing_.settled && listing_.folder == folder && listing_.stamp == stamp) return listing_.jobFiles;
    listing_ = Listing{folder, stamp, false, {}};
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (IsJobFileName(name)) listing_.jobFiles.push_back(std::move(name));
    }
    std::sort(listing_.jobFiles.begin(), listing_.jobFiles.end());
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    listing_.settled = stamped && !error && now.tv_sec - stamp.written.tv_sec >= kSettledSeconds;
    return listing_.jobFiles;
}

void MJobsPage::PollFolder() {
    if (!jobList.IsValid()) return;
    const std::string folder = JobFolder();
    // A job file written in place leaves its folder as it was: every known
    // file is looked at on every pass.
    for (const std::string& listed : JobFiles(folder)) {
        FileStamp stamp;
        if (!StampOf(folder + "/" + listed, stamp)) continue;
        const auto known = fileTimes_.find(listed);
        if (known != fileTimes_.end() && known->second == stamp) continue;
        // Recorded first: a bad file is logged once and skipped until it changes.
        fileTimes_[listed] = stamp;
        bool loaded = false;
        Core::GuardedNoThrow(18741503, [&] { loaded = LoadFile(listed); });
        if (loaded) {
            unloadable_.erase(listed);
        } else {
            unloadable_.insert(listed);
            UiCommon::cwShowMessage(("Invalid job file: " + folder + "/" + listed).c_str());
        }
    }
}

}  // namespace JobList
