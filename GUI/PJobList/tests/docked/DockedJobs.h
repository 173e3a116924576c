// The jobs page as the editor has it: the real plug-in docked in the real
// main window beside the job status pages, over a job folder of the
// process's own. The window is made once per process, so the cases share the
// folder and find their jobs by name.
#pragma once

#include "DockedFrame.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "TempFolder.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace DockedJobsTest {

inline Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// A job file's text with its backup type and the size the engine recorded.
inline std::string JobText(const char* name, const char* type, const char* size) {
    JobNodeRef job = JobTest::Job(JobTest::NewList(), name);
    job->AddNode(Core::MPathString("Settings/Backup/BackupType"), type);
    job->AddNode(Core::MPathString("Size"), size);
    return JobTest::Saved(job);
}

class DockedJobs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (folder != nullptr) return;
        folder = new CoreTest::TempFolder;
        Registry()->SetString("closing", "1");  // saves do not pause
        Registry()->SetString("config/job_dir", folder->Path().c_str());
    }

    static TestScreen::DockedFrame& Frame() {
        return TestScreen::DockedFrame::Open({"UI/PJobList.so", "UI/PProgressView.so"});
    }
    static std::string Path(const std::string& file) { return folder->Path() + "/" + file; }
    static void Put(const std::string& file, const std::string& text) { CoreTest::WriteFile(Path(file), text); }

    // Shows the docked jobs page and waits until its list holds the row name.
    QTreeWidget* ShowJobs(const char* name) {
        QWidget* form = Frame().Page("Backup", "Jobs");
        if (form == nullptr || !Frame().Show("Backup", "Jobs")) return nullptr;
        auto* list = form->findChild<QTreeWidget*>("lview");
        // A file put after the first load shows at the next look at the folder.
        return QTest::qWaitFor([&] { return Row(list, name) != nullptr; }, 5000) ? list : nullptr;
    }
    static QTreeWidgetItem* Row(const QTreeWidget* list, const char* name) {
        return list->findItems(name, Qt::MatchExactly, 0).value(0);
    }
    // The side bar's task of that caption on screen now; null when none shows.
    static QLabel* Task(const char* caption) {
        for (QLabel* label : Frame().Window()->findChildren<QLabel*>())
            if (label->text() == caption && label->isVisible() && label->objectName().contains('_')) return label;
        return nullptr;
    }

    static inline CoreTest::TempFolder* folder = nullptr;
};

}  // namespace DockedJobsTest
