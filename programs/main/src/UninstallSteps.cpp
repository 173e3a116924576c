#include "UninstallSteps.h"

#include "CleanDialog.h"
#include "CompanionPrograms.h"
#include "FolderCleanup.h"
#include "MainServices.h"
#include "UninstallPreference.h"
#include "UserDataRoot.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/FileIO.h"
#include "Platform/NamedLock.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <unistd.h>

namespace MainProgram {

namespace {

constexpr int kUninstallCode = 73920518;
constexpr int kRefused = 1;
constexpr uint32_t kServiceStopWaitMs = 7000;
constexpr uint32_t kServiceRemoveWaitMs = 3000;
constexpr char kJobStillRunning[] = "A Cairnstow job is still running. Uninstallation will stop.";

// Takes the job lock for the rest of the process; false when a job holds it
// (or it cannot be taken at all).
bool HoldJobLock() {
    try {
        auto* lock = new Core::Platform::NamedLock(kJobLock);  // held until the process ends
        if (lock->TryAcquire()) return true;
        delete lock;
    } catch (...) {
        Core::LogCaught(kUninstallCode);
    }
    return false;
}

// The data folder as the path variable "%APPDATA%" names it.
std::string DataFolder() { return std::string(Core::MPathString(Core::MString("%APPDATA%")).EvalEnv().view()); }

// Deletes the user data: the product's own folder, contents first, and the
// maker's folder above it when that leaves it empty (other products of the
// maker keep their data there); never a folder that the clean-up rules
// refuse (the root, the home or program folder, one above the program).
void DeleteUserData() {
    const UserDataRoot root = FindUserDataRoot(DataFolder());
    // The settings are written a last time and every object let go first.
    Core::CloseObjectRegistry();
    if (root.product.empty()) return;
    const std::string programFolder = Core::Platform::ExecutableFolder();
    if (const std::string refusal = CleanupRefusal(root.product, {programFolder}); !refusal.empty()) {
        Core::LogError(kUninstallCode, "The user data at " + root.product + " is not deleted: " + refusal);
        return;
    }
    DeleteFolderContents(root.product);
    ::rmdir(root.product.c_str());
    // Only an empty folder can be removed, so the maker's folder goes only
    // when nothing else is left in it.
    if (!root.maker.empty() && CleanupRefusal(root.maker, {programFolder}).empty()) ::rmdir(root.maker.c_str());
    Core::GuardedNoThrow(kUninstallCode, [] {
        Core::Platform::RegistryStore(Core::Platform::RegistryHive::LocalMachine).DeleteKey(Core::kDataFolderKey);
    });
}

}  // namespace

void RunAskClean() {
    if (!HoldJobLock()) {
        ShowMessage(kJobStillRunning);
        EndProcess(kRefused);
    }
    WriteUninstallPreference(AskToDeleteUserData());
    EndProcess(0);
}

void RunUninstall() {
    if (!HoldJobLock()) EndProcess(kRefused);
    const std::string marker = Core::Platform::ExecutableFolder() + kStopMarker;
    Core::Platform::FileDescriptor(::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    StartCompanion(kTrayProgram, "--traybar");
    StartCompanion(kSchedulerProgram, "--stop");
    Core::Platform::SleepMs(kServiceStopWaitMs);
    StartCompanion(kSchedulerProgram, "--uninstall");
    Core::Platform::SleepMs(kServiceRemoveWaitMs);
    if (ReadUninstallPreference()) DeleteUserData();
    ::unlink(marker.c_str());
    EndProcess(0);
}

}  // namespace MainProgram
