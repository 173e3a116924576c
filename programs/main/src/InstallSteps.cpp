#include "InstallSteps.h"

#include "CompanionPrograms.h"
#include "DefaultFiles.h"
#include "MainServices.h"
#include "OfferedSources.h"
#include "WorkFolders.h"

#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/FileIO.h"
#include "Platform/RegistryStore.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <unistd.h>

namespace MainProgram {

namespace {

constexpr int kProgramPathCode = 61027439;
constexpr uint32_t kSchedulerStartWaitMs = 7000;

// "install.log", emptied when opened; a log that cannot be opened stays
// without its texts and the install goes on.
class InstallLog {
public:
    explicit InstallLog(const std::string& path)
        : file_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)) {}

    // Writes the text of step (counted from 1) and flushes it to the disk.
    void Begin(int step) {
        if (!file_.IsOpen()) return;
        Core::Platform::WriteAll(file_.Get(), kInstallLogTexts[step - 1]);
        ::fdatasync(file_.Get());
    }

private:
    Core::Platform::FileDescriptor file_;
};

// What the scheduler reads to start jobs: the main program's full path, in
// the machine key that records the data folder.
void RecordProgramPath() {
    Core::GuardedNoThrow(kProgramPathCode, [] {
        Core::Platform::RegistryStore(Core::Platform::RegistryHive::LocalMachine)
            .SetValue(Core::kDataFolderKey, "path",
                      Core::Platform::RegistryValue::FromString(Core::Platform::ExecutableFolder() + "cwmain"));
    });
}

// Copies the program folder's sub-folder defaults into the folder that the
// setting key names (fallback when it is empty), made when missing; with
// neither, nothing is copied.
void CopyDefaults(const char* key, const std::string& fallback, const char* defaults) {
    std::string folder = ExpandedSetting(key);
    if (folder.empty()) folder = fallback;
    if (folder.empty()) return;
    MakeWorkFolder(folder);
    CopyFolderFiles(Core::Platform::ExecutableFolder() + defaults, folder);
}

}  // namespace

void RunInstall(const std::string& switchText) {
    const std::string programFolder = Core::Platform::ExecutableFolder();
    InstallLog log(LogFolder() + "install.log");
    // File types are registered by the package's desktop files, so this step
    // only fits the offered sources: the mail folders are offered where the
    // mail file system is installed.
    log.Begin(1);
    if (::access((programFolder + kMailFileSystem).c_str(), F_OK) != 0) RemoveMailAgents(programFolder + "sources.xml");
    log.Begin(2);
    RecordProgramPath();
    StartCompanion(kSchedulerProgram, "--install");
    log.Begin(3);
    Core::Platform::SleepMs(kSchedulerStartWaitMs);
    StartCompanion(kSchedulerProgram, "--start");
    log.Begin(4);
    StartTray(switchText);
    // The scripts go where the job runner looks for them.
    CopyDefaults(Core::ConfigKeys::kScriptDir, programFolder + "ActionTemplates", "DefaultActionTemplates");
    CopyDefaults(Core::ConfigKeys::kJobDir, "", kDefaultJobsFolder);
    log.Begin(5);
    EndProcess(0);
}

}  // namespace MainProgram
