/*
 * Runs the copy, erase and reopen sequence on a worker thread and reports how far it is. The job
 * and the engine's thread meet only in Shared(): the drive, the erase mode and the disc type are
 * read from there, and the step list, the done flags, the copy folder and the failure text are
 * written there. BackgroundJobPercent turns the step list, the flags and the start tick of the
 * current step into a percentage. The drive must be set before the job starts, as Steps reads it
 * once.
 */
#include "MBackgroundCopyErase.h"

#include "DiscClock.h"
#include "DiscDrives.h"
#include "DiscProgress.h"
#include "DiscReader.h"
#include "DiscServiceClient.h"
#include "DiscShared.h"
#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

constexpr int kRunCode = 61736404;
constexpr int kCopyFailedCode = 61736405;
constexpr int kEraseTooLongCode = 61736406;
constexpr uint32_t kProgressPollMs = 3000;

// Sets the step's flag and clears that of the step after it, which is now the current one:
// MarkDone(0) leaves stepDone[0] at 1 and stepDone[1] at 0. The last slot has no successor to
// clear.
void MarkDone(int index) {
    DiscShared& shared = Shared();
    shared.stepDone[static_cast<size_t>(index)] = 1;
    if (index + 1 < DiscProgress::kMaxSteps) shared.stepDone[static_cast<size_t>(index) + 1] = 0;
}

// A folder for this job's copies. The copies may become all that is left of
// the medium's content, so they lie where no start of a program empties
// anything: in the data folder's "DiscCopies" (beside the staged archives
// only when the data folder is unknown).
std::string NewCopyFolder(const std::string& drive) {
    static std::atomic<int> jobs{0};
    std::string parent = std::string(Core::FindDataFolder().folder.view());
    if (parent.empty()) {
        // Both parents end in "/", so the name can be appended without a separator.
        parent = Shared().discTempFolder.Get();
    } else {
        parent += "/DiscCopies/";
        if (!MakeFolders(parent, 0700)) Core::RaiseWithSystemText(kCopyFailedCode, "Unable to create " + parent, errno);
    }
    std::string name = drive;
    // "img0:" becomes "img0". Time, process id and the counter together keep two jobs apart even
    // when they start within the same second, in one process or in two.
    std::erase(name, ':');
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return parent + name + "-" + stamp + "-" + std::to_string(::getpid()) + "-" + std::to_string(++jobs);
}

}  // namespace

MBackgroundCopyErase::MBackgroundCopyErase(bool copy) : copy_(copy) {}

// No exception of Steps leaves this method; its text is stored for the engine's thread instead.
void MBackgroundCopyErase::Run() {
    DiscShared& shared = Shared();
    shared.backgroundRunning = 1;
    try {
        Core::Guarded(kRunCode, [&] { Steps(); });
    } catch (const Core::Exception& e) {
        shared.backgroundFailure.Set(e.Message());
    } catch (...) {
        shared.backgroundFailure.Set(std::to_string(kRunCode) + ",Unknown Error");
    }
    // Cleared after the failure is stored, so that whoever waits for this flag finds the text. It
    // is also cleared before fileSystems is read: the destructor of Counted lowers its count first
    // and reads this flag second, so at least one of the two sides sees the other gone and ends
    // the service.
    shared.backgroundRunning = 0;
    WriteDiscLog("Background copy erase ended");
    // The last file system went while the job ran: nothing uses the service now.
    if (shared.fileSystems == 0) Core::GuardedNoThrow(kRunCode, [] { DiscService::EndService(); });
}

