// A stand-in for the job runner while a test writes the files of its run: a
// process named cwjob (a copy of sleep in a folder of the test's own) and
// the job lock, which the engine holds from its start until after its last
// status, held for it by the test process. The lock folder is the test
// process's own (ProgressEnvironment.h), so runners of other test processes
// never count.
#pragma once

#include "Platform/NamedLock.h"
#include "Platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>

namespace ProgressTest {

inline constexpr char kJobLock[] = "Global\\Cairnstow Job Process";

class FakeRunner {
public:
    // The program is kept in folder/bin.
    explicit FakeRunner(std::string folder) : program_(std::move(folder) + "/bin/cwjob") {}
    ~FakeRunner() { Die(); }

    void Start() {
        std::filesystem::create_directories(std::filesystem::path(program_).parent_path());
        if (!std::filesystem::exists(program_)) std::filesystem::copy_file("/bin/sleep", program_);
        lock_ = std::make_unique<Core::Platform::NamedLock>(kJobLock);
        ASSERT_TRUE(lock_->TryAcquire());
        process_ = Core::Platform::ChildProcess::Start({program_, "300"});
        ASSERT_TRUE(process_.Started());
    }
    // Ends as a killed runner does: at once, its lock with it.
    void Die() {
        if (process_.Started() && !process_.IsFinished()) {
            ::kill(process_.Pid(), SIGKILL);
            process_.Wait();
        }
        lock_.reset();
    }

private:
    std::string program_;
    std::unique_ptr<Core::Platform::NamedLock> lock_;
    Core::Platform::ChildProcess process_;
};

}  // namespace ProgressTest
