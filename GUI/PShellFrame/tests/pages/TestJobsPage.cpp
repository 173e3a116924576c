// The test page "Jobs": a small jobs page. It loads the job folder's job
// files into "backup/job_list", makes the first job current when it hears
// "init_pages", answers "new" and "save" on "backup/jobs", and when it is
// destroyed, as the editor ends, sets "closing" and saves every job.
//
// CW_TEST_JOBS_SAVE_MS=<n> makes each closing save last n ms more, inside
// the save, as a slow disk would. CW_TEST_SHOWN_MARKER=<file> has the page
// make that file when it first shows, so that a test knows the editor is up.
#include "JobFile.h"
#include "JobNode.h"
#include "JobTestSupport.h"
#include "PageCommands.h"
#include "TestPageLook.h"

#include "IO/MPathString.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/System.h"
#include "Plugin/MPlugin.h"
#include "Progress/IProgressHandler.h"

#include <QDir>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using Core::MString;
namespace Names = Core::RegistryNames;

std::string JobFolder() {
    const MString setting = Core::GetObjectRegistry()->GetString(MString(Core::ConfigKeys::kConfigPrefix) +
                                                                 MString(Core::ConfigKeys::kJobDir));
    std::string folder(Core::MPathString(setting).EvalEnv().view());
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A progress handler that takes its time over every action it starts.
class SlowProgress : public Core::IProgressHandler {
public:
    explicit SlowProgress(unsigned ms) : ms_(ms) {}
    Core::MReference<Core::IProgressAction> StartAction(const MString& title) override {
        Core::Platform::SleepMs(ms_);
        return Core::IProgressHandler::StartAction(title);
    }

private:
    unsigned ms_;
};

class JobsPage : public ICommandable, public Core::IRegistryObserver {
public:
    JobsPage() : list_(new JobNode("job list", NodeRef())) {}

    void Load() {
        const std::string folder = JobFolder();
        const QStringList files = QDir(QString::fromStdString(folder)).entryList({"*.xml"}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            std::ifstream in(folder + file.toStdString(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            JobTest::Load(list_, text.str(), file.chopped(4).toStdString().c_str());
        }
    }

    void Command(MString name) override {
        if (name.view() == "new") {
            std::string jobName = "New Job";
            for (int n = 1; Taken(jobName); ++n) jobName = "New Job (" + std::to_string(n) + ")";
            JobNodeRef(new JobNode(MString(jobName), NodeRef(list_)));
        } else if (name.view() == "save") {
            auto registry = Core::GetObjectRegistry();
            if (registry->Exists(MString(Names::kBackupSchedule))) {
                Core::MReference<Core::IRegistryObserver> schedule(registry->Get(MString(Names::kBackupSchedule)));
                if (schedule.IsValid()) schedule->Notify(MString(Names::kSavingJobs));
            }
            SaveAll();
        }
    }
    Core::MReference<CommandList> GetCommands() override { return {}; }

    void Notify(MString name) override {
        if (name.view() != Names::kInitPages || list_->GetChildCount() == 0) return;
        Core::GetObjectRegistry()->Set(MString(Names::kBackupCurrentJob), Core::MReference<Core::IObject>(list_->GetChild(0)));
    }

    void SaveAll() {
        const std::string folder = JobFolder();
        for (int i = 0; i < list_->GetChildCount(); ++i) {
            JobNodeRef job(list_->GetChild(i));
            // A job that cannot be saved is logged; the others are still saved.
            Core::GuardedNoThrow(91700004, [&] {
                SaveJobFile(job, MString(folder + std::string(job->GetName().view()) + ".xml"));
            });
        }
    }

    JobNodeRef List() const { return list_; }

private:
    bool Taken(const std::string& name) const {
        for (int i = 0; i < list_->GetChildCount(); ++i)
            if (list_->GetChild(i)->GetName().view() == name) return true;
        return false;
    }

    JobNodeRef list_;
};

class TestJobsPage : public Forms::TForm {
public:
    TestJobsPage() : page_(new JobsPage) {
        TestPages::DressPage(this, "Backup Jobs,Backup Jobs", "Test jobs page", QColor(0x38, 0x8E, 0x3C));
        auto registry = Core::GetObjectRegistry();
        registry->SetString(Names::kPageName, Names::kBackupJobs);
        page_->Load();
        registry->Set(MString(Names::kBackupJobList), Core::MReference<Core::IObject>(page_->List()));
        registry->Set(MString(Names::kBackupJobs), Core::MReference<Core::IObject>(page_));
        registry->AddObserver(Core::MReference<Core::IRegistryObserver>(page_));
    }

    ~TestJobsPage() override {
        auto registry = Core::GetObjectRegistry();
        registry->SetString(Names::kClosing, Names::kOn);
        if (const char* pause = std::getenv("CW_TEST_JOBS_SAVE_MS"); pause != nullptr && *pause != '\0')
            Core::SetProgressHandler(Core::MReference<Core::IProgressHandler>(
                new SlowProgress(static_cast<unsigned>(std::strtoul(pause, nullptr, 10)))));
        page_->SaveAll();
    }

protected:
    void showEvent(QShowEvent* event) override {
        Forms::TForm::showEvent(event);
        const char* marker = std::getenv("CW_TEST_SHOWN_MARKER");
        if (shown_ || marker == nullptr || *marker == '\0') return;
        shown_ = true;
        std::ofstream(marker) << "shown\n";
    }

private:
    Core::MReference<JobsPage> page_;
    bool shown_ = false;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<QWidget, TestJobsPage, 91700003>("Jobs");
}