void MBackgroundCopyErase::Steps() {
    DiscShared& shared = Shared();
    WriteDiscLog("Background copy erase starting");
    const bool quick = shared.quickErase;
    std::vector<int> steps = DiscProgress::BackgroundSteps(copy_, shared.isDvd, quick);
    // Padded to the full size so that the loop overwrites each slot and nothing of an earlier
    // job's list or flags remains.
    steps.resize(DiscProgress::kMaxSteps, DiscProgress::kEnd);
    for (int i = 0; i < DiscProgress::kMaxSteps; ++i) {
        shared.backgroundSteps[static_cast<size_t>(i)] = steps[static_cast<size_t>(i)];
        shared.stepDone[static_cast<size_t>(i)] = 0;
        WriteDiscLog("Background op " + std::to_string(i) + " is " + std::to_string(steps[static_cast<size_t>(i)]));
    }
    const std::string drive = shared.backgroundDrive.Get();
    // Index into the list just published. With a copy the erase is step 1 and the reopening step
    // 2; without one they are steps 0 and 1. It must keep pace with the list, because the erase
    // limit below is taken from the weight at this index.
    int step = 0;

    if (copy_) {
        WriteDiscLog("Background copy copying files");
        shared.stepStartTick = DiscClock::Tick();
        const auto images = DiscMedia::ParseImageDrives(Setting(DiscMedia::kImageDrivesSetting));
        const std::string folder = NewCopyFolder(drive);
        std::string error;
        // Everything on the medium survives the erase, or the erase does not
        // happen (and the partial copy goes).
        if (!DiscMedia::CopyTree(DiscMedia::DrivePath(drive, images), 0, folder, error)) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            Core::Raise(kCopyFailedCode, "Unable to copy the medium before erasing it: " + error);
        }
        // Set once the tree is complete and before the erase begins: the shared name never points
        // to a partial copy, and a later failure still leaves the copy's place known.
        shared.copyFolder.Set(folder);
        WriteDiscLog("Copied the medium to " + folder);
        MarkDone(step++);
    }

    WriteDiscLog("Background copy erase calling erase");
    shared.stepStartTick = DiscClock::Tick();
    DiscService::CdAction("erase", quick ? "quickerase=1" : "quickerase=0");
    // The erase is asked about every 3 s, for at most three times its
    // expected duration.
    const uint32_t limitMs = static_cast<uint32_t>(DiscProgress::StepWeight(steps[static_cast<size_t>(step)])) * 3000;
    // The limit is three times the weight in seconds: a weight of 60 gives 60 * 3000 = 180000 ms.
    const uint32_t eraseStart = DiscClock::Tick();
    for (;;) {
        DiscClock::Sleep(kProgressPollMs);
        // Tested before the limit, so an erase that is found finished at the last poll still
        // counts. An answer without a leading number reads as 0 and, like the "1" of a timed-out
        // "progress", keeps the loop waiting.
        if (std::atoi(DiscService::CdAction("progress", "").c_str()) >= 100) break;
        if (DiscClock::Tick() - eraseStart > limitMs) Core::Raise(kEraseTooLongCode, "The erase of the medium did not end in time");
    }
    MarkDone(step++);
    // The percentage is estimated from the time spent in the current step, so the clock starts
    // anew for the reopening.
    shared.stepStartTick = DiscClock::Tick();

    // The order matters: the drive is closed before the service goes down, and "loadmedia" is the
    // command that starts it again, before "open" can reach the drive. The three pauses add 15 s
    // to the job. If a command raises, the step stays unmarked and Run stores the failure.
    DiscService::CdAction("close", "");
    DiscClock::Sleep(5000);
    DiscService::RestartService();
    DiscClock::Sleep(5000);
    DiscService::CdAction("loadmedia", "drive=" + drive);
    DiscClock::Sleep(5000);
    DiscService::CdAction("open", "drive=" + drive);
    MarkDone(step);
}

int BackgroundJobPercent() {
    DiscShared& shared = Shared();
    std::array<int, DiscProgress::kMaxSteps> steps{};
    std::array<int, DiscProgress::kMaxSteps> done{};
    // The values are copied one by one without a common lock, so a step ending meanwhile may show
    // in part of them. Until a queued job reaches Steps, they are still those of the job before,
    // or the initial zeros.
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i] = shared.backgroundSteps[i];
        done[i] = shared.stepDone[i];
    }
    const DiscProgress::BackgroundEstimate estimate = DiscProgress::EstimateBackground(steps, done, DiscClock::Tick() - shared.stepStartTick);
    WriteDiscLog("allwork: " + std::to_string(estimate.allwork) + ", done: " + std::to_string(estimate.done) +
                 ", max: " + std::to_string(estimate.max));
    if (estimate.allwork == 0) WriteDiscLog("ERROR: allwork = 0");
    WriteDiscLog("background progress is " + std::to_string(estimate.percent));
    return estimate.percent;
}
