/*
 * Lets the size estimator count real files in a temporary folder and reads the Size, Files and
 * Folders it writes into the job tree. A request starts a pass after a settling time; the pass
 * opens a progress action, asks it whether it is cancelled while it walks, writes its values and
 * ends the action. RecordingProgress sits at that point: its counters tell the tests when a pass
 * has ended, and its callback lets them step into a running one. The later tests put a JobMonitor
 * in front, which starts the estimator itself and follows the Sources node.
 */
#include "BackupTestSupport.h"
#include "FailureText.h"
#include "JobMonitor.h"
#include "JobSize.h"
#include "JobTrees.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "Progress/IProgressHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using BackupTest::AddLevels;
using BackupTest::WaitUntil;
using Core::MString;

// Tells a node that is absent from one with an empty value, a difference the test of the cancelled
// pass depends on.
std::string ValueOf(const JobNodeRef& job, const char* name) {
    NodeRef node = job->FindNode(MString(name), false);
    return node.IsValid() ? std::string(node->GetValue().view()) : "<missing>";
}

// The job's three values at each notice its observers hear.
class ValueRecorder : public IDomainObserver {
public:
    explicit ValueRecorder(JobNodeRef job) : job_(std::move(job)) {}
    void Update(Core::MReference<IDomainObject>) override {
        // Notices may come on the estimator's thread while the test reads the list, so both sides
        // take the lock.
        std::lock_guard guard(lock_);
        sizes_.push_back(ValueOf(job_, "Size") + "|" + ValueOf(job_, "Files") + "|" + ValueOf(job_, "Folders"));
    }
    void Remove(Core::MReference<IDomainObject>) override {}
    std::vector<std::string> Seen() {
        std::lock_guard guard(lock_);
        return sizes_;
    }

private:
    JobNodeRef job_;
    std::mutex lock_;
    std::vector<std::string> sizes_;
};

// A progress display that counts the actions and lets a test act when a
// pass asks whether it is cancelled.
class RecordingProgress : public Core::IProgressHandler {
public:
    class Action : public Core::IProgressAction {
    public:
        explicit Action(RecordingProgress& owner) : owner_(owner) {}
        // Passes on how many passes have started, so a test can act in the first one and leave the
        // second alone. Without a callback the pass is never cancelled.
        bool IsCancelled() override { return owner_.onAsked ? owner_.onAsked(owner_.started.load()) : false; }

    private:
        RecordingProgress& owner_;
    };

    Core::MReference<Core::IProgressAction> StartAction(const MString& title) override {
        EXPECT_EQ(title, MString("Estimating Job Size"));
        ++started;
        return Core::MReference<Core::IProgressAction>(new Action(*this));
    }
    // The tests read the job's values as soon as this count is reached, so a pass has to write
    // them before it ends its action.
    void EndAction(Core::MReference<Core::IProgressAction>) override { ++ended; }

    // Atomic because the test thread polls them while a pass changes them.
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    // Answers IsCancelled, given the number of actions started so far.
    std::function<bool(int)> onAsked;
};

// Short waits in place of the real ones. Tests that need another settle or publish time copy this
// and change the one field.
constexpr JobSizeTimings kQuick{10, 50, 60000, 10, 5, 10};

class JobSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A plain pointer beside the registered reference; it stays usable until TearDown puts
        // another handler in its place.
        progress_ = new RecordingProgress;
        Core::SetProgressHandler(Core::MReference<Core::IProgressHandler>(progress_));
        AddLevels(job_, {"Sources", "include", "file://", folder_.Path().c_str()}, "include");
    }
    void TearDown() override {
        // Comes first: a pass still running holds an action that refers to the recording handler,
        // which the next line lets go.
        if (estimator_.IsValid()) estimator_->Shutdown();
        Core::SetProgressHandler(Core::MReference<Core::IProgressHandler>(new Core::IProgressHandler));
        // The registry is shared by the whole process, so the flag is put back for the tests that
        // follow.
        Core::GetObjectRegistry()->SetString(MString("editing_job"), MString("0"));
    }

    void Start(JobSizeTimings timings = kQuick) {
        estimator_ = JobSize::Start(job_, timings);
        estimator_->RequestEstimate();
    }
    bool PassesEnded(int count) {
        // Satisfied by more passes than asked for; where the exact number matters, the tests check
        // started as well.
        return WaitUntil([&] { return progress_->ended.load() >= count; }, 10000);
    }
    std::string Values() { return ValueOf(job_, "Size") + "|" + ValueOf(job_, "Files") + "|" + ValueOf(job_, "Folders"); }

    CoreTest::TempFolder folder_;
    JobNodeRef job_ = BackupTest::NewJob();
    RecordingProgress* progress_ = nullptr;
    JobSizeRef estimator_;
};

