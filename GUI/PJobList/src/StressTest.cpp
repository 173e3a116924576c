#include "StressTest.h"

#include "IndexWalk.h"
#include "JobNode.h"
#include "JobTreeWalk.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "Thread/MThread.h"

#include <atomic>

namespace JobList {

namespace {

constexpr int kStressCode = 17905200;

// Shared by every worker; it only decides when they pause.
std::atomic<int> stressStepCount{0};

// Between two actions: now and then a pause of up to 10 ms, so that the
// workers interleave differently from pass to pass.
void Pace() {
    const int taken = stressStepCount.fetch_add(1, std::memory_order_relaxed);
    if (taken % 2871 == 0) Core::Platform::SleepMs(static_cast<uint32_t>((taken + 1) % 11));
}

JobNodeRef JobListRoot() {
    return JobNodeRef(Core::IObjectRegistry::GetInstance()->Get("backup/job_list"));
}

// Walks the tree, finding each node again by its name from the root and
// telling its observers that it changed.
class StressTest : public Core::MRunnable {
public:
    void Run() override {
        while (!Stopped()) {
            Pace();
            const JobNodeRef root = JobListRoot();
            Pace();
            if (!root.IsValid()) Core::Raise(kStressCode, "Tree root is null");
            WalkJobTree(NodeRef(root), [&](const NodeRef& node, int) {
                Pace();
                const NodeRef found = root->FindNode(node->GetName(), false);
                Pace();
                if (!found.IsValid()) return;
                (void)found->GetValue();
                Pace();
                found->Update(NodeRef());
                Pace();
            });
        }
    }
};

// Makes each job of the list the current job in turn.
class StressTest2 : public Core::MRunnable {
public:
    void Run() override {
        const auto registry = Core::IObjectRegistry::GetInstance();
        while (!Stopped()) {
            Pace();
            const JobNodeRef root = JobListRoot();
            Pace();
            if (!root.IsValid() || !root->HasChildren()) continue;
            IndexWalk(root->GetChildren(), [&](const NodeRef& job) {
                Pace();
                registry->Set("backup/current_job", Core::MReference<Core::IObject>(job));
                Pace();
                return !Stopped();
            });
        }
    }
};

template <class Runnable>
Core::MReference<Core::MRunnable> Start() {
    const Core::MReference<Core::MRunnable> runnable(new Runnable);
    Core::MReference<Core::MThread> thread(new Core::MThread);
    thread->Run(Core::MReference<Core::IRunnable>(runnable));
    return runnable;
}

}  // namespace

std::vector<Core::MReference<Core::MRunnable>> StartStressTest() {
    std::vector<Core::MReference<Core::MRunnable>> started;
    for (int i = 0; i < 5; ++i) started.push_back(Start<StressTest2>());
    for (int i = 0; i < 5; ++i) started.push_back(Start<StressTest>());
    return started;
}

}  // namespace JobList
