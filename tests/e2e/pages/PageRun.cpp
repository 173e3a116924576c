/*
 * Builds the pages in tabs, sends them selections and commands, and samples what the backup status
 * page shows. Open() needs the plug-ins SetUp() loads, and Select(), ShowStatusPage(), Label() and
 * Button() use the pointers Open() fills. Both timers fire only while the Qt event loop runs, so
 * the record behind TasksSeen() and GaugeShown() grows during waits such as QTest::qWaitFor.
 */
#include "PageRun.h"

#include "PageCommands.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Plugin/IPluginHandler.h"

#include <QTest>

namespace PageRun {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

E2E::JobText SampleBackup(const E2E::JobWorld& world, const std::string& name) {
    E2E::WriteSampleFile(world.Path("src/a.txt"), 1000, 1);
    // The blank in "sub dir" puts paths with a space into the backup too.
    E2E::WriteSampleFile(world.Path("src/sub dir/b.bin"), 200000, 2);
    E2E::WriteSampleFile(world.Path("src/sub dir/c.txt"), 10, 3);
    return E2E::PlainBackup(world, world.Path("src"), name);
}

void PageRun::SetUp() {
    const auto registry = Registry();
    // The process's registry opens at its first use, in the world, so the
    // settings the pages write are those the staged programs read: one case
    // per process, as ctest runs them.
    ASSERT_EQ(std::string(registry->GetString("config/appdata").view()).rfind(world.Root(), 0), 0u)
        << registry->GetString("config/appdata").c_str();
    registry->SetString("closing", "1");  // saves do not pause
    registry->SetString("config/job_dir", world.JobDir().c_str());
    registry->SetString("config/log_dir", world.LogDir().c_str());
    // ScheduledRun sets this to "1" after calling this SetUp(); set earlier, its value would be
    // overwritten here.
    registry->SetString("config/process/run_as_system", "0");
    for (const char* plugin : {"UI/PJobList.so", "UI/PProgressView.so"}) Core::GetPluginHandler()->Load(plugin);
}

void PageRun::TearDown() {
    // Once added, the pages belong to the tab widget and are deleted with it; Watch() reads
    // backupStatus, so its timer stops first.
    watcher_.stop();
    tabs.reset();
    for (const char* name : {"backup/current_job", "backup/jobstatus", "restore/jobstatus", "backup/jobs"})
        Registry()->Set(name, Core::MReference<Core::IObject>());
}

QWidget* PageRun::Create(const char* plugin) {
    Core::MReference<Core::IPlugin> made = Core::GetPluginHandler()->GetPlugins()->Get(Core::MString(plugin));
    return made.IsValid() ? static_cast<QWidget*>(made->Create()) : nullptr;
}

void PageRun::Open(size_t count) {
    tabs = std::make_unique<QTabWidget>();
    jobsForm = Create("Jobs");
    backupStatus = Create("JobStatus");
    QWidget* restoreStatus = Create("JobStatus");
    ASSERT_NE(jobsForm, nullptr);
    ASSERT_NE(backupStatus, nullptr);
    ASSERT_NE(restoreStatus, nullptr);
    tabs->addTab(jobsForm, "Backup Jobs");
    tabs->addTab(backupStatus, "Run Backup");
    tabs->addTab(restoreStatus, "Run Restore");
    tabs->resize(700, 480);
    tabs->show();
    list = jobsForm->findChild<QTreeWidget*>("lview");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<size_t>(list->topLevelItemCount()) == count; }, 30000));
    QObject::connect(&watcher_, &QTimer::timeout, [this] { Watch(); });
    watcher_.start(10);
    QObject::connect(&flusher_, &QTimer::timeout,
                     [] { Core::GetObjectRegistry()->SetString(Core::RegistryNames::kFlushUpdates, ""); });
    flusher_.start(100);
}

void PageRun::Watch() {
    const std::string task = Task().toStdString();
    // Samples Done, Done, Failed, Done leave three entries: a repeat of the last text is dropped,
    // a return to an earlier one is kept.
    if (tasksSeen_.empty() || tasksSeen_.back() != task) tasksSeen_.push_back(task);
    // isVisible() is false on a tab that is not in front, so the gauge counts only after
    // ShowStatusPage() has brought the page forward.
    if (backupStatus->findChild<QProgressBar*>("status_prg")->isVisible()) gaugeShown_ = true;
}

void PageRun::Select(const std::string& name) {
    const QList<QTreeWidgetItem*> rows = list->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1);
    list->setCurrentItem(rows.first());
    // For "My Job" the awaited title is "Run Backup,Backup Job: My Job"; until it appears the
    // status page has not followed the selection.
    const QString title = QString::fromStdString("Run Backup,Backup Job: " + name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backupStatus->windowTitle() == title; }, 30000))
        << backupStatus->windowTitle().toStdString();
}

void PageRun::ShowStatusPage() { tabs->setCurrentWidget(backupStatus); }

void PageRun::JobsCommand(const char* word) {
    Core::MReference<ICommandable> page(Registry()->Get("backup/jobs"));
    page->Command(word);
}

// The name has to be that of a QLabel on the page, as findChild() gives null for anything else.
QString PageRun::Label(const char* name) const { return backupStatus->findChild<QLabel*>(name)->text(); }

QPushButton* PageRun::Button(const char* name) const { return backupStatus->findChild<QPushButton*>(name); }

}  // namespace PageRun