TEST_F(JobSizeTest, FinalValuesCountEveryEntryOfTheSources) {
    CoreTest::WriteFile(folder_ / "one", "x");
    CoreTest::WriteFile(folder_ / "kilo.tmp", std::string(1024, 'k'));
    std::filesystem::create_directory(folder_ / "sub");
    CoreTest::WriteFile(folder_ / "sub/two", std::string(2000, 't'));
    CoreTest::WriteFile(folder_ / "sub/empty", "");
    // Neither setting may change the count: with kilo.tmp excluded there would be 3 files and 2
    // KB. The bytes are 1 + 1024 + 2000 + 0.
    AddLevels(job_, {"Settings", "Backup", "Exclude"}, "tmp");
    AddLevels(job_, {"Settings", "Backup", "BackupType"}, "Incremental");
    Start();
    ASSERT_TRUE(PassesEnded(1));
    // 3025 bytes; the source folder and sub are the folders.
    EXPECT_EQ(Values(), "3 KB|4|2");
}

TEST_F(JobSizeTest, JobWithoutSourcesIsZero) {
    JobNodeRef empty = BackupTest::NewJob();
    // Kept in the fixture's member although it serves another job, so that TearDown shuts it down.
    estimator_ = JobSize::Start(empty, kQuick);
    estimator_->RequestEstimate();
    ASSERT_TRUE(PassesEnded(1));
    EXPECT_EQ(ValueOf(empty, "Size") + "|" + ValueOf(empty, "Files") + "|" + ValueOf(empty, "Folders"), "0 KB|0|0");
}

TEST_F(JobSizeTest, ProvisionalValuesInParenthesesThenFinalOnes) {
    for (int i = 0; i < 2000; ++i) CoreTest::WriteFile(folder_ / std::string("f").append(std::to_string(i)), "0123456789");
    Core::MReference<ValueRecorder> recorder(new ValueRecorder(job_));
    // Added before the start, so the first provisional values are not missed.
    job_->AddObserver(ObserverRef(recorder));
    JobSizeTimings timings = kQuick;
    // Lets the pass publish without waiting between two provisional values, so some appear even if
    // the walk is quick.
    timings.publish = 0;
    Start(timings);
    ASSERT_TRUE(PassesEnded(1));
    const std::vector<std::string> seen = recorder->Seen();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().front(), '(');
    // 2000 files of 10 bytes are 19.5 KB, rounded up; the parentheses are gone from the final
    // values.
    EXPECT_EQ(seen.back(), "20 KB|2000|1");

}

TEST_F(JobSizeTest, BurstOfRequestsSettlesIntoOnePass) {
    JobSizeTimings timings = kQuick;
    // Longer than the 100 ms between the requests, so each request arrives while the one before is
    // still settling and starts the wait again.
    timings.settle = 300;
    estimator_ = JobSize::Start(job_, timings);
    uint32_t lastRequest = 0;
    for (int i = 0; i < 3; ++i) {
        estimator_->RequestEstimate();
        lastRequest = Core::Platform::TickCount();
        Core::Platform::SleepMs(100);
    }
    std::atomic<uint32_t> startedAt{0};
    progress_->onAsked = [&](int) {
        // The first question of the pass stands for its start; 0 means not asked yet.
        if (startedAt.load() == 0) startedAt = Core::Platform::TickCount();
        return false;
    };
    ASSERT_TRUE(PassesEnded(1));
    // Unsigned subtraction, so the gap comes out right even if the tick count wraps in between.
    EXPECT_GE(startedAt.load() - lastRequest, 300u);
    Core::Platform::SleepMs(100);
    EXPECT_EQ(progress_->started.load(), 1);
}

TEST_F(JobSizeTest, RequestDuringAWalkAbandonsItAndStartsAfresh) {
    for (const char* name : {"a", "b", "c"}) CoreTest::WriteFile(folder_ / name, "abc");
    progress_->onAsked = [&](int started) {
        // Called from within the pass itself, and perhaps several times, yet a single further pass
        // may follow. The second pass asks for nothing and so runs to its end.
        if (started == 1) estimator_->RequestEstimate();
        return false;
    };
    Start();
    ASSERT_TRUE(PassesEnded(2));
    EXPECT_EQ(progress_->started.load(), 2);
    // Nine bytes already count as 1 KB, since sizes are rounded up.
    EXPECT_EQ(Values(), "1 KB|3|1");
}

TEST_F(JobSizeTest, CancelledPassLeavesTheValuesEmpty) {
    CoreTest::WriteFile(folder_ / "a", "abc");
    // An old value must not survive: after the cancelled pass all three nodes exist and are empty,
    // Files and Folders included, which were not there before.
    AddLevels(job_, {"Size"}, "9 KB");
    progress_->onAsked = [](int) { return true; };
    Start();
    ASSERT_TRUE(PassesEnded(1));
    EXPECT_EQ(Values(), "||");
}

