// A job runner stand-in for the tests that must watch a whole process:
//
//   cwwatchdogchild expire <log folder> <job path> <time-out>
//       a job whose loop never steps: the watchdog must end the process;
//   cwwatchdogchild paused <log folder> <job path> <time-out>
//       a lengthy operation pauses the watchdog for longer than the time-out,
//       then the process ends by itself with exit code 0;
//   cwwatchdogchild kicked <log folder> <job path> <time-out>
//       a job that steps every 200 ms for longer than the time-out, then ends
//       by itself with exit code 0;
//   cwwatchdogchild readstatus <status path>
//       reads the status file until it says "CurrentTask=last"; prints the
//       number of reads that found a partial file.
// The registry is isolated by the CAIRNSTOW_* variables the test sets.
#include "JobStatusFiles.h"
#include "WatchDog.h"

#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/System.h"
#include "TempFolder.h"

#include <cstdio>
#include <string>

namespace {

void UseLogFolder(const char* folder, const char* timeout) {
    auto registry = Core::GetObjectRegistry();
    registry->SetString("config/log_dir", Core::MString(folder));
    registry->SetString("config/job/timeout", Core::MString(timeout));
    Core::SetLogDir(folder);
}

// A whole record starts with its first entry and ends with its last one.
bool Whole(const std::string& text) {
    return text.rfind("CurrentTask=", 0) == 0 && text.size() > 2 && text.compare(text.size() - 2, 2, "\r\n") == 0 &&
           text.find("TimeStamp=") != std::string::npos;
}

int ReadStatusUntilLast(const std::string& path) {
    int partial = 0;
    for (;;) {
        const std::string text = CoreTest::ReadFile(path);
        if (text.empty()) continue;  // not written yet
        if (!Whole(text)) ++partial;
        if (text.rfind("CurrentTask=last\r\n", 0) == 0) break;
    }
    std::printf("%d\n", partial);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "readstatus") return ReadStatusUntilLast(argv[2]);
    if (argc != 5) return 255;
    const std::string mode = argv[1];
    UseLogFolder(argv[2], argv[4]);
    CreateStatusUpdate(Core::MString(argv[3]));
    GetStatusUpdate()->WriteStatus(Core::MString("Copying Files"), 5, 0);
    WatchDogObserver watchdog;
    if (mode == "paused") watchdog.Notify(MediaObserver::kLengthyOpStart, Core::MString("Erase"), Core::MString(""));
    const uint32_t lifeMs = static_cast<uint32_t>(std::stoi(argv[4]) + 3) * 1000u;
    for (uint32_t lived = 0; lived < lifeMs; lived += 200) {
        Core::Platform::SleepMs(200);
        if (mode == "kicked") watchdog.Kick();
    }
    return 0;
}
