#include "MainRoutine.h"

#include "EditorMode.h"
#include "DefaultFiles.h"
#include "ErrorDialog.h"
#include "FolderCleanup.h"
#include "InstallerSwitches.h"
#include "LogTrim.h"
#include "MainApplication.h"
#include "MainFailure.h"
#include "MainServices.h"
#include "OptionStore.h"
#include "ProcessTuning.h"
#include "StartMode.h"
#include "Usage.h"
#include "WorkFolders.h"

#include "Form.h"
#include "kit/DisplayPlatform.h"

#include "Object/Exception.h"
#include "ObjectRegistry/DataFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/FileIO.h"
#include "Platform/NamedLock.h"
#include "Platform/System.h"
#include "Plugin/IPluginHandler.h"
#include "Program/StandardSwitches.h"
#include "Thread/MCriticalSection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MainProgram {

namespace {

using Core::MString;

// Exit statuses, so that a script or a scheduler can tell how a job went.
constexpr int kRunCompleted = 0;
constexpr int kRunFailed = 1;
constexpr int kRunCompletedWithWarnings = 2;
constexpr int kStartupError = 255;
constexpr char kEventSource[] = "GENERAL";
constexpr char kJobProgramName[] = "cwjob";
constexpr char kGuiLock[] = "Global\\Cairnstow GUI Process";
constexpr char kNoFolderMessage[] =
    "Cairnstow was unable to create a required directory, please make sure that you have write access to the "
    "folder where Cairnstow was installed.";
constexpr char kSecondEditorMessage[] =
    "An instance of Cairnstow is already running on this system. Please close the other instance and try again.";

MString Setting(const char* key) {
    return Core::GetObjectRegistry()->GetString(MString(Core::ConfigKeys::kConfigPrefix) + MString(key));
}

// A setting for the tuning steps, which raise nothing: empty when it
// cannot be read.
std::string SettingOrEmpty(const char* key) {
    try {
        return std::string(Setting(key).view());
    } catch (...) {
        return {};
    }
}

// The file name of the program as it was started, without its folder.
std::string_view ProgramName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void WriteEvent(int code, const std::string& text) { ApplicationEvent(0, code, kEventSource, "", text.c_str()); }

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Step 10: the log, job and temporary folders, with their expanded paths,
// and the template of new jobs in the job folder.
// An empty setting, or one that cannot be read, ends the program; a folder
// that cannot be made is not noticed here. A setting that cannot be read
// (a damaged settings file) is told by its own line alone: it is no matter
// of write access to a folder.
std::vector<std::string> MakeWorkFolders() {
    std::vector<std::string> folders;
    const char* context = nullptr;
    try {
        for (const char* key : {Core::ConfigKeys::kLogDir, Core::ConfigKeys::kJobDir, Core::ConfigKeys::kTempDir}) {
            context = nullptr;
            const std::string folder = ExpandedSetting(key);
            if (folder.empty()) throw Core::Exception(std::string("The setting config/") + key + " is empty");
            context = kNoFolderMessage;
            MakeWorkFolder(folder);
            folders.push_back(folder);
        }
        // New jobs are made from the template: a start that never ran the
        // install must have it too.
        ProvideJobTemplate(Core::Platform::ExecutableFolder(), folders[1]);
    } catch (const Core::Exception& failure) {
        if (context != nullptr) std::fprintf(stderr, "%s\n", context);
        std::fprintf(stderr, "%s\n", failure.Message().c_str());
        EndProcess(kStartupError);
    } catch (...) {
        std::fprintf(stderr, "%s\n", kNoFolderMessage);
        EndProcess(kStartupError);
    }
    return folders;
}

// The form that the plug-in named name makes, among the loaded plug-ins;
// raises code with message and the system's text for the last error when
// there is no such plug-in. The caller owns the form.
Forms::TForm* CreateForm(const char* name, int code, const char* message) {
    Core::MReference<Core::IPlugin> plugin = Core::GetPluginHandler()->GetPlugins()->Get(MString(name));
    if (!plugin.IsValid()) Core::RaiseWithSystemText(code, message, errno);
    return static_cast<Forms::TForm*>(plugin->Create());
}

Forms::TForm* StartEditor(MString& modeText) {
    Core::Platform::NamedLock* guiLock = nullptr;
    try {
        // Held until the process ends, so it is never released.
        guiLock = new Core::Platform::NamedLock(kGuiLock);
        if (!guiLock->TryAcquire()) guiLock = nullptr;
    } catch (...) {
        guiLock = nullptr;
    }
    if (guiLock == nullptr) {
        ShowMessage(kSecondEditorMessage);
        EndProcess(0);
    }
    modeText = MString("GUI");
    WriteEvent(140, "Started Cairnstow GUI");
    Core::GetPluginHandler()->Load(MString("UI/"));
    // The frame builds the main window and docks the pages.
    return CreateForm("Tabs", 35831277, "Unable to find GUI Module");
}

Forms::TForm* StartJob(MString& modeText) {
    modeText = MString("Job");
    WriteEvent(150, "Started Cairnstow Job");
    Core::GetPluginHandler()->Load(MString("UI/PJobRunner*.so"));
    // The engine's form runs the job from its own timer and, once the job is
    // over, ends the loop with the job's exit status; it is never shown. A
    // SIGTERM or SIGINT meanwhile is the engine's to hear, as the user's Stop.
    return CreateForm("FileProcessor", 54058755, "Unable to find Backup Module");
}

// Step 18: runs the loop until the application is told to end, and answers
// the status it was ended with; a failure that escapes the loop is reported,
// shown, and the loop runs again.
int RunLoop(MainApplication& application) {
    for (;;) {
        try {
            return application.exec();
        } catch (...) {
            ShowCaughtFailure();
        }
    }
}

// Step 19's status: 0 after the editor; in job mode the status the engine
// ended the loop with, where 0 (completed) and 2 (completed with file
// warnings) stand and anything else is a failed run.
int ExitStatus(StartMode mode, int loopStatus) {
    if (mode != StartMode::Job) return 0;
    if (loopStatus == kRunCompleted || loopStatus == kRunCompletedWithWarnings) return loopStatus;
    return kRunFailed;
}

void ReleasePasswordPrompts() {
    try {
        Core::MReference<Core::IObject> prompt = Core::GetObjectRegistry()->Get(MString(Core::RegistryNames::kRestorePwd));
        if (prompt.IsValid()) prompt->SetValue(MString("resume"), MString(""));
    } catch (...) {
        LogMainFailure();
    }
}

}  // namespace

