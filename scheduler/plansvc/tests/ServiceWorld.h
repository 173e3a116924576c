// A world of its own for the runs of the staged service program in one test:
// a scratch folder with the registry, data folder, job folder, lock folder
// and service folder in it, the CAIRNSTOW_* variables of this process (and
// so of every program it starts) pointing there, the plain back end forced,
// and a recorder as the default process, which writes one record per run.
//
//     ServiceWorld world;
//     world.WriteJob("My Job.xml", ServiceWorld::RunRequest("My Job"));
//     ProgramRun debug = world.Start({"--debug"});
//     ASSERT_TRUE(world.WaitForRecords(1));
#pragma once

#include "Platform/ProcessLauncher.h"
#include "TempFolder.h"

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace ServiceTest {

// Node paths and values of a job ("Schedule/500/Type", "Now").
using JobNodes = std::vector<std::pair<std::string, std::string>>;

// What the recorder saw in one run.
struct Record {
    std::vector<std::string> argv;  // the arguments after the program
    uid_t uid = 0;
    std::string folder;             // the working folder
    std::vector<std::string> environment;
    // The value of an environment variable; "<unset>" when it has none.
    std::string Variable(const std::string& name) const;
};

// The service program started and still running, with its output file.
// One that still runs when this ends (a test that stopped half-way) gets
// SIGTERM, so that no session outlives its test.
struct ProgramRun {
    Core::Platform::ChildProcess process;
    std::string outputFile;

    ProgramRun(Core::Platform::ChildProcess started, std::string output)
        : process(std::move(started)), outputFile(std::move(output)) {}
    ProgramRun(ProgramRun&&) = default;
    ~ProgramRun();
};

class ServiceWorld {
public:
    ServiceWorld();
    // Stops a service still running from this world.
    ~ServiceWorld();
    ServiceWorld(const ServiceWorld&) = delete;
    ServiceWorld& operator=(const ServiceWorld&) = delete;

    std::string Path(const std::string& name) const { return scratch_ / name; }
    std::string JobDir() const { return Path("jobs"); }
    std::string StatusFile() const { return Path("data/status.txt"); }
    // The folder of the running service's output and pid file.
    std::string ServiceFolder() const { return Path("service"); }
    std::string ServiceOutput() const;

    // Replaces the data folder's settings file by the default lines (the job
    // folder, the recorder, the status file) followed by extra lines.
    void WriteSettings(const std::vector<std::string>& extra = {}) const;
    // The recorder's path, for a settings line or a job's process option.
    std::string Recorder() const { return Path("recorder"); }

    // Writes a job file of nodes into the job folder (0600), as a whole:
    // under a temporary name, given to owner, then renamed into place.
    void WriteJob(const std::string& fileName, const JobNodes& nodes, uid_t owner) const;
    void WriteJob(const std::string& fileName, const JobNodes& nodes) const;
    // The nodes of a one-off run request of the job, as the job status page
    // writes it, and of a daily schedule at starttime.
    static JobNodes RunRequest(const std::string& jobName);
    static JobNodes Daily(const std::string& jobName, const std::string& starttime);

    // Runs the service program with arguments to its end (at most timeoutMs):
    // the exit status (-2 when it did not end in time) and its output.
    std::pair<int, std::string> Run(const std::vector<std::string>& arguments, uint32_t timeoutMs = 30000) const;
    // Starts it without waiting, its output going to a file of its own.
    ProgramRun Start(const std::vector<std::string>& arguments) const;

    // The records of the recorder's runs so far, oldest first.
    std::vector<Record> Records() const;
    // Waits until there are at least count records; false after timeoutMs.
    bool WaitForRecords(size_t count, int timeoutMs = 30000) const;

private:
    CoreTest::TempFolder scratch_;
    mutable int runs_ = 0;
};

// The whole text of a file once it holds part; false after timeoutMs.
bool WaitForText(const std::string& file, const std::string& part, int timeoutMs = 30000);
// How often part occurs in the file.
int CountText(const std::string& file, const std::string& part);

}  // namespace ServiceTest
