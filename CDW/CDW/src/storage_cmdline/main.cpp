// cwdiscd, the disc-writing service: executes the disc commands of the disc
// file system, one command file at a time, on the storage handler.
//
//     cwdiscd -l <log file> -f <folder>/action.in
//
// It keeps its process id in "cwdiscd.pid" beside the command file (so that
// a client tells its own service from one of another folder), answers each
// command in "action.out" there and runs until it has answered "shutdown" (or
// receives SIGTERM or SIGHUP); then it removes the pid file and ends at once with status
// 0, leaving the handler and its open drive as they are. Option errors and an
// unsafe command folder end it with status 255.
#include "DiscService.h"
#include "FileMonitor.h"
#include "LibraryEnd.h"
#include "MStorageFileSystem.h"
#include "ServicePidFile.h"
#include "StorageLog.h"

#include "Platform/LogStream.h"
#include "Platform/System.h"
#include "Program/StandardSwitches.h"

#include <ace/Get_Opt.h>
#include <ace/Log_Msg.h>
#include <ace/OS_main.h>

#include <csignal>
#include <iostream>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr char kUnitId[] = "69255512";
constexpr char kUsage[] =
    "Usage: cwdiscd -f <folder>/action.in [-l <log file>]\n"
    "The disc-writing service: the disc file system starts it, writes one command at\n"
    "a time into the command file and reads the answer from action.out beside it.\n"
    "It ends after the command \"shutdown\" or on SIGTERM.\n"
    "\n"
    "  -f <file>     the command file, in a folder of this user's own\n"
    "  -l <file>     the log file (appended)\n"
    "  -h, --help    prints this text\n"
    "  --version     prints the version\n";

volatile std::sig_atomic_t terminateRequested = 0;

void OnTerminate(int) { terminateRequested = 1; }

struct Options {
    std::string logFile;
    bool log_to_file = false;
    std::string commandFile;
};

// Flushes the log and ends the process at once: the monitor thread may still
// run and the handler keeps its drive, so nothing is torn down. The storage
// libraries' end steps run first, as their unload would.
[[noreturn]] void EndProcess(int status) {
    StorageLibrary::RunEndSteps();
    if (std::ostream* log = ACE_LOG_MSG->msg_ostream()) log->flush();
    ::_exit(status);
}

}  // namespace

int ACE_TMAIN(int argc, ACE_TCHAR* argv[]) {
    if (const std::optional<int> status = Core::Program::AnswerStandardSwitch(argc, argv, kUsage)) return *status;
    Options options;
    ACE_Get_Opt parser(argc, argv, ACE_TEXT(":l:f:"));
    for (int option; (option = parser()) != EOF;) {
        switch (option) {
        case 'l':
            options.logFile = parser.opt_arg();
            options.log_to_file = true;
            break;
        case 'f': options.commandFile = parser.opt_arg(); break;
        case ':':
            StorageLog::WriteTo(std::cerr);
            ACE_ERROR((LM_ERROR, ACE_TEXT("-%c requires an argument\n"), parser.opt_opt()));
            return -1;
        default:
            StorageLog::WriteTo(std::cerr);
            ACE_ERROR((LM_ERROR, ACE_TEXT("Parse error.\n")));
            return -1;
        }
    }

    // Every thread's lines, those of the libraries' loading first, go to the
    // log; without one, to standard error.
    if (options.log_to_file) {
        // Appended, never emptied and never through a link: the log folder
        // is shared, and the service may run as root.
        StorageLog::WriteTo(*new Core::Platform::LogStream(options.logFile));  // lives until the process ends
        ACE_DEBUG((LM_DEBUG, ACE_TEXT(" |%P|%t|%D|%s|%05d|%s\n"), kUnitId, __LINE__,
                   "-- -- -- -- -- -- -- -- -- --< SESSION START >-- -- -- -- -- -- -- -- -- --"));
    } else {
        StorageLog::WriteTo(std::cerr);
    }
    StorageLog::ReleaseHeldLines();

    if (options.commandFile.empty()) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("No command file given (-f)\n")));
        EndProcess(255);
    }
    const auto slash = options.commandFile.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : options.commandFile.substr(0, slash);
    const std::string name = slash == std::string::npos ? options.commandFile : options.commandFile.substr(slash + 1);
    // Whoever may write the folder could make the service read any of this
    // user's files onto a disc.
    if (!IsPrivateFolder(folder)) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("Refused command folder [%s]: it must be this user's own and writable by no one else\n"),
                   folder.c_str()));
        EndProcess(255);
    }

    ServicePidFile pidFile;
    if (const int error = pidFile.Write(folder); error != 0)
        ACE_ERROR((LM_ERROR, ACE_TEXT("Unable to write [%s]: %s\n"), ServicePidFile::PathIn(folder).c_str(), Core::Platform::SystemErrorText(error).c_str()));

    auto* storage = new MStorageFileSystem;  // lives until the process ends
    auto* service = new DiscService(folder + "/" + name, *storage);
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Input  file [%s]\n"), service->CommandFile().c_str()));
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("Output file [%s]\n"), service->ResultFile().c_str()));

    std::signal(SIGTERM, OnTerminate);
    std::signal(SIGHUP, OnTerminate);
    auto* monitor = new FileMonitor;
    monitor->set_callback([service](int32_t*) { service->OnCommandFile(); });
    monitor->set_file(name);
    monitor->set_directory(folder);

    const timespec pollInterval{0, 100 * 1000 * 1000};
    while (!service->ShutdownAnswered() && terminateRequested == 0) ::nanosleep(&pollInterval, nullptr);
    pidFile.Remove();
    EndProcess(0);
}
