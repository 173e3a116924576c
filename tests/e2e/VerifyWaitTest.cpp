// A backup that verifies itself in a run of its own: the cwjob a caller
// started ends only after that verify run, with its result (1 when the
// verify found a difference), its lines before the caller goes on, and the
// job lock free for the caller's next job. As the test's account and as an
// ordinary one.
#include "JobWorld.h"

#include "Platform/NamedLock.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "TempFolder.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

enum class Account { Own, Ordinary };

struct VerifyCase {
    const char* name;
    Account account;
    bool changedBeforeTheVerify;  // the source changes while the verify run starts
    int exitStatus;
};

void PrintTo(const VerifyCase& c, std::ostream* out) { *out << c.name; }

// A run of the staged cwjob as the test's account or as nobody, its
// standard output and error in a file.
class JobProcess {
public:
    JobProcess(const JobWorld& world, const std::string& job, std::optional<uid_t> user) : outputFile_(world.Path("run.out")) {
        Core::Platform::StartOptions options;
        options.workingFolder = world.Root();
        options.outputFile = outputFile_;
        options.user = user;
        fs::remove(outputFile_);
        process_ = Core::Platform::ChildProcess::Start({Core::Platform::ExecutableFolder() + "cwjob", job}, options);
    }
    ~JobProcess() {
        if (process_.Started() && !process_.IsFinished()) ::kill(process_.Pid(), SIGKILL);
    }
    std::string Output() const { return CoreTest::ReadFile(outputFile_); }
    // The exit status; -2 when it did not end within timeoutMs.
    int Wait(uint32_t timeoutMs) { return process_.WaitFor(timeoutMs) ? process_.ExitCode() : -2; }
    bool Ended() { return process_.IsFinished(); }

private:
    std::string outputFile_;
    Core::Platform::ChildProcess process_;
};

class VerifyWait : public ::testing::TestWithParam<VerifyCase> {};

}  // namespace

TEST_P(VerifyWait, TheCallersRunEndsWithItsVerifyRunAndTakesItsResult) {
    std::optional<uid_t> user;
    JobWorld world;
    const passwd* nobody = nullptr;
    if (GetParam().account == Account::Ordinary) {
        std::string whyNot;
        nobody = E2E::OrdinaryUser(whyNot);
        if (nobody == nullptr) GTEST_SKIP() << whyNot;
        user = nobody->pw_uid;
    }
    const std::string source = world.Path("src");
    E2E::WriteSampleFile(source + "/a.txt", 5000, 1);
    E2E::WriteSampleFile(source + "/sub/b.bin", 70000, 2);
    JobText job = E2E::ArchiveBackup(world, source);
    job.Set("Settings/Backup/VerifyType", "Secure");
    world.WriteJob("daily.xml", job);
    world.WriteJob("other.xml", E2E::PlainBackup(world, source, "other"));
    if (nobody != nullptr) ASSERT_EQ(world.GiveTo(nobody->pw_uid, nobody->pw_gid), "");

    JobProcess run(world, "daily.xml", user);
    if (GetParam().changedBeforeTheVerify) {
        // The backup has ended; its verify run waits seconds before it compares.
        ASSERT_TRUE(E2E::WaitUntil([&] { return run.Output().find("Backup Completed") != std::string::npos; }, 60000))
            << run.Output();
        E2E::WriteSampleFile(source + "/a.txt", 5000, 3);
    }
    const int status = run.Wait(120000);
    // At the caller's end, and not later, the verify run has ended.
    const bool lockFree = !Core::Platform::NamedLock::IsHeld("Global\\Cairnstow Job Process");
    const std::string log = world.LogText("cairnstow.log");
    EXPECT_EQ(status, GetParam().exitStatus) << run.Output() << log;
    EXPECT_TRUE(lockFree);
    const char* verifyEnd = GetParam().exitStatus == 0 ? "STATUS(286): Verify Completed" : "STATUS(386): Verify Failed";
    EXPECT_NE(log.find(verifyEnd), std::string::npos) << log;
    const std::string output = run.Output();
    const size_t backupLine = output.find("Backup Completed [Copied: ");
    const size_t verifyLine = output.find(GetParam().exitStatus == 0 ? "Verify Completed [Time: " : "Verify Failed");
    ASSERT_NE(backupLine, std::string::npos) << output;
    ASSERT_NE(verifyLine, std::string::npos) << "the verify's last line comes before the caller's end\n" << output;
    EXPECT_LT(backupLine, verifyLine) << output;
    EXPECT_NE(world.StatusValue("daily.status", "CurrentTask"), "Starting Verify");

    // The caller's next job finds no job running.
    JobProcess next(world, "other.xml", user);
    EXPECT_EQ(next.Wait(60000), 0) << next.Output() << world.LogText("cairnstow.log");
    EXPECT_EQ(world.LogText("cairnstow.log").find("A Backup Job Is Already Running"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    BothResults, VerifyWait,
    ::testing::Values(VerifyCase{"PassedAsTheTestsAccount", Account::Own, false, 0},
                      VerifyCase{"FoundADifferenceAsTheTestsAccount", Account::Own, true, 1},
                      VerifyCase{"PassedAsAnOrdinaryUser", Account::Ordinary, false, 0}),
    [](const ::testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });
