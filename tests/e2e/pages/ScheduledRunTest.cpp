// The scheduler road: with "config/process/run_as_system" at "1" Run on the
// jobs page leaves a run request in the saved job file, and the staged
// scheduler service (plain back end) runs the staged job program for it.
#include "PageRun.h"

#include "JobNode.h"
#include "ObjectRegistry/DataFolder.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using PageRun::SampleBackup;
using PageRun::Registry;

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class ScheduledRun : public PageRun::PageRun {
protected:
    void SetUp() override {
        ::setenv("CAIRNSTOW_SERVICE_BACKEND", "plain", 1);
        ::setenv("CAIRNSTOW_SERVICE_DIR", world.Path("service").c_str(), 1);
        ::unsetenv("CAIRNSTOW_SERVICE");
        ::unsetenv("INVOCATION_ID");
        std::filesystem::create_directories(world.Path("service"));
        // The service finds the data folder and the install in the machine
        // registry, and runs the job program of the program folder.
        Core::Platform::RegistryStore machine(Core::Platform::RegistryHive::LocalMachine);
        machine.SetValue(Core::kDataFolderKey, Core::kDataFolderValue,
                         Core::Platform::RegistryValue::FromString(world.Path("common/Morvane/Cairnstow/2")));
        machine.SetValue(Core::kDataFolderKey, "path",
                         Core::Platform::RegistryValue::FromString(Core::Platform::ExecutableFolder() + "cwmain"));
        PageRun::PageRun::SetUp();
        Registry()->SetString("config/scheduler/default_process", "%CAIRNSTOW%cwjob");
        Registry()->SetString("config/scheduler/status_file", "%APPDATA%/status.txt");
        Registry()->SetString("config/process/run_as_system", "1");
    }
    void TearDown() override {
        PageRun::PageRun::TearDown();
        world.RunServiceAction("--stop");
        world.RunServiceAction("--uninstall");
    }

    std::string Output() const { return CoreTest::ReadFile(world.Path("service/cwplansvc.out")); }
    // The job program's runs of the job, as its log counts them.
    int Runs() const { return Count(world.LogText("backup.log"), "Starting job My Job.xml, verify=0, rule_id=500"); }
    // Waits until the service watches the job folder for the starts-th time.
    bool Watching(int starts) {
        return E2E::WaitUntil([&] { return Count(Output(), "ScheduleManager::FileMonitorThread()") >= starts; });
    }
    // Waits for the runs-th run to have recorded its completion and ended.
    bool Completed(int runs) {
        return E2E::WaitUntil([&] { return Runs() >= runs && !Job().empty(); }, 60000) &&
               E2E::WaitUntil([&] {
                   return Count(Job(), "<node name=\"CompletionDate\"") == 1 && world.LogLine("cairnstow.log", "Completed") >= 0;
               }, 60000) &&
               world.WaitForJobsToEnd();
    }
    std::string Job() const { return world.JobFile("My Job.xml"); }
};

TEST_F(ScheduledRun, ARunRequestRunsOnceAndALaterRequestRunsAgain) {
    world.WriteJob("My Job.xml", SampleBackup(world, "My Job"));
    ASSERT_EQ(world.RunServiceAction("--install"), 0) << CoreTest::ReadFile(world.Path("service/actions.out"));
    ASSERT_EQ(world.RunServiceAction("--start"), 0) << CoreTest::ReadFile(world.Path("service/actions.out"));
    ASSERT_TRUE(Watching(1)) << Output();
    Open(1);
    Select("My Job");
    ShowStatusPage();
    JobsCommand("run");

    // The saved file holds the request; the job in memory does not.
    EXPECT_NE(Job().find("<node name=\"Args\" value=\";k06s;My Job.xml;k06s; -r500\"/>"), std::string::npos) << Job();
    const JobNodeRef shown(Registry()->Get("backup/current_job"));
    ASSERT_TRUE(shown.IsValid());
    EXPECT_FALSE(shown->FindNode("Schedule/500", false).IsValid());

    ASSERT_TRUE(Completed(1)) << Output() << world.LogText("cairnstow.log") << Job();
    std::string why;
    EXPECT_TRUE(E2E::SameTree(world.Path("src"), world.Path("out") + world.Path("src"), why)) << why;
    // The completion the engine wrote is read as a change, and runs nothing.
    ASSERT_TRUE(E2E::WaitUntil([&] { return Output().find("Job Change [500]") != std::string::npos; })) << Output();
    EXPECT_FALSE(E2E::WaitUntil([&] { return Runs() > 1; }, 3500)) << Output();
    // Nor does a restart of the service.
    ASSERT_EQ(world.RunServiceAction("--stop"), 0);
    ASSERT_EQ(world.RunServiceAction("--start"), 0);
    ASSERT_TRUE(Watching(2)) << Output();
    EXPECT_FALSE(E2E::WaitUntil([&] { return Runs() > 1; }, 3500)) << Output();

    // A later request runs again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Button("runBackup")->isEnabled(); }, 30000));
    JobsCommand("run");
    EXPECT_TRUE(E2E::WaitUntil([&] { return Runs() == 2; }, 60000)) << Output() << Job();
    ASSERT_TRUE(world.WaitForJobsToEnd());
    EXPECT_FALSE(E2E::WaitUntil([&] { return Runs() > 2; }, 3500)) << Output();
}

}  // namespace
