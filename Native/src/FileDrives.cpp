/*
 * Lists the mounted drives on a background thread and makes readers block until the list is there.
 * Start hands a new object to a thread, whose Run calls Build and then publishes the result under
 * mutex_ by setting ready_. Count and At first pass through WaitReady, so they need no order of
 * calls between them. Once ready_ is true drives_ is not written again, which is why both read it
 * after the lock is released.
 */
#include "FileDrives.h"

#include "CheckAvail.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/MountTable.h"
#include "Platform/System.h"
#include "Thread/MThread.h"


namespace {

using namespace Core::Platform;

// The probes are looked at this often while the list waits for them.
constexpr uint32_t kProbePollMs = 10;

// The setting "config/native/drive_timeout" in seconds; 5 without one.
int TimeoutSetting() {
    try {
        return static_cast<int>(
            Core::GetObjectRegistry()->GetString(Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kNativeDriveTimeout).ToIntDef(5));
    } catch (...) {
        return 5;  // no registry, or another kind of object under the name
    }
}

// An empty reference marks a drive that needs no probe and counts as done, so a table without
// fixed or network drives waits for nothing.
bool AllDone(const std::vector<Core::MReference<CheckAvail>>& probes) {
    for (const auto& probe : probes)
        if (probe.IsValid() && !probe->Done()) return false;
    return true;
}

}  // namespace

Core::MReference<FileDrives> FileDrives::Shared() {
    static std::mutex creating;
    // Never destroyed: probes and readers may outlive the static objects.
    static auto* shared = new Core::MReference<FileDrives>;
    // Makes the check and the start one step: two first callers at once would otherwise each start
    // a list.
    const std::lock_guard lock(creating);
    if (!shared->IsValid()) *shared = Start("/proc/self/mountinfo", std::nullopt);
    return *shared;
}

Core::MReference<FileDrives> FileDrives::Start(std::string mountTable, std::optional<int> timeoutSeconds) {
    Core::MReference<FileDrives> drives(new FileDrives(std::move(mountTable), timeoutSeconds));
    Core::MReference<Core::MThread> thread(new Core::MThread);
    thread->Run(drives);
    return drives;
}

FileDrives::FileDrives(std::string mountTable, std::optional<int> timeoutSeconds)
    : mountTable_(std::move(mountTable)), timeoutSeconds_(timeoutSeconds) {}

void FileDrives::Run() {
    std::vector<Drive> drives;
    // Readers wait for the list, so a failure still completes it (empty).
    Core::GuardedNoThrow(40627193, [&] { drives = Build(); });
    {
        // Build has finished by now, so the lock covers only the hand-over and not the wait for
        // probes.
        const std::lock_guard lock(mutex_);
        drives_ = std::move(drives);
        ready_ = true;
    }
    readyChanged_.notify_all();
}

std::vector<FileDrives::Drive> FileDrives::Build() const {
    std::vector<MountEntry> mounts = ReadMountTable(mountTable_);
    std::erase_if(mounts, [](const MountEntry& mount) { return !IsDrive(mount); });
    // The cut comes before the probing, so a drive that then fails its probe still uses up a
    // place.
    if (mounts.size() > kMaxDrives) mounts.resize(kMaxDrives);

    // First pass: probe the drives that may hang.
    std::vector<DriveKind> kinds;
    // Shares its index with mounts and kinds; the second pass relies on that.
    std::vector<Core::MReference<CheckAvail>> probes(mounts.size());
    for (size_t i = 0; i < mounts.size(); ++i) {
        kinds.push_back(KindOf(mounts[i]));
        if (kinds[i] == DriveKind::Fixed || kinds[i] == DriveKind::Network)
            probes[i] = CheckAvail::Start(mounts[i].mountPoint);
    }
    // Taken after the last probe was started: all share one time-out, so several dead drives cost
    // no more than one. A setting of 5 gives 5000 ms; 0 or less skips the wait.
    const uint32_t start = Core::Platform::TickCount();
    const int timeout = timeoutSeconds_ ? *timeoutSeconds_ : TimeoutSetting();
    const uint32_t timeoutMs = timeout > 0 ? static_cast<uint32_t>(timeout) * 1000u : 0u;
    while (!AllDone(probes) && Core::Platform::TickCount() - start < timeoutMs) Core::Platform::SleepMs(kProbePollMs);

    // Second pass: list what answered.
    std::vector<Drive> drives;
    for (size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry& mount = mounts[i];
        const CheckAvail* probe = probes[i].IsValid() ? &*probes[i] : nullptr;
        // A probe still running now drops its drive for good, while one that finished after the
        // wait ended still counts.
        if (probe != nullptr && !(probe->Done() && probe->Available())) continue;
        Drive drive{mount.mountPoint, KindText(kinds[i]), DefaultLabel(kinds[i]), LargestFileForType(mount.type)};
        const std::string label =
            kinds[i] == DriveKind::Network ? NetworkLabel(mount.source) : VolumeLabel(mount);
        if (!label.empty()) drive.label = label;
        drives.push_back(std::move(drive));
    }
    return drives;
}

void FileDrives::WaitReady() {
    std::unique_lock lock(mutex_);
    readyChanged_.wait(lock, [&] { return ready_; });
}

int FileDrives::Count() {
    WaitReady();
    return static_cast<int>(drives_.size());
}

FileDrives::Drive FileDrives::At(int index) {
    WaitReady();
    // A negative index turns into a huge size_t, so at() throws std::out_of_range for it as for
    // one past the end.
    return drives_.at(static_cast<size_t>(index));
}
