// The page object of the jobs page: the job tree of the job folder and the
// commands "new", "delete", "run", "save" and "default".
//
// Every change to a job (new, deleted, renamed, edited) lives in the tree
// until "save", the one place where job files are written and the files of
// deleted jobs removed. Main thread only.
#pragma once

#include "ChangeCounter.h"
#include "Container/IList.h"
#include "IView.h"
#include "IViewHandler.h"
#include "JobNode.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "PageCommands.h"

#include <QPointer>

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace JobList {

class TJobs;

// The page path, the registry name of the page object.
inline constexpr char kPageName[] = "backup/jobs";

// The job folder: "config/job_dir" with its path variables expanded.
std::string JobFolder();

// Whether a listed file name is a job file: ".xml" or ".cwj" in any letter
// case, not starting with "_" (reserved files) and longer than 4 characters.
bool IsJobFileName(const std::string& name);

// Hides the job named "default" from the list.
class NoDefaultFilter : public IFilter {
public:
    bool Accept(NodeRef object) override;
};

// What tells one state of a job file from the next: its last-write time and
// its inode. Every whole-file save renames a new file over the old one, so a
// save within the same tick of the file system's clock still counts as a
// change.
struct FileStamp {
    timespec written{};
    ino_t inode = 0;
    bool operator==(const FileStamp& other) const {
        return written.tv_sec == other.written.tv_sec && written.tv_nsec == other.written.tv_nsec &&
               inode == other.inode;
    }
};

// The stamp of the file at path; false when it cannot be read.
bool StampOf(const std::string& path, FileStamp& stamp);

class MJobsPage : public Core::IRegistryObserver, public ICommandable {
public:
    explicit MJobsPage(TJobs* form);

    // Files the page as "backup/jobs", its deleted-job list as
    // "backup/jobs/delete" and empties "backup/current_job".
    void Publish();
    // The form is going: the list view lets go of its rows.
    void Detach();

    void Command(Core::MString name) override;
    Core::MReference<CommandList> GetCommands() override;

    // Builds the views over the form's list and loads every job file of the
    // job folder.
    void FirstLoad();
    // Loads every job file that is new or whose last-write time differs from
    // the one seen when it was last loaded. A bad file is logged and skipped.
    void PollFolder();
    // Hands the view handler's queued changes to the list, when the job tree
    // changed since they were last handed over (or some are left over from a
    // pass that took no more than its batch).
    void ApplyViewUpdates();

    bool needsLoad = true;
    Core::MReference<IViewHandler> viewHandler;
    ViewRef listView;
    JobNodeRef jobList;
    Core::MReference<Core::IList<Core::MString>> deletedJobs;
    Core::MString newJobName;

private:
    void NewJob();
    void DeleteJob();
    void RunJob();
    void SaveJobs(bool asDefault);
    // Loads the listed file name from the job folder as the job named by the
    // file; whether the job is in the tree now. Raises "Bad job file: " for a
    // name that is only its extension, and whatever the loader raises for a
    // text that is not whole.
    bool LoadFile(const std::string& listed);
    // Writes job to path, into its archive's "job_data" for ext ".cwj".
    void WriteJob(const JobNodeRef& job, const std::string& path, const std::string& ext);
    // When fileName in folder changed since the job was loaded from it, job
    // takes over the engine's records that the file holds; whether it did.
    bool TakeOverChangedRecords(const JobNodeRef& job, const std::string& folder, const std::string& fileName);
    // The job file names of folder in name order, listed again only when the
    // folder may have changed since the last listing.
    std::vector<std::string> JobFiles(const std::string& folder);

    QPointer<TJobs> form_;
    bool savingJobs_ = false;
    // Listed file name (letter case kept) to the file as it was when the
    // page last loaded or wrote it.
    std::map<std::string, FileStamp> fileTimes_;
    // Listed file names whose job did not load when they were last looked
    // at: no save writes over them until they load.
    std::set<std::string> unloadable_;
    // Job name to the file name it was loaded from or last saved to.
    std::map<std::string, std::string> jobFiles_;
    // The folder as it was when it was last listed, and its job files. A
    // change within the same tick of the file system's clock as that look
    // leaves the folder's stamp as it was: a listing is trusted only for a
    // folder that had not changed for a while before it was taken.
    struct Listing {
        std::string folder;
        FileStamp stamp;
        bool settled = false;
        std::vector<std::string> jobFiles;
    };
    Listing listing_;
    // Observes jobList behind the view handler, from the first pass on: a
    // notice it counted is already in the handler's queue.
    Core::MReference<ChangeCounter> changes_;
    int unapplied_ = 0;  // counted notices that a pass may not have taken yet
};

}  // namespace JobList