void RunMain(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool jobProgram = argc > 0 && ProgramName(argv[0]) == kJobProgramName;
    const StartMode mode = ChooseStartMode(arguments, jobProgram);
    // 1. Nothing is read or written for "--test", the usage or the version.
    if (mode == StartMode::Test) EndProcess(0);
    if (const std::optional<int> status = Core::Program::AnswerStandardSwitch(argc, argv, UsageText())) EndProcess(*status);
    if (mode == StartMode::Refused) {
        Core::Platform::WriteAll(STDERR_FILENO,
                                 std::string(kJobProgramName) + ": " + JobProgramRefusal(arguments) + "\n" + UsageText());
        EndProcess(kStartupError);
    }
    // 2. and 5. have nothing to do here: no critical-error boxes are shown,
    // and times are always written with ":".
    // 3. and 4. Processors and priority.
    ApplyAffinity(SettingOrEmpty(Core::ConfigKeys::kAffinity));
    ApplyPriority(SettingOrEmpty(Core::ConfigKeys::kPriority));
    // 6. A marker beside the program keeps it from running.
    if (FileExists(Core::Platform::ExecutableFolder() + "norun.dat")) EndProcess(0);
    // 7. and 8.
    Core::Platform::SleepMs(100);
    if (const std::string logFolder = LogFolder(); !logFolder.empty()) TrimLogFiles(logFolder);
    // 9. The main thread, and the working folder one level up.
    MString modeText("");
    Core::SetMainThread(Core::Platform::CurrentThreadId());
    if (::chdir("..") != 0) {
        // Ignored: the program goes on in the folder it was started in.
    }
    // 10. and 11.
    const std::vector<std::string> folders = MakeWorkFolders();
    EmptyTemporaryFolder(folders[2], {std::string(Core::FindDataFolder().folder.view()), folders[1], folders[0]});
    // 12. The application. Only the editor needs a display: the other modes
    // (a job started by the scheduler, a script, a terminal of another
    // session) go on offscreen without one, or when the one named cannot be
    // opened.
    if (mode == StartMode::Job) KeepQtNoticesOffTheTerminal();
    if (mode == StartMode::Editor && !EditorHasScreen()) EndProcess(kStartupError);
    static int applicationArgc = argc;
    Kit::DisplayPlatform platform;
    auto* application = new MainApplication(applicationArgc, argv);  // lives until the process ends
    if (!platform.Reached() && mode == StartMode::Editor) {
        Core::Platform::WriteAll(STDERR_FILENO, Kit::DisplayPlatform::NoDisplayLine(program_invocation_short_name));
        EndProcess(kStartupError);
    }
    // 13. to 17. Any failure ends the program with the start-up status.
    Forms::TForm* form = nullptr;
    try {
        if (IsInstallerSwitch(mode)) RunInstallerSwitch(mode, arguments.front());
        form = mode == StartMode::Job ? StartJob(modeText) : StartEditor(modeText);
        if (mode == StartMode::Editor) CloseOnTermination(form);
    } catch (...) {
        ShowCaughtFailure();
        EndProcess(kStartupError);
    }
    // 18. and 19.
    const int loopStatus = RunLoop(*application);
    delete form;
    ReleasePasswordPrompts();
    WriteEvent(170, "Stopped Cairnstow " + std::string(modeText.view()));
    EndProcess(ExitStatus(mode, loopStatus));
}

}  // namespace MainProgram
