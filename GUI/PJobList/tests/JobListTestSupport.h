// What the jobs page's tests share: the real "UI/PJobList.so" made through
// the plug-in handler over a job folder of the test's own, docked in a tab of
// a shown window as the frame docks it, and the job files read back.
#pragma once

#include "JobFile.h"
#include "JobTestSupport.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "PageCommands.h"
#include "Plugin/IPluginHandler.h"
#include "TempFolder.h"

#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace JobListTest {

inline Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// A job file's text with its backup type and, when given, the size the
// engine recorded.
inline std::string JobText(const std::string& name, const std::string& type = "Normal", const std::string& size = "") {
    JobNodeRef list = JobTest::NewList();
    JobNodeRef job = JobTest::Job(list, name.c_str());
    job->AddNode(Core::MPathString("Settings/Backup/BackupType"), type.c_str());
    if (!size.empty()) job->AddNode(Core::MPathString("Size"), size.c_str());
    return JobTest::Saved(job);
}

// The job file read back as the engine reads it; empty without the file.
inline JobNodeRef Reload(const std::string& path, const char* name) {
    if (!std::filesystem::exists(path)) return JobNodeRef();
    JobNodeRef list = JobTest::NewList();
    JobTest::Load(list, CoreTest::ReadFile(path), name);
    return JobNodeRef(list->FindChild(name));
}

using JobTest::ValueOf;

template <class Condition>
bool WaitFor(Condition condition, int milliseconds = 30000) {
    return QTest::qWaitFor(condition, milliseconds);
}

// The page over a fresh job folder; the files put there before Open are
// what the first load finds.
class JobsPage : public ::testing::Test {
protected:
    void SetUp() override {
        Registry()->SetString("closing", "1");  // saves do not pause
        Registry()->SetString("config/job_dir", folder.Path().c_str());
        Core::GetPluginHandler()->Load("UI/PJobList.so");
        // Loading settles the log folder from the settings: errors go to the test's own.
        Core::SetLogDir(logs.Path().c_str());
    }
    void TearDown() override {
        tabs.reset();
        for (const char* name : {"backup/saveto", "backup/current_job", "backup/jobstatus"})
            Registry()->Set(name, Core::MReference<Core::IObject>());
    }

    std::string ErrorLog() const { return CoreTest::ReadFile(logs.Path() + "/errors.log"); }
    void Put(const std::string& file, const std::string& text) { CoreTest::WriteFile(Path(file), text); }
    std::string Path(const std::string& file) const { return folder.Path() + "/" + file; }

    // Makes the form through the plug-in and waits for its first load.
    void Open() {
        Core::MReference<Core::IPlugin> plugin = Core::GetPluginHandler()->GetPlugins()->Get(Core::MString("Jobs"));
        ASSERT_TRUE(plugin.IsValid());
        ASSERT_EQ(std::string(plugin->GetInterfaceName().view()), "QWidget");
        const Core::MReference<Core::IObject> before =
            Registry()->Exists("backup/job_list") ? Registry()->Get("backup/job_list") : Core::MReference<Core::IObject>();
        form = static_cast<QWidget*>(plugin->Create());
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(640, 360);
        tabs->addTab(form, "Backup Jobs");
        tabs->show();
        // The list of an earlier test stays filed until this form replaces it.
        ASSERT_TRUE(WaitFor([&] {
            if (!Registry()->Exists("backup/job_list")) return false;
            const Core::MReference<Core::IObject> now = Registry()->Get("backup/job_list");
            return now.IsValid() && now != before;
        }));
        jobs = JobNodeRef(Registry()->Get("backup/job_list"));
        list = form->findChild<QTreeWidget*>("lview");
        ASSERT_NE(list, nullptr);
    }
    // Closing the editor: the form goes and saves.
    void Close() { tabs.reset(); }

    void Command(const char* word) {
        Core::MReference<ICommandable> page(Registry()->Get("backup/jobs"));
        page->Command(word);
    }
    void Select(const char* name) {
        Registry()->Set("backup/current_job", Core::MReference<Core::IObject>(jobs->FindChild(name)));
    }
    // Waits until the list has count rows for as long as rows keep coming:
    // the list takes a batch of changes per tick, and on a busy machine a
    // batch of rows can take many seconds. False when none came for 30 s.
    bool WaitForRowCount(int count) const {
        for (;;) {
            const int seen = list->topLevelItemCount();
            if (seen == count) return true;
            if (!WaitFor([&] { return list->topLevelItemCount() != seen; })) return false;
        }
    }
    // The names of the rows, in row order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(list->topLevelItem(i)->text(0).toStdString());
        return rows;
    }

    CoreTest::TempFolder folder;
    CoreTest::TempFolder logs;
    std::unique_ptr<QTabWidget> tabs;
    QWidget* form = nullptr;
    QTreeWidget* list = nullptr;
    JobNodeRef jobs;
};

}  // namespace JobListTest
