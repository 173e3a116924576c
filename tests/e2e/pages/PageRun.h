// A job run as the editor starts it: the real jobs page and the two job
// status pages made through their plug-ins and docked in tabs, in a job
// world whose job folder, logs and job lock the staged programs share.
#pragma once

#include "JobWorld.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PageRun {

Core::MReference<Core::IObjectRegistry> Registry();

// Writes three files into the world's "src" and answers a plain-copy backup
// of it into "out".
E2E::JobText SampleBackup(const E2E::JobWorld& world, const std::string& name);

class PageRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Docks the pages over the job folder as it is now and waits for the
    // first load to list count jobs.
    void Open(size_t count);
    // Selects the job's row as a person does and waits until the backup
    // status page runs that job.
    void Select(const std::string& name);
    // Shows the backup status page, as the frame does when a run starts.
    void ShowStatusPage();
    // The page command of the jobs page, as the side bar sends it.
    void JobsCommand(const char* word);

    QString Task() const { return Label("status_task"); }
    QString Label(const char* name) const;
    QPushButton* Button(const char* name) const;
    // Every text the backup status page's task showed, in order, each once
    // for each time it appeared, and whether its gauge was ever shown.
    const std::vector<std::string>& TasksSeen() const { return tasksSeen_; }
    bool GaugeShown() const { return gaugeShown_; }
    std::string SideFile(const std::string& name, const char* extension) const {
        return world.JobDir() + "/" + name + extension;
    }

    E2E::JobWorld world;
    std::unique_ptr<QTabWidget> tabs;
    QWidget* jobsForm = nullptr;
    QWidget* backupStatus = nullptr;
    QTreeWidget* list = nullptr;

private:
    QWidget* Create(const char* plugin);
    void Watch();

    QTimer watcher_;
    // Delivers the registry's pending names as the editor's main window
    // does: past the process's first seconds a selection waits for it.
    QTimer flusher_;
    std::vector<std::string> tasksSeen_;
    bool gaugeShown_ = false;
};

}  // namespace PageRun
