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
#include "ProcessList.h"

#include <fcntl.h>
#include <unistd.h>

namespace MainProgram {

namespace {

constexpr int kUninstallCode = 73920518;
constexpr int kRefused = 1;
constexpr uint32_t kServiceStopWaitMs = 7000;
constexpr uint32_t kServiceRemoveWaitMs = 3000;
constexpr char kJobStillRunning[] = "A Cairnstow job is still running. Uninstallation will stop.";
// How long a running tray of this user may take to end on SIGTERM.
constexpr uint32_t kTrayEndGraceMs = 5000;
constexpr char kQuestion[] =
    "Would you like delete all user data files?\n"
    "User data files include backup jobs, log files and settings. If you are reinstalling Cairnstow or upgrading "
    "to a new version it is recommended that you keep the user files.\n";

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

// A person runs the uninstall at a terminal: nobody answered the question
// before (the clean-up switch or the installer records the answer), so he
// is asked there, before anything changes.
bool AtATerminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1; }

// Asks on the terminal; yes only for an answer that begins with "y" or "Y".
bool AskAtTheTerminal() {
    const UserDataRoot root = FindUserDataRoot(DataFolder());
    const std::string prompt = std::string(kQuestion) + "Delete " + (root.product.empty() ? DataFolder() : root.product) +
                               " and everything in it? [y/N] ";
    Core::Platform::WriteAll(STDERR_FILENO, prompt);
    char answer = 0;
    const bool read = ::read(STDIN_FILENO, &answer, 1) == 1;
    // The rest of the line is not left for the shell.
    for (char rest = answer; read && rest != '\n' && ::read(STDIN_FILENO, &rest, 1) == 1;) {
    }
    const bool yes = answer == 'y' || answer == 'Y';
    Core::Platform::WriteAll(STDERR_FILENO, yes ? "The user data are deleted.\n" : "The user data are kept.\n");
    return yes;
}

// Makes the marker on which the trays end. Where it cannot be made (a user's
// uninstall, the program folder being root's) his running trays would never
// see it: they are asked to end as their own stop does. True when the marker
// was made.
bool MakeMarkerOrEndTrays(const std::string& marker) {
    if (Core::Platform::FileDescriptor(::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)).IsOpen())
        return true;
    for (const Process::Entry& tray : Process::List())
        if (tray.uid == ::getuid() && Process::SameProgramName(kTrayProgram, tray.name)) Process::End(tray, kTrayEndGraceMs);
    return false;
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
    const std::optional<bool> recorded = RecordedUninstallPreference();
    const bool deleteUserData = !recorded && AtATerminal() ? AskAtTheTerminal() : recorded.value_or(true);
    const std::string marker = Core::Platform::ExecutableFolder() + kStopMarker;
    // A tray started without the marker would stay.
    if (MakeMarkerOrEndTrays(marker)) StartTray("--traybar");
    StartCompanion(kSchedulerProgram, "--stop");
    Core::Platform::SleepMs(kServiceStopWaitMs);
    StartCompanion(kSchedulerProgram, "--uninstall");
    Core::Platform::SleepMs(kServiceRemoveWaitMs);
    if (deleteUserData) DeleteUserData();
    ::unlink(marker.c_str());
    EndProcess(0);
}

}  // namespace MainProgram