// A new job's name edit that the person left without typing stays open for
// the list: the pass ends it and still writes what it counted.
TEST_F(JobSizeTest, EditOfTheJobNameKeptOpenIsEndedAndTheFinalValuesAreWritten) {
    CoreTest::WriteFile(folder_ / "a", "abc");
    Core::GetObjectRegistry()->SetString(MString("editing_job"), MString("1"));
    Start();
    ASSERT_TRUE(PassesEnded(1));
    // The pass itself puts the flag back to 0.
    EXPECT_EQ(Core::GetObjectRegistry()->GetString(MString("editing_job")), MString("0"));
    EXPECT_EQ(Values(), "1 KB|1|1");
}

TEST_F(JobSizeTest, FailedPassIsLoggedAndTheNextRequestIsServed) {
    // An address kind that cannot be walked makes the pass fail beside the good source.
    AddLevels(job_, {"Sources", "include", "nosuch://", "x"}, "include");
    Start();
    ASSERT_TRUE(WaitUntil([] { return BackupTest::LogHasLineHolding("errors.log", "91403611,"); }, 30000));
    // Takes the bad source out again, so the next pass meets just the empty temporary folder: no
    // files, one folder. The estimator has to be alive to serve it.
    job_->FindNode(MString("Sources"), false)->FindChild(MString("include"))->FindChild(MString("nosuch://"))->Delete();
    estimator_->RequestEstimate();
    ASSERT_TRUE(WaitUntil([&] { return Values() == "0 KB|0|1"; }, 30000));
}

TEST(JobSizeStartTest, EmptyJobIsRefused) {
    // Compares the beginning alone, since the text goes on after the bracket with a part that
    // varies.
    EXPECT_EQ(CoreTest::FailureText([] { JobSize::Start(JobNodeRef()); }).rfind("86262128,77510585,job is null[MTID:", 0), 0u);
}

// The monitor runs its estimator with the real waits: a pass begins two
// seconds after the last change.
TEST(JobMonitorTest, FollowsTheSourcesOfItsJob) {
    CoreTest::TempFolder folder;
    CoreTest::WriteFile(folder / "a", "abc");
    JobNodeRef job = BackupTest::NewJob();
    Core::MReference<JobMonitor> monitor(new JobMonitor);
    monitor->SetJob(job);
    // A new job has no Sources node; SetJob made it, so that there is something to observe even
    // before a source is chosen.
    NodeRef sources = job->FindNode(MString("Sources"), false);
    ASSERT_TRUE(sources.IsValid());
    EXPECT_TRUE(sources->GetObservers()->Contains(ObserverRef(monitor)));
    ASSERT_TRUE(WaitUntil([&] { return ValueOf(job, "Size") == "0 KB"; }, 30000));

    AddLevels(job, {"Sources", "include", "file://", folder.Path().c_str()}, "include");
    // The test gives the notice of the change itself, which makes the monitor ask for a new
    // estimate.
    sources->Update(NodeRef());
    ASSERT_TRUE(WaitUntil([&] { return ValueOf(job, "Files") == "1"; }, 30000));

    JobNodeRef other = BackupTest::NewJob("other");
    monitor->SetJob(other);
    // Changing the job has to detach the monitor from the old one, or changes there would go on
    // starting estimates.
    EXPECT_FALSE(sources->GetObservers()->Contains(ObserverRef(monitor)));
    EXPECT_TRUE(other->FindNode(MString("Sources"), false).IsValid());
    ASSERT_TRUE(WaitUntil([&] { return ValueOf(other, "Size") == "0 KB"; }, 30000));
    // Lets go of the job first, so no further notice arrives, and then stops the estimator.
    monitor->SetJob(JobNodeRef());
    monitor->GetEstimator()->Shutdown();
}

// The switch is read once per process: a process of its own.
TEST(JobMonitorDeathTest, SwitchedOffBySettingNothingIsObservedOrWritten) {
    // Runs the test program anew for the child, so the switch has not been read there by an
    // earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The switch is turned back before the second SetJob, which must still do nothing because the
    // first reading is kept. The child reports by its exit code: 0 if no Sources node and no
    // estimator came into being.
    EXPECT_EXIT(
        {
            Core::GetObjectRegistry()->SetString(MString("config/disablejobsummary"), MString("1"));
            JobNodeRef job = BackupTest::NewJob();
            Core::MReference<JobMonitor> monitor(new JobMonitor);
            monitor->SetJob(job);
            Core::GetObjectRegistry()->SetString(MString("config/disablejobsummary"), MString("0"));
            monitor->SetJob(job);
            std::_Exit(!job->FindNode(MString("Sources"), false).IsValid() && !monitor->GetEstimator().IsValid() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
