#include "JobSize.h"

#include "MFileSystemIterator.h"
#include "SourceIterator.h"

#include "IO/ByteSize.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/System.h"
#include "Progress/IProgressHandler.h"

#include <exception>
#include <string>

namespace {

using Core::MString;

constexpr int kConstructorCode = 86262128;
constexpr int kJobNullCode = 77510585;
constexpr int kRunCode = 27854956;
constexpr int kFailedPassCode = 91403611;

bool EditingJob() {
    return Core::GetObjectRegistry()->GetString(MString(Core::RegistryNames::kEditingJob)) ==
           MString(Core::RegistryNames::kOn);
}

// What a pass has counted, and the three job nodes it writes.
struct Estimate {
    int64_t bytes = 0;
    long long files = 0;
    long long folders = 0;
    NodeRef size, fileCount, folderCount;

    explicit Estimate(const JobNodeRef& job)
        : size(job->AddNode(Core::MPathString("Size"), MString(""))),
          fileCount(job->AddNode(Core::MPathString("Files"), MString(""))),
          folderCount(job->AddNode(Core::MPathString("Folders"), MString(""))) {}

    MString SizeText() const { return Core::b2s(bytes); }
    void Write(const MString& sizeText, const MString& filesText, const MString& foldersText) {
        size->SetValue(sizeText);
        fileCount->SetValue(filesText);
        folderCount->SetValue(foldersText);
    }
    void WriteProvisional() {
        const auto parenthesised = [](const MString& text) { return MString("(") + text + MString(")"); };
        Write(parenthesised(SizeText()), parenthesised(MString(files)), parenthesised(MString(folders)));
    }
    // The final values, written only where the job holds others; whether
    // anything was written.
    bool WriteFinal() {
        if (size->GetValue() == SizeText() && fileCount->GetValue() == MString(files) &&
            folderCount->GetValue() == MString(folders))
            return false;
        Write(SizeText(), MString(files), MString(folders));
        return true;
    }
};

}  // namespace

Core::MReference<JobSize> JobSize::Start(JobNodeRef job, JobSizeTimings timings) {
    return Core::Guarded(kConstructorCode, [&] {
        if (!job.IsValid()) Core::Raise(kJobNullCode, "job is null");
        Core::MReference<JobSize> estimator(new JobSize(std::move(job), timings));
        estimator->thread_ = Core::MReference<Core::MThread>(new Core::MThread);
        estimator->thread_->SetPriority(1);  // the pool's lowest
        estimator->thread_->Run(Core::MReference<Core::IRunnable>(estimator));
        return estimator;
    });
}

void JobSize::SetJob(JobNodeRef job) {
    std::lock_guard guard(jobGuard_);
    job_ = std::move(job);
}

JobNodeRef JobSize::CurrentJob() {
    std::lock_guard guard(jobGuard_);
    return job_;
}

void JobSize::Shutdown() {
    Stop();
    thread_->WaitFor();
}

void JobSize::Run() {
    Core::Guarded(kRunCode, [&] {
        while (!Stopped()) {
            try {
                Cycle();
            } catch (const Core::Exception& e) {
                Core::LogException((std::to_string(kFailedPassCode) + "," + e.Message() + ", " + Core::getErrorMsg()).c_str());
            } catch (const std::exception& e) {
                Core::LogException((std::to_string(kFailedPassCode) + "," + e.what() + ", " + Core::getErrorMsg()).c_str());
            }
        }
    });
}

void JobSize::Cycle() {
    if (!requested_.load() || !CurrentJob().IsValid()) {
        Core::Platform::SleepMs(timings_.idle);
        return;
    }
    // A burst of requests costs one pass, begun a settle time after the last.
    while (requested_.exchange(false)) Core::Platform::SleepMs(timings_.settle);
    requested_.store(false);
    Pass(CurrentJob());
}

void JobSize::Pass(const JobNodeRef& job) {
    Core::MReference<Core::IProgressAction> action =
        Core::GetProgressHandler()->StartAction(MString("Estimating Job Size"));
    const auto goOn = [&] { return !requested_.load() && !Stopped() && !action->IsCancelled(); };

    MSourceIterator sources(job);
    Estimate estimate(job);
    const int64_t previous = estimate.size->GetValue().ToIntDef(0);
    uint32_t published = Core::Platform::TickCount();
    for (bool source = sources.First(); source && goOn(); source = sources.Next()) {
        MFileSystemIterator walk(sources.GetFileSystem(), {}, {}, {}, {}, {});
        if (job->FindNode(MString("From"), false).IsValid()) walk.PassOverReservedFolder();
        for (bool entry = walk.First(); entry && goOn(); entry = walk.Next()) {
            Core::Platform::SleepMs(0);
            Core::MReference<Core::IFileSystem> fs = walk.GetSource();
            // A folder adds no bytes, whatever size its file system gives it.
            if (fs->GetAttrib().Pos('d') > 0) {
                ++estimate.folders;
                continue;
            }
            ++estimate.files;
            const int64_t bytes = fs->GetSize();
            if (bytes <= 0) continue;
            estimate.bytes += bytes;
            if (Core::Platform::TickCount() - published <= timings_.publish || estimate.bytes <= previous) continue;
            while (EditingJob() && !requested_.load()) Core::Platform::SleepMs(timings_.editingPoll);
            published = Core::Platform::TickCount();
            estimate.WriteProvisional();
            job->Update(NodeRef());
        }
    }

    // A pass overtaken by a request is dropped; the next one starts afresh.
    // Its action ends too, so the frame shows no estimate that is over.
    if (!requested_.load() && !Stopped()) {
        for (int look = 0; look < timings_.editingLooks && EditingJob(); ++look)
            Core::Platform::SleepMs(timings_.editingStep);
        // A name edit left open (the person moved on without typing, which
        // tells the list nothing) holds the job no longer: the flag goes
        // and the values are written all the same, else they would stay
        // stale until the next change of the selection.
        if (EditingJob())
            Core::GetObjectRegistry()->SetString(MString(Core::RegistryNames::kEditingJob),
                                                 MString(Core::RegistryNames::kOff));
        if (action->IsCancelled()) {
            estimate.Write(MString(""), MString(""), MString(""));
            job->Update(NodeRef());
        } else if (!requested_.load() && estimate.WriteFinal()) {
            job->Update(NodeRef());
        }
    }
    Core::GetProgressHandler()->EndAction(action);
}
